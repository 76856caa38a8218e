#pragma once
// The direct path of a peer-to-peer transfer: one WebRTC peer connection (GStreamer's webrtcbin
// with libnice) carrying data channels and, added by client/media, media tracks. This header
// names no GStreamer type; the stack stays inside the .cpp files.
//
//   auto pc = PeerConnection::create(rt, settings, events);   // events arrive on the stack's threads
//   auto channel = (*pc)->create_data_channel("qm-file");
//   auto offer = co_await (*pc)->create_offer();
//   co_await (*pc)->set_local_description(SdpType::Offer, *offer);
//   ...
//   co_await (*pc)->close();
//
// Every callback of `PeerEvents` and every queue push of a channel happens on a thread of the
// stack and never waits; the transfer task reads what they post. Closing (the pipeline to NULL
// and its release) runs on the runtime's blocking pool, never on a thread of the stack; a
// connection dropped without close() stops on the thread that drops it.

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "runtime/queue.hpp"
#include "runtime/runtime.hpp"

namespace qm::webrtc {

using runtime::Task;

struct IceServer {
  std::vector<std::string> urls;
  std::string username;
  std::string credential;
};

struct PeerSettings {
  std::vector<IceServer> ice_servers;  // empty: host candidates only
  // Local addresses "ADDR:PORT" for the UDP sockets and the TCP listeners; "0.0.0.0:0" is every
  // interface with a port of the system's choice.
  std::vector<std::string> udp_bind{"0.0.0.0:0"};
  std::vector<std::string> tcp_bind{"0.0.0.0:0"};
  // Bytes a data channel of this connection may hold queued before a binary send waits for it
  // to drain; 0 is no limit.
  std::uint64_t send_buffer_limit = 0;
};

// The overall connection state, as the stack reports it.
enum class ConnectionState { New, Connecting, Connected, Disconnected, Failed, Closed };
std::string_view state_name(ConnectionState state);

// An ICE candidate in its candidate-init form: the "candidate:..." attribute value and the
// m-line it belongs to.
struct Candidate {
  std::string candidate;
  std::optional<std::string> sdp_mid;
  std::optional<std::uint16_t> sdp_mline_index;
  bool operator==(const Candidate&) const = default;
};

enum class SdpType { Offer, Answer };

// The largest message a data channel carries; a longer send is refused.
inline constexpr std::size_t max_message_size = 65'536;

class DataChannel {
 public:
  struct Opened {};
  struct Text {
    std::string text;
  };
  struct Binary {
    std::vector<std::uint8_t> bytes;
  };
  struct Closed {};
  using Event = std::variant<Opened, Text, Binary, Closed>;

  struct Options {
    std::string label;
    std::string protocol;
    bool ordered = false;
    bool negotiated = false;
    int max_retransmits = -1;      // -1: no limit
    int max_packet_lifetime = -1;  // -1: no limit
  };

  // The channel's events in arrival order, from the moment the channel existed. Taken once:
  // a second call returns none.
  std::optional<runtime::QueueReceiver<Event>> take_events();

  // One text or binary message. A binary send first waits while the queued amount is at least
  // the connection's send-buffer limit, and goes on once the stack reports it drained. A refused
  // send yields the stack's error text.
  Task<std::expected<void, std::string>> send_text(std::string_view text);
  Task<std::expected<void, std::string>> send_binary(std::span<const std::uint8_t> bytes);

  Options options() const;
  std::uint64_t buffered_amount() const;
  void close();

  struct Impl;
  explicit DataChannel(std::shared_ptr<Impl> impl);
  ~DataChannel();
  DataChannel(const DataChannel&) = delete;
  DataChannel& operator=(const DataChannel&) = delete;

 private:
  std::shared_ptr<Impl> impl_;
};

// What the stack reports about one connection. Called on the stack's threads; each must return
// at once (post, never wait). Any of them may be empty.
struct PeerEvents {
  std::function<void(Candidate)> local_candidate;
  std::function<void(bool complete)> gathering;
  std::function<void(ConnectionState)> state;
  std::function<void(std::shared_ptr<DataChannel>)> data_channel;  // a channel the remote side opened
};

class PeerConnection {
 public:
  // Builds the connection; fails with the stack's error text.
  static std::expected<std::shared_ptr<PeerConnection>, std::string> create(runtime::Runtime& rt, PeerSettings settings,
                                                                            PeerEvents events);

  // Opens an ordered, reliable, in-band negotiated channel with an empty sub-protocol.
  std::expected<std::shared_ptr<DataChannel>, std::string> create_data_channel(std::string_view label);

  Task<std::expected<std::string, std::string>> create_offer();
  Task<std::expected<std::string, std::string>> create_answer();
  Task<std::expected<void, std::string>> set_local_description(SdpType type, std::string sdp);
  Task<std::expected<void, std::string>> set_remote_description(SdpType type, std::string sdp);
  // Adds one remote candidate to the m-line that its mid names in the remote description (else
  // its index, else the first); a line that is no candidate is refused with a reason.
  std::expected<void, std::string> add_ice_candidate(const Candidate& candidate);
  // The current local description as SDP text, with the candidates found so far.
  std::optional<std::string> local_description() const;

  // Stops the connection and releases it; further calls do nothing.
  Task<> close();

  // The stack's own pipeline and its webrtcbin, for a library that adds media streams to this
  // connection (client/media) before its first offer or answer. Untyped, so that this header
  // names no stack type; null once the connection is closed.
  void* stack_pipeline() const;
  void* stack_webrtcbin() const;

  struct Impl;
  explicit PeerConnection(std::unique_ptr<Impl> impl);
  ~PeerConnection();
  PeerConnection(const PeerConnection&) = delete;
  PeerConnection& operator=(const PeerConnection&) = delete;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace qm::webrtc
