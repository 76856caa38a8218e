// The receiving half of one transfer attempt: the header, the data written to the partial
// file while it is counted and hashed, the check at done, the rename and the answer.

#include <fcntl.h>
#include <limits.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <deque>

#include <boost/asio/experimental/awaitable_operators.hpp>

#include "p2p/crypto.hpp"
#include "p2p/path.hpp"

namespace qm::p2p {

using namespace boost::asio::experimental::awaitable_operators;
using std::chrono::steady_clock;

namespace {

constexpr auto RECEIVE_TICK = std::chrono::milliseconds(200);
constexpr auto CLOSE_GRACE = std::chrono::seconds(1);
constexpr auto STALL_LIMIT = std::chrono::seconds(60);
constexpr auto ERROR_REPLY_LIMIT = std::chrono::seconds(2);
constexpr auto DRAIN_LIMIT = std::chrono::seconds(3);

// Received data is written in blocks of this size: one trip to the blocking pool per block,
// not per frame.
constexpr std::size_t WRITE_BLOCK = 1u << 20;

// At most this many arrived events are handled in one step, so a command still comes between
// batches.
constexpr std::size_t INBOX_BATCH = 64;

constexpr std::string_view kUnknownMessage = "알 수 없는 전송 메시지";

// The open partial file; closed (without renaming) when dropped.
class PartialFile {
 public:
  explicit PartialFile(int fd) : fd_(fd) {}
  PartialFile(PartialFile&& o) noexcept : fd_(std::exchange(o.fd_, -1)) {}
  PartialFile& operator=(PartialFile&&) = delete;
  ~PartialFile() {
    if (fd_ >= 0) ::close(fd_);
  }
  int fd() const { return fd_; }
  int release() { return std::exchange(fd_, -1); }

 private:
  int fd_;
};

std::string system_error() { return std::strerror(errno); }

// Opens the partial file reserved for this transfer (created empty when its name was chosen),
// emptied for this attempt: never through a link planted at its name, never a file that
// another transfer chose.
std::expected<std::shared_ptr<PartialFile>, std::string> open_partial(const std::filesystem::path& path) {
  int fd = ::open(path.c_str(), O_WRONLY | O_TRUNC | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return std::unexpected(system_error());
  return std::make_shared<PartialFile>(fd);
}

// The received events whose payloads wait to be written, in order.
struct Block {
  std::vector<PeerEvent> events;
  std::size_t bytes = 0;
};

// Writes every payload of the block with as few calls as the kernel allows, going on after a
// short write where it stopped.
std::expected<void, std::string> write_all(int fd, const Block& block) {
  std::vector<iovec> parts;
  parts.reserve(block.events.size());
  for (const auto& e : block.events) {
    auto bytes = e.payload();
    if (!bytes.empty()) parts.push_back({const_cast<std::uint8_t*>(bytes.data()), bytes.size()});
  }
  std::size_t first = 0;
  while (first < parts.size()) {
    int count = static_cast<int>(std::min<std::size_t>(parts.size() - first, IOV_MAX));
    ssize_t n = ::writev(fd, parts.data() + first, count);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return std::unexpected(n < 0 ? system_error() : std::string("short write"));
    auto left = static_cast<std::size_t>(n);
    while (first < parts.size() && left >= parts[first].iov_len) left -= parts[first++].iov_len;
    if (left > 0) {
      parts[first].iov_base = static_cast<std::uint8_t*>(parts[first].iov_base) + left;
      parts[first].iov_len -= left;
    }
  }
  return {};
}

// Writes a block at the file's end, `offset`, and starts putting it on the disk without
// waiting: the fsync at the end then finds little left to do. Only the write can fail here;
// the fsync reports what the disk refused.
std::expected<void, std::string> write_block(int fd, std::uint64_t offset, const Block& block) {
  auto written = write_all(fd, block);
  if (written)
    ::sync_file_range(fd, static_cast<off_t>(offset), static_cast<off_t>(block.bytes), SYNC_FILE_RANGE_WRITE);
  return written;
}

struct Run {
  DirectPath& path;
  Commands& commands;
  ReceiveRun in;
  runtime::Runtime& rt;
  const TransferClock& clock;

  bool header = false;
  bool progress_requested = false;
  std::uint64_t received = 0;
  Sha256 digest;
  std::shared_ptr<PartialFile> file;
  Block pending;                  // counted and hashed, not yet written
  std::deque<PeerEvent> arrived;  // taken from the inbox together, not yet handled
  steady_clock::time_point last_activity = clock.now();
  std::optional<steady_clock::time_point> closed_since;
  steady_clock::time_point next_tick = clock.now() + RECEIVE_TICK;
  std::optional<ReceiveResult> ending;
  runtime::TaskHandle keep_alive_task;  // of the direct link, ended with the run

  bool relay_link() const { return in.link && in.link->is_relay(); }

  static std::string unknown() { return std::string(kUnknownMessage); }
  void end(ReceiveResult r) { ending = std::move(r); }
  void fail(std::string text) { end(TransferOutcome::failed(std::move(text))); }

  // Ends with the text after offering it to the sender (briefly).
  runtime::Task<> fail_with_reply(std::string text) {
    // Arguments of a co_await are named: g++ 12 destroys temporaries of the expression twice.
    const Control error{Control::Error{text}};
    if (in.link) co_await (send_control(*in.link, error) || runtime::sleep_for(clock.real(ERROR_REPLY_LIMIT)));
    fail(std::move(text));
  }

  runtime::Task<> on_command(TransferCommand command) {
    if (std::holds_alternative<TransferCommand::Cancel>(command.value))
      co_return end(TransferOutcome{TransferOutcome::Kind::Cancelled, {}});
    auto& signal = std::get<model::RtcSignal>(command.value).value;
    if (auto* c = std::get_if<model::RtcSignal::Candidate>(&signal)) {
      IceCandidate candidate{c->candidate, c->sdp_mid, c->sdp_mline_index};
      co_await add_remote_candidate(path, std::move(candidate));
    } else if (auto* r = std::get_if<model::RtcSignal::Reject>(&signal)) {
      fail(reject_text(r->reason));
    } else if (std::holds_alternative<model::RtcSignal::Cancel>(signal)) {
      fail("보낸 사람이 전송을 취소했습니다.");
    } else if (std::holds_alternative<model::RtcSignal::Relay>(signal)) {
      if (in.relay_allowed && !header) end(SwitchToRelay{false});
    }
  }

  void on_rtc(RtcEvent event) {
    if (auto* channel = std::get_if<std::shared_ptr<DataChannel>>(&event.value)) {
      if (in.link) return;  // a second channel is dropped
      auto hearing = std::make_shared<Hearing>();
      in.inbox.emplace(pump_data_channel(*channel, hearing));
      in.link.emplace(PeerLink{PeerLink::Direct{*channel}});
      keep_alive_task = keep_alive(path, *channel, std::move(hearing), LinkSide::Receiver);
      return;
    }
    if (std::get<ConnectionState>(event.value) != ConnectionState::Failed || !path.connection) return;
    if (header) return fail("전송 중 연결이 끊어졌습니다.");
    if (in.relay_allowed) return end(SwitchToRelay{true});
    fail(path.note);
  }

  runtime::Task<> on_header(const Control::Header& h) {
    if (header) co_return co_await fail_with_reply(unknown());
    if (h.size != in.size) {
      std::string text = "파일 크기가 공유 정보와 다릅니다 (파일이 변경되었을 수 있습니다).";
      co_return co_await fail_with_reply(std::move(text));
    }
    header = true;
    progress_requested = h.progress;
    path.hub->emit(
        {TransferEvent::Route{path.transfer_id, relay_link() ? TransferRoute::Relay : TransferRoute::Direct}});
    auto open = [p = in.partial_path] { return open_partial(p); };
    auto opened = co_await rt.blocking(std::move(open));
    if (!opened) {
      std::string text = "파일을 만들 수 없습니다: " + opened.error();
      co_return co_await fail_with_reply(std::move(text));
    }
    file = std::move(*opened);
  }

  runtime::Task<> on_data(PeerEvent event) {
    auto bytes = event.payload();
    if (!file) {
      std::string text = "헤더 없이 데이터가 도착했습니다";
      co_return co_await fail_with_reply(std::move(text));
    }
    if (bytes.size() > in.size - received) {
      std::string text = "공유된 크기보다 많은 데이터가 도착했습니다";
      co_return co_await fail_with_reply(std::move(text));
    }
    if (bytes.empty()) co_return;
    received += bytes.size();
    digest.update(bytes);
    // The event's own buffer waits to be written: no copy of the payload.
    pending.bytes += bytes.size();
    pending.events.push_back(std::move(event));
    if (pending.bytes >= WRITE_BLOCK) co_await flush();
  }

  // Writes the pending block; a failure ends the transfer.
  runtime::Task<bool> flush() {
    if (pending.bytes == 0) co_return true;
    auto block = std::make_shared<Block>(std::exchange(pending, {}));
    const std::uint64_t offset = received - block->bytes;
    auto write = [f = file, block, offset] { return write_block(f->fd(), offset, *block); };
    auto written = co_await rt.blocking(std::move(write));
    if (written) co_return true;
    std::string text = "파일 쓰기 실패: " + written.error();
    co_await fail_with_reply(std::move(text));
    co_return false;
  }

  runtime::Task<> on_done(const Control::Done& done) {
    if (!header) co_return co_await fail_with_reply(unknown());
    co_await report_progress(path, received, in.link ? &*in.link : nullptr, progress_requested);
    if (!file) co_return fail("internal: no file");
    if (!co_await flush()) co_return;
    auto f = std::exchange(file, nullptr);
    auto sync = [f]() -> std::expected<void, std::string> {
      int fd = f->release();
      bool ok = ::fsync(fd) == 0;
      std::string error = ok ? std::string() : system_error();
      if (::close(fd) != 0 && ok) return std::unexpected(system_error());
      if (!ok) return std::unexpected(error);
      return {};
    };
    auto synced = co_await rt.blocking(std::move(sync));
    if (!synced) {
      std::string text = "파일 저장 실패: " + synced.error();
      co_return co_await fail_with_reply(std::move(text));
    }
    if (received != in.size || hex_lower(digest.finish()) != done.sha256) {
      std::string text = "무결성 검증에 실패했습니다 (SHA-256 불일치).";
      co_return co_await fail_with_reply(std::move(text));
    }
    auto rename = [from = in.partial_path, to = in.final_path]() -> std::expected<void, std::string> {
      if (::rename(from.c_str(), to.c_str()) != 0) return std::unexpected(system_error());
      return {};
    };
    auto renamed = co_await rt.blocking(std::move(rename));
    if (!renamed) {
      std::string text = "파일 저장 실패: " + renamed.error();
      co_return co_await fail_with_reply(std::move(text));
    }
    emit_progress(path, received);
    const Control ok{Control::Ok{}};
    if (in.link) co_await send_control(*in.link, ok);
    // Events that arrived with the done count as drained, up to the close.
    const bool closed =
        std::ranges::any_of(arrived, [](const PeerEvent& e) { return e.kind == PeerEvent::Kind::Closed; });
    arrived.clear();
    if (in.inbox && !closed) co_await (drain_inbox(*in.inbox) || runtime::sleep_for(clock.real(DRAIN_LIMIT)));
    end(TransferOutcome{});
  }

  runtime::Task<> on_inbox(std::optional<PeerEvent> event) {
    last_activity = clock.now();
    if (!event || event->kind == PeerEvent::Kind::Closed) {
      if (!header && in.relay_allowed) co_return end(SwitchToRelay{true});
      if (!header && relay_link()) co_return fail("보낸 사람이 서버 중계에 연결하지 못했습니다.");
      closed_since = clock.now();
      in.inbox.reset();
      co_return;
    }
    switch (event->kind) {
      case PeerEvent::Kind::Open:
        co_return;
      case PeerEvent::Kind::Data:
        co_return co_await on_data(std::move(*event));
      default:
        break;
    }
    auto control = Control::deserialize_json_bytes(event->payload());
    if (!control) co_return co_await fail_with_reply(unknown());
    if (auto* h = std::get_if<Control::Header>(&control->value)) co_return co_await on_header(*h);
    if (auto* e = std::get_if<Control::Error>(&control->value)) co_return fail("보낸 쪽 오류: " + e->message);
    if (auto* d = std::get_if<Control::Done>(&control->value)) co_return co_await on_done(*d);
    co_await fail_with_reply(unknown());  // progress, ok
  }

  // Takes every event that waits in the inbox at once, then handles them a batch per step.
  runtime::Task<> on_arrivals() {
    if (arrived.empty()) {
      bool closed = false;
      arrived = in.inbox->take_all(&closed);
      if (arrived.empty() && closed) co_await on_inbox(std::nullopt);
    }
    for (std::size_t n = 0; n < INBOX_BATCH && !arrived.empty() && !ending; ++n) {
      PeerEvent event = std::move(arrived.front());
      arrived.pop_front();
      co_await on_inbox(std::move(event));
    }
  }

  runtime::Task<> on_tick() {
    next_tick = clock.now() + RECEIVE_TICK;
    co_await report_progress(path, received, in.link ? &*in.link : nullptr, progress_requested);
    auto now = clock.now();
    if (!header && now > in.header_deadline) {
      if (in.relay_allowed) co_return end(SwitchToRelay{true});
      if (relay_link()) co_return fail("보낸 사람이 서버 중계에 연결하지 않았습니다.");
      co_return fail(path.note);
    }
    if (closed_since && now - *closed_since > CLOSE_GRACE) co_return fail("전송 중 연결이 끊어졌습니다.");
    if (header && !closed_since && now - last_activity > STALL_LIMIT) fail("전송이 멈췄습니다 (응답 없음).");
  }

  // One item from the first ready source, starting the search at a random one.
  runtime::Task<> step() {
    auto until_tick = next_tick - clock.now();
    if (arrived.empty()) co_await wait_sources(path, commands, in.inbox ? &*in.inbox : nullptr, clock.real(until_tick));
    const std::size_t start = fair_start(4);
    for (std::size_t i = 0; i < 4; ++i) {
      switch ((start + i) % 4) {
        case 0: {
          bool closed = false;
          auto command = commands.try_take(&closed);
          if (closed) co_return end(TransferOutcome{TransferOutcome::Kind::Cancelled, {}});
          if (command) co_return co_await on_command(std::move(*command));
          break;
        }
        case 1:
          if (path.connection)
            if (auto event = path.event_queue.try_take()) co_return on_rtc(std::move(*event));
          break;
        case 2:
          if (!arrived.empty() || (in.inbox && in.inbox->ready())) co_return co_await on_arrivals();
          break;
        case 3:
          if (clock.now() >= next_tick) co_return co_await on_tick();
          break;
      }
    }
  }
};

}  // namespace

runtime::Task<ReceiveResult> receive_loop(DirectPath& path, Commands& commands, ReceiveRun run) {
  Run r{path, commands, std::move(run), path.hub->runtime(), path.hub->clock()};
  while (!r.ending) co_await r.step();
  co_return std::move(*r.ending);
}

}  // namespace qm::p2p
