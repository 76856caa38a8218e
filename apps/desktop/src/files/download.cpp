/*
 * Downloads an attachment into a ".part" file and renames it once complete. start_download
 * reserves the name, registers the transfer and starts download_task, which runs run_download on
 * the blocking pool and turns its result into one final event. The transfer is registered and
 * announced before the task starts, so the final event cannot come first. The hub and the sinks
 * are held by reference and must outlive the task.
 */
#include "files/download.hpp"

#include <fcntl.h>
#include <glib.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>

#include "files/fetch.hpp"
#include "files/file_hub.hpp"
#include "files/names.hpp"
#include "wire/random.hpp"

namespace qm::desktop::files {

namespace fs = std::filesystem;

std::expected<fs::path, std::string> downloads_dir(const std::optional<fs::path>& chosen) {
  fs::path folder;
  if (chosen) {
    folder = *chosen;
  } else if (const char* dir = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD); dir && *dir) {
    folder = dir;
  } else if (const char* home = g_get_home_dir(); home && *home) {
    folder = fs::path(home) / "Downloads";
  } else {
    return std::unexpected(std::string("다운로드 폴더를 찾을 수 없습니다: unknown path"));
  }
  std::error_code ec;
  // A folder that already exists is not an error.
  fs::create_directories(folder, ec);
  if (ec) return std::unexpected("다운로드 폴더를 만들 수 없습니다: " + ec.message());
  return folder;
}

namespace {

// How the download's work ended; the event is sent by the task.
struct Ended {
  enum Kind { Completed, Failed, Cancelled } kind;
  std::string error;
};

std::string file_error(int error) {
  return api::ClientError::io(std::error_code(error, std::generic_category())).display();
}

// A write may take only part of the piece, so the rest is sent again, and an interrupted call is
// repeated. On failure errno is left for the caller to read.
bool write_all(int fd, std::string_view piece) {
  while (!piece.empty()) {
    ssize_t n = ::write(fd, piece.data(), piece.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    piece.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

struct DownloadJob {
  api::ApiClient client;
  wire::Uuid id;
  std::string path;  // the API path
  fs::path target;
  std::uint64_t total = 0;
  AbortFlag abort;
};

// Runs on the blocking pool: the request, the body into the ".part", sync and rename.
Ended run_download(FileHub& hub, const shell::Sinks& sinks, const DownloadJob& job) {
  fs::path part = partial_path(job.target);
  ProgressReporter reporter(hub.transfers, sinks, job.id, job.total);
  int fd = -1;
  int file_errno = 0;
  std::uint64_t count = 0;
  std::optional<std::uint64_t> declared;

  api::BodySink sink;
  sink.start = [&](std::uint16_t, const api::Headers& headers) {
    declared = declared_length(headers);
    // Without O_CREAT the file must already exist, as reserved by start_download; one deleted
    // meanwhile fails the download. O_NOFOLLOW refuses a symbolic link in its place.
    fd = ::open(part.c_str(), O_WRONLY | O_TRUNC | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
      // Saved at once, since later calls may overwrite errno before the result is examined.
      file_errno = errno;
      return false;
    }
    return true;
  };
  sink.piece = [&](std::string_view piece) {
    if (!write_all(fd, piece)) {
      file_errno = errno;
      return false;
    }
    // Counts bytes written to the file, which are later compared with the declared length.
    count += piece.size();
    reporter.report(count);
    return true;
  };

  api::HttpRequest request = job.client.request("GET", job.path);
  request.abort = job.abort;
  auto reply = send_streamed(job.client, request, sink);
  // Shared exit for every failure: closes and deletes the ".part", then looks at the abort flag
  // first, so an error that comes with a cancel is reported as a cancel. The text is built before
  // the call, so close and unlink cannot disturb the errno it came from.
  auto fail = [&](std::string text) {
    if (fd >= 0) ::close(fd);
    ::unlink(part.c_str());
    if (job.abort->load()) return Ended{Ended::Cancelled, {}};
    return Ended{Ended::Failed, std::move(text)};
  };
  if (!reply) return fail(reply.error().display());
  // Comes before the checks on the body, so a disk error keeps its own text even if the body also
  // counts as short.
  if (file_errno) return fail(file_error(file_errno));
  if (reply->body_short) return fail(std::string(kDownloadShort));
  if (reply->body_error) return fail(api::ClientError::network(*reply->body_error).display());
  // With 1000 bytes declared and 600 written the download counts as cut off; without a declared
  // length this check is skipped.
  if (declared && *declared != count) return fail(std::string(kDownloadShort));
  // The data must reach the disk before the final name appears.
  if (::fsync(fd) != 0) return fail(file_error(errno));
  int closed = ::close(fd);
  // Cleared before the result is checked, so fail does not close the descriptor a second time; its
  // number may already belong to another file.
  fd = -1;
  if (closed != 0) return fail(file_error(errno));
  // Never replaces a file that appeared under the final name meanwhile.
  if (::renameat2(AT_FDCWD, part.c_str(), AT_FDCWD, job.target.c_str(), RENAME_NOREPLACE) != 0)
    return fail(file_error(errno));
  return Ended{Ended::Completed, {}};
}

runtime::Task<> download_task(runtime::Runtime& rt, FileHub& hub, const shell::Sinks& sinks, DownloadJob job) {
  // This result stands when the work throws instead of returning.
  Ended end{Ended::Failed, std::string(kDownloadTaskFailed)};
  try {
    // The captured references stay valid because the job lives in the coroutine's frame, which
    // waits here until the work ends.
    end = co_await rt.lasting([&hub, &sinks, &job] { return run_download(hub, sinks, job); });
  } catch (...) {
    std::error_code ec;
    // An exception bypasses run_download's own cleanup, so the ".part" is deleted here, with
    // errors ignored.
    fs::remove(partial_path(job.target), ec);
  }
  TransferEvent event;
  switch (end.kind) {
    case Ended::Completed:
      event.value = TransferCompleted{job.id};
      break;
    case Ended::Failed:
      event.value = TransferFailed{job.id, std::move(end.error)};
      break;
    case Ended::Cancelled:
      event.value = TransferCancelled{job.id};
      break;
  }
  hub.transfers.apply_event(sinks, event);
}

}  // namespace

std::expected<wire::Uuid, std::string> start_download(runtime::Runtime& rt, FileHub& hub, const shell::Sinks& sinks,
                                                      api::ApiClient client, model::Attachment attachment,
                                                      AttachmentRef where) {
  auto folder = downloads_dir(hub.download_folder());
  if (!folder) return std::unexpected(std::move(folder.error()));
  auto target = create_unique_file(*folder, attachment.filename);
  if (!target) return std::unexpected(std::move(target.error()));
  wire::Uuid id = wire::new_uuid_v4();
  AbortFlag abort = new_abort_flag();
  hub.transfers.insert(id, TransferEntry{.saved_path = *target});
  hub.transfers.apply_event(
      sinks, TransferEvent{TransferStarted{id, SendMode::Server, TransferDirection::Receive, attachment.filename,
                                           attachment.size, std::nullopt, attachment.id}});
  // The hub and the job get the same flag, and it is attached before the task starts so that an
  // early cancel finds it.
  hub.transfers.attach_abort(id, abort);
  rt.spawn_detached(download_task(
      rt, hub, sinks, DownloadJob{std::move(client), id, where.api_path(), *target, attachment.size, abort}));
  return id;
}

}  // namespace qm::desktop::files
