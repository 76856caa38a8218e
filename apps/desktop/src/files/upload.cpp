/*
 * Uploads picked files one after the other and reports each as a transfer. The coroutine registers
 * the transfer, hands the blocking file and network work to the runtime, and turns the result into
 * exactly one closing event: completed, failed or cancelled. Reading, progress and cancelling meet
 * in the body source, which the API client pulls from while it watches the abort flag. The batch
 * function stops at the first upload that does not succeed.
 */
#include "files/upload.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "files/file_hub.hpp"
#include "wire/random.hpp"

namespace qm::desktop::files {

namespace {

// Wraps an errno value, so local file trouble travels as the same error type as a network failure.
api::ClientError file_error(int error) { return api::ClientError::io(std::error_code(error, std::generic_category())); }

// Runs on the blocking pool.
std::expected<model::Attachment, api::ClientError> send_file(FileHub& hub, const shell::Sinks& sinks,
                                                             const api::ApiClient& client, const wire::Uuid& channel,
                                                             const wire::Uuid& id, const PickedFile& file,
                                                             const AbortFlag& abort, const ChunkHook& after_chunk) {
  int fd = ::open(file.path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::unexpected(file_error(errno));
  // Closes the descriptor on every way out, including the early return after fstat and an
  // exception from the client or a hook.
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  struct stat st;
  if (::fstat(fd, &st) != 0) return std::unexpected(file_error(errno));
  // Uses the size recorded at picking, the same total that "started" announced, so the page sees
  // one total throughout.
  ProgressReporter reporter(hub.transfers, sinks, id, file.size);
  std::uint64_t sent = 0;
  // The body source can only say that it failed, by returning nullopt; the reason is kept here for
  // the check after the request.
  int read_errno = 0;
  // The callback borrows the descriptor, the counter and the reporter from this frame, so it must
  // not be called once send_file has returned.
  api::BodySource source{static_cast<std::uint64_t>(st.st_size),
                         [&](std::span<char> into) -> std::optional<std::size_t> {
                           for (;;) {
                             ssize_t n = ::read(fd, into.data(), std::min(into.size(), api::kBodyReadLimit));
                             // A read interrupted by a signal moved no data and is simply
                             // repeated.
                             if (n < 0 && errno == EINTR) continue;
                             if (n < 0) {
                               read_errno = errno;
                               return std::nullopt;
                             }
                             // At the end of the file n is 0: the count stays the same, and that 0
                             // is passed on to the client.
                             sent += static_cast<std::uint64_t>(n);
                             reporter.report(sent);
                             if (after_chunk) after_chunk(sent);
                             return static_cast<std::size_t>(n);
                           }
                         }};
  auto r = client.upload_attachment(channel, file.name, file.content_type, std::move(source), abort);
  // A failed read also makes the request fail, so the disk error is preferred as the actual cause.
  if (!r && read_errno) return std::unexpected(file_error(read_errno));
  return r;
}

}  // namespace

runtime::Task<std::expected<model::Attachment, std::string>> upload_file(
    runtime::Runtime& rt, FileHub& hub, const shell::Sinks& sinks, const api::ApiClient& client, wire::Uuid channel_id,
    wire::Uuid id, const PickedFile& file, ChunkHook after_chunk, AnswerHook after_answer) {
  AbortFlag abort = new_abort_flag();
  // The entry has to exist before attach_abort, which ignores unknown ids. A fresh entry also
  // clears anything left under the same id.
  hub.transfers.insert(id, TransferEntry{});
  hub.transfers.apply_event(sinks, TransferEvent{TransferStarted{id, SendMode::Server, TransferDirection::Send,
                                                                 file.name, file.size, std::nullopt, file.token}});
  hub.transfers.attach_abort(id, abort);
  // Two layers: an empty optional means the task died without a result, while the expected inside
  // holds the answer or the error.
  std::optional<std::expected<model::Attachment, api::ClientError>> sent;
  try {
    // The lambda borrows this coroutine's locals and parameters, which stay alive because the
    // coroutine is suspended here until the work is over.
    sent = co_await rt.lasting([&] {
      auto answer = send_file(hub, sinks, client, channel_id, id, file, abort, after_chunk);
      if (after_answer) after_answer();
      return answer;
    });
  } catch (...) {
    // A task that dies by itself counts as cancelled, like an aborted one.
  }
  // A cancel that comes once the server has taken the file is too late: the upload is done.
  if (!sent || (!*sent && abort->load())) {
    // Reached without a result, or with an error while the flag is raised. An error with the flag
    // down is a real failure and is handled next.
    hub.transfers.apply_event(sinks, TransferEvent{TransferCancelled{id}});
    co_return std::unexpected(std::string(kUploadCancelled));
  }
  if (!*sent) {
    std::string text = sent->error().display();
    hub.transfers.apply_event(sinks, TransferEvent{TransferFailed{id, text}});
    // The event carries the bare text, as the page knows the name from "started"; the returned
    // text gets the name in front, for example "two.txt: ...".
    co_return std::unexpected(file.name + ": " + text);
  }
  hub.transfers.apply_event(sinks, TransferEvent{TransferCompleted{id}});
  co_return std::move(**sent);
}

// The client and the file list are taken by value, so they live in this coroutine's frame while
// upload_file works with references to them. The runtime, hub and sinks are borrowed and must
// outlive the whole batch.
runtime::Task<std::expected<std::vector<wire::Uuid>, std::string>> upload_picked_files(
    runtime::Runtime& rt, FileHub& hub, const shell::Sinks& sinks, api::ApiClient client, wire::Uuid channel_id,
    std::vector<PickedFile> files) {
  std::vector<wire::Uuid> ids;
  for (const auto& file : files) {
    auto sent = co_await upload_file(rt, hub, sinks, client, channel_id, wire::new_uuid_v4(), file);
    // Ids of files that already went up are dropped here; the caller gets only the error text.
    if (!sent) co_return std::unexpected(std::move(sent.error()));
    ids.push_back(sent->id);
  }
  // An empty list skips the loop and counts as success with no ids.
  co_return ids;
}

}  // namespace qm::desktop::files
