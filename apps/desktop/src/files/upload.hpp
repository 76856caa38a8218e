#pragma once
// Uploads of picked files as attachments of a channel: one file after the other, each the raw
// body of one request read from disk in pieces, each a transfer of its own.

#include <cstdint>
#include <expected>
#include <functional>
#include <string>
#include <vector>

#include "api/api_client.hpp"
#include "base/sinks.hpp"
#include "files/picked.hpp"
#include "runtime/runtime.hpp"

namespace qm::desktop::files {

class FileHub;

inline constexpr std::string_view kUploadCancelled = "업로드를 취소했습니다";

// Called on the blocking pool after each piece read into an upload, with the bytes read so far
// (after the transfer's own progress report).
using ChunkHook = std::function<void(std::uint64_t sent)>;
// Called on the upload's thread once the server has answered.
using AnswerHook = std::function<void()>;

// One file as an attachment of the channel, reported as the transfer `id` (entry, "started"
// with `file.token` as its file id, progress, outcome). The attachment (also when a cancel
// came after the server had taken it), or the cancel text when the upload was stopped or died,
// or "<name>: <error>".
runtime::Task<std::expected<model::Attachment, std::string>> upload_file(
    runtime::Runtime& rt, FileHub& hub, const shell::Sinks& sinks, const api::ApiClient& client, wire::Uuid channel_id,
    wire::Uuid id, const PickedFile& file, ChunkHook after_chunk = {}, AnswerHook after_answer = {});

// The new attachments' ids in the order of `files`, or the text of the first file that did
// not go up ("<name>: <error>", or the cancel text); later files are not started.
runtime::Task<std::expected<std::vector<wire::Uuid>, std::string>> upload_picked_files(
    runtime::Runtime& rt, FileHub& hub, const shell::Sinks& sinks, api::ApiClient client, wire::Uuid channel_id,
    std::vector<PickedFile> files);

}  // namespace qm::desktop::files
