/*
 * Moves a transfer's messages over either path and judges whether a direct peer is still there.
 * Outgoing control messages and file data meet in send_frame, which picks the relay queue or the
 * data channel. Incoming channel events pass through pump_data_channel, which notes the time in
 * the shared Hearing before it queues them; KeepAlive reads that Hearing to decide when to speak
 * and when to give up. stream_file builds on the two send functions and does its file work on the
 * blocking pool.
 */
#include "p2p/link.hpp"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>

#include "p2p/crypto.hpp"
#include "p2p/rtc_await.hpp"

namespace qm::p2p {

namespace {

std::span<const std::uint8_t> bytes_of(const std::string& s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

// Success means different things on the two paths: on the relay the frame has entered the writer's
// queue, on the data channel the stack has called `done`. Either way the caller is held back when
// the path is full.
runtime::Task<SendResult> send_frame(const PeerLink& link, FrameKind kind, std::span<const std::uint8_t> payload) {
  if (auto* relay = std::get_if<PeerLink::Relay>(&link.value)) {
    // Arguments of a co_await are named: g++ 12 destroys temporaries of the expression twice.
    RelayOut item{RelayOut::Seal{plain_frame(kind, payload)}};
    bool queued = co_await relay->writer.send(std::move(item));
    if (!queued) co_return std::unexpected(std::string(kRelayGone));
    co_return SendResult{};
  }
  auto channel = std::get<PeerLink::Direct>(link.value).channel;
  if (kind == FrameKind::Control) {
    std::string text(payload.begin(), payload.end());
    // The closure owns the text and shares the channel, so both outlive the caller's payload view.
    // It moves the text out and can therefore be called only once.
    auto start = [channel, text = std::move(text)](RtcDone<> done) mutable {
      channel->send_text(std::move(text), std::move(done));
    };
    co_return co_await await_stack<SendResult>(std::move(start));
  }
  std::vector<std::uint8_t> bytes(payload.begin(), payload.end());
  auto start = [channel, bytes = std::move(bytes)](RtcDone<> done) mutable {
    channel->send_binary(std::move(bytes), std::move(done));
  };
  co_return co_await await_stack<SendResult>(std::move(start));
}

// Must not meet a null handle, since fclose does not accept one; stream_file wraps the handle only
// after checking it.
struct FileFree {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileFree>;

}  // namespace

runtime::Task<SendResult> send_control(const PeerLink& link, const Control& control) {
  // send_frame gets only a view of this string, so it has to live in this coroutine until the
  // inner await ends.
  std::string json = control.serialize();
  co_return co_await send_frame(link, FrameKind::Control, bytes_of(json));
}

runtime::Task<SendResult> send_data(const PeerLink& link, std::span<const std::uint8_t> bytes) {
  co_return co_await send_frame(link, FrameKind::Data, bytes);
}

void Hearing::heard(bool keep_alive, Clock::time_point when) {
  // The time is stored before the flag. Otherwise KeepAlive::at could see the flag with the
  // initial time of zero and take the peer for long silent.
  last_.store(when.time_since_epoch().count());
  if (!keep_alive || keeps_alive_.load()) return;
  {
    // The flag changes under the waiters' mutex so that it cannot slip between a waiter's check
    // and its sleep. Later keep-alives return above and wake nobody.
    std::lock_guard lock(first_.mutex());
    keeps_alive_.store(true);
  }
  first_.wake_all();
}

runtime::Task<> Hearing::first_keep_alive() {
  co_await first_.wait([this] { return keeps_alive_.load(); });
}

// Not a plain query: when `say` is set the time is recorded as spoken, so the caller must then
// send. With a 2 s interval a receiver asked at 0, 1 and 2 s speaks at 0 and 2.
KeepAlive::Step KeepAlive::at(Hearing::Clock::time_point now, Hearing::Clock::duration interval,
                              Hearing::Clock::duration limit) {
  Step step;
  const bool peer_keeps_alive = hearing_->keeps_alive();
  if ((side_ == LinkSide::Receiver || peer_keeps_alive) && (!said_ || now - *said_ >= interval)) {
    step.say = true;
    said_ = now;
  }
  // The limit itself still passes: last heard at 10 s with a limit of 25 s, the peer is gone only
  // after 35 s.
  step.gone = peer_keeps_alive && now - hearing_->last() > limit;
  return step;
}

PeerInbox pump_data_channel(const std::shared_ptr<DataChannel>& channel, std::shared_ptr<Hearing> hearing) {
  // The stack's callbacks cannot wait: the queue has no bound worth reaching.
  auto [tx, rx] = make_bounded<PeerEvent>(std::numeric_limits<std::size_t>::max());
  using Kind = PeerEvent::Kind;
  DataChannel::Handlers handlers;
  handlers.opened = [tx] { tx.try_send(PeerEvent::of(Kind::Open)); };
  handlers.text = [tx, hearing](std::string text) {
    // Only the exact text counts as a keep-alive; the same JSON with other spacing would go on as
    // a control message.
    const bool keep_alive = text == kKeepAlive;
    hearing->heard(keep_alive);
    if (!keep_alive) tx.try_send(PeerEvent::with(Kind::Control, std::vector<std::uint8_t>(text.begin(), text.end())));
  };
  handlers.binary = [tx, hearing](std::vector<std::uint8_t> bytes) {
    hearing->heard(false);
    tx.try_send(PeerEvent::with(Kind::Data, std::move(bytes)));
  };
  handlers.closed = [tx] { tx.try_send(PeerEvent::of(Kind::Closed)); };
  // Comes last because installing the handlers may replay earlier events straight into them.
  channel->set_handlers(std::move(handlers));
  // A structured binding is not moved implicitly on return, so the move is spelled out.
  return std::move(rx);
}

runtime::Task<> drain_inbox(PeerInbox& inbox) {
  while (auto event = co_await inbox.recv())
    if (event->kind == PeerEvent::Kind::Closed) co_return;
}

// LocalFailed means the file could not be read or no longer has the shared size; LinkFailed means
// a send failed. Done goes out only after exactly `size` bytes.
runtime::Task<StreamOutcome> stream_file(runtime::Runtime& rt, std::filesystem::path path, std::string filename,
                                         std::uint64_t size, PeerLink link,
                                         std::shared_ptr<std::atomic<std::uint64_t>> sent) {
  using Kind = StreamOutcome::Kind;
  struct Opened {
    std::shared_ptr<std::FILE> file;
    std::string error;
  };
  auto open = [path] {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return Opened{nullptr, std::strerror(errno)};
    std::setvbuf(f, nullptr, _IONBF, 0);  // read in whole buffers below
    return Opened{std::shared_ptr<std::FILE>(f, FileFree{}), {}};
  };
  Opened opened = co_await rt.blocking(std::move(open));
  if (!opened.file) co_return StreamOutcome{Kind::LocalFailed, "파일을 열 수 없습니다: " + opened.error};

  const Control header{Control::Header{filename, size, true}};
  if (auto r = co_await send_control(link, header); !r) co_return StreamOutcome{Kind::LinkFailed, r.error()};

  Sha256 digest;
  std::uint64_t count = 0;
  // A full buffer makes 16 pieces on the direct path and 4 on the relay.
  const std::size_t chunk = link.is_relay() ? kRelayChunk : kDirectChunk;
  // One read of the 256 KiB buffer on the blocking pool, then its chunks.
  auto buffer = std::make_shared<std::vector<std::uint8_t>>(kReadBuffer);
  for (;;) {
    struct Read {
      std::size_t n = 0;
      std::string error;
    };
    auto fill = [file = opened.file, buffer] {
      std::size_t n = std::fread(buffer->data(), 1, buffer->size(), file.get());
      if (n == 0 && std::ferror(file.get())) return Read{0, std::strerror(errno)};
      return Read{n, {}};
    };
    Read read = co_await rt.blocking(std::move(fill));
    if (!read.error.empty()) co_return StreamOutcome{Kind::LocalFailed, "파일 읽기 실패: " + read.error};
    // End of file. Fewer bytes than announced means the file shrank. An empty file arrives here on
    // the first read with 0 equal to 0, and sends just header and done.
    if (read.n == 0) {
      if (count == size) break;
      co_return StreamOutcome{Kind::LocalFailed, "공유 이후 파일이 변경되었습니다."};
    }
    for (std::size_t at = 0; at < read.n; at += chunk) {
      // The last piece may be short: 45,056 bytes left on the direct path go as 16,384, 16,384 and
      // 12,288.
      auto piece = std::span<const std::uint8_t>(buffer->data() + at, std::min(chunk, read.n - at));
      count += piece.size();
      // Checked before sending, so a file that has grown never delivers more bytes than its header
      // announced.
      if (count > size) co_return StreamOutcome{Kind::LocalFailed, "공유 이후 파일이 변경되었습니다."};
      digest.update(piece);
      if (auto r = co_await send_data(link, piece); !r)
        co_return StreamOutcome{Kind::LinkFailed, "전송 실패: " + r.error()};
      // Updated only after the link took the piece, so progress leaves out a failed one.
      sent->store(count);
    }
  }
  const Control done{Control::Done{hex_lower(digest.finish())}};
  if (auto r = co_await send_control(link, done); !r) co_return StreamOutcome{Kind::LinkFailed, r.error()};
  co_return StreamOutcome{Kind::Sent, {}};
}

}  // namespace qm::p2p
