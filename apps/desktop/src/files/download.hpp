#pragma once
// Attachment downloads into the user's download folder: a unique name reserved by its ".part"
// file, the body streamed into it with progress, synced and renamed when every byte is in.
// A failure or a cancel deletes the ".part"; the final name never holds half a file.

#include <expected>
#include <filesystem>
#include <optional>
#include <string>

#include "api/api_client.hpp"
#include "base/sinks.hpp"
#include "files/attachment_ref.hpp"
#include "model/attachment.hpp"
#include "runtime/runtime.hpp"

namespace qm::desktop::files {

class FileHub;

// The download folder (`chosen` when given, else the desktop's Downloads folder, else
// $HOME/Downloads), created with its parents when missing.
std::expected<std::filesystem::path, std::string> downloads_dir(const std::optional<std::filesystem::path>& chosen);

inline constexpr std::string_view kDownloadShort = "다운로드가 중간에 끊겼습니다";
inline constexpr std::string_view kDownloadTaskFailed = "internal: download task failed";

// Reserves the target, registers the transfer, reports "started" and starts the download's
// task; answers the transfer id, or the text of why nothing started.
std::expected<wire::Uuid, std::string> start_download(runtime::Runtime& rt, FileHub& hub, const shell::Sinks& sinks,
                                                      api::ApiClient client, model::Attachment attachment,
                                                      AttachmentRef where);

}  // namespace qm::desktop::files
