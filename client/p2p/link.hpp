#pragma once
// One shape for both paths of a transfer: the outgoing `PeerLink` (the direct data channel,
// or the relay writer's queue), the incoming `PeerInbox` of `PeerEvent`s, sending one control
// message, and streaming a shared file (header, data, done) over a link.

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "p2p/bounded_queue.hpp"
#include "p2p/control.hpp"
#include "p2p/direct_path.hpp"
#include "p2p/relay_frame.hpp"
#include "runtime/notify.hpp"
#include "runtime/runtime.hpp"

namespace qm::p2p {

inline constexpr std::size_t RELAY_WRITER_QUEUE = 16;
inline constexpr std::size_t RELAY_INBOX_QUEUE = 64;
inline constexpr std::size_t kDirectChunk = 16 * 1024;
inline constexpr std::size_t kRelayChunk = 64 * 1024;
inline constexpr std::size_t kReadBuffer = 256 * 1024;

inline constexpr std::string_view kRelayGone = "서버 중계 연결이 끊어졌습니다.";

// An item of the relay writer's queue.
struct RelayOut {
  struct Plain {
    std::vector<std::uint8_t> bytes;  // sent as is (the key message)
  };
  struct Key {
    DirectionKey key;  // installs the sending key
  };
  struct Seal {
    std::vector<std::uint8_t> frame;  // kind byte and payload, with room for the tag
  };
  std::variant<Plain, Key, Seal> value;
};

// One incoming item. A payload is a view into the event's own buffer.
struct PeerEvent {
  enum class Kind { Open, Control, Data, Closed };
  Kind kind = Kind::Closed;
  std::vector<std::uint8_t> buffer;
  std::size_t offset = 0;
  std::size_t length = 0;

  std::span<const std::uint8_t> payload() const { return std::span(buffer).subspan(offset, length); }
  static PeerEvent of(Kind kind) { return PeerEvent{kind, {}, 0, 0}; }
  static PeerEvent with(Kind kind, std::vector<std::uint8_t> bytes) {
    std::size_t n = bytes.size();
    return PeerEvent{kind, std::move(bytes), 0, n};
  }
};

using PeerInbox = BoundedReceiver<PeerEvent>;

struct PeerLink {
  struct Direct {
    std::shared_ptr<DataChannel> channel;
  };
  struct Relay {
    BoundedSender<RelayOut> writer;
  };
  std::variant<Direct, Relay> value;
  bool is_relay() const { return std::holds_alternative<Relay>(value); }
};

using SendResult = std::expected<void, std::string>;

// Sends one control message: a text message on the data channel, a sealed frame of kind 0 on
// the relay. The failure's text: the data channel's, or kRelayGone.
runtime::Task<SendResult> send_control(const PeerLink& link, const Control& control);
// One data frame of file bytes.
runtime::Task<SendResult> send_data(const PeerLink& link, std::span<const std::uint8_t> bytes);

// The keep-alive of a direct link. The stack does not notice a peer that vanishes without a
// word (its process stopped, its network gone), so the two ends of a data channel say
// `kKeepAlive` to each other every `kKeepAliveInterval`, and a peer that has said it and is then
// heard from no more for `kSilenceLimit` is gone. Only a peer that has said it is judged by its
// silence: an older one, which never says it, keeps its old ways. The receiver starts at once
// (a sender drops every text that is no control message); the sender only once it has heard
// the receiver say it, since a receiver that does not know it takes it for a fault.
inline constexpr std::string_view kKeepAlive = R"({"type":"keepalive"})";
inline constexpr std::chrono::seconds kKeepAliveInterval{2};
inline constexpr std::chrono::seconds kSilenceLimit{25};

enum class LinkSide { Sender, Receiver };

// What has been heard from the peer of a direct link, kept by the data channel's handlers.
class Hearing {
 public:
  using Clock = std::chrono::steady_clock;
  void heard(bool keep_alive, Clock::time_point when = Clock::now());
  // Whether the peer has ever said the keep-alive, and when it was last heard saying anything.
  bool keeps_alive() const { return keeps_alive_.load(); }
  Clock::time_point last() const { return Clock::time_point(Clock::duration(last_.load())); }
  // Ends once the peer has said the keep-alive.
  runtime::Task<> first_keep_alive();

 private:
  std::atomic<Clock::rep> last_{0};
  std::atomic<bool> keeps_alive_{false};
  runtime::Waiters first_;
};

// When one end of a direct link says the keep-alive, and when its peer counts as gone. Times
// are the real clock's; `interval` and `limit` are the real lengths of the two constants.
class KeepAlive {
 public:
  KeepAlive(LinkSide side, std::shared_ptr<const Hearing> hearing) : side_(side), hearing_(std::move(hearing)) {}
  struct Step {
    bool say = false;   // send the keep-alive now
    bool gone = false;  // the peer has been silent past the limit
  };
  Step at(Hearing::Clock::time_point now, Hearing::Clock::duration interval, Hearing::Clock::duration limit);

 private:
  LinkSide side_;
  std::shared_ptr<const Hearing> hearing_;
  std::optional<Hearing::Clock::time_point> said_;
};

// The inbox of a data channel's events: opened, text, binary and closed become Open,
// Control, Data and Closed. Every message from the peer is heard; the keep-alive only heard.
PeerInbox pump_data_channel(const std::shared_ptr<DataChannel>& channel, std::shared_ptr<Hearing> hearing);

// Reads and drops events until Closed or the end of the queue.
runtime::Task<> drain_inbox(PeerInbox& inbox);

struct StreamOutcome {
  enum class Kind { Sent, LinkFailed, LocalFailed };
  Kind kind = Kind::Sent;
  std::string text;
};

// Streams the file at `path`: header (with progress asked for), the bytes in chunks of the
// link's size, done with the digest. `sent` holds the bytes handed to the link so far.
runtime::Task<StreamOutcome> stream_file(runtime::Runtime& rt, std::filesystem::path path, std::string filename,
                                         std::uint64_t size, PeerLink link,
                                         std::shared_ptr<std::atomic<std::uint64_t>> sent);

}  // namespace qm::p2p
