#pragma once
// Uploads of picked files as attachments of a channel: one file after the other, each the raw
// body of one request read from disk in pieces, each a transfer of its own.

#include <expected>
#include <string>
#include <vector>

#include "api/api_client.hpp"
#include "files/picked.hpp"
#include "runtime/runtime.hpp"
#include "base/sinks.hpp"

namespace qm::desktop::files {

class FileHub;

inline constexpr std::string_view kUploadCancelled = "업로드를 취소했습니다";

// The new attachments' ids in the order of `files`, or the text of the first file that did
// not go up ("<name>: <error>", or the cancel text); later files are not started.
runtime::Task<std::expected<std::vector<wire::Uuid>, std::string>> upload_picked_files(
    runtime::Runtime& rt, FileHub& hub, const shell::Sinks& sinks, api::ApiClient client, wire::Uuid channel_id,
    std::vector<PickedFile> files);

}  // namespace qm::desktop::files
