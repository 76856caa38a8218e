#pragma once
// One shape for both paths of a transfer: the outgoing `PeerLink` (the direct data channel,
// or the relay writer's queue), the incoming `PeerInbox` of `PeerEvent`s, sending one control
// message, and streaming a shared file (header, data, done) over a link.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "p2p/bounded_queue.hpp"
#include "p2p/control.hpp"
#include "p2p/direct_path.hpp"
#include "p2p/relay_frame.hpp"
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

// The inbox of a data channel's events: opened, text, binary and closed become Open,
// Control, Data and Closed.
PeerInbox pump_data_channel(const std::shared_ptr<DataChannel>& channel);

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
                                         std::uint64_t size, PeerLink link, std::shared_ptr<std::atomic<std::uint64_t>> sent);

}  // namespace qm::p2p
