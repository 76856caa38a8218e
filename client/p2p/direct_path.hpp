#pragma once
// The direct path between two desktops: a WebRTC peer connection with one ordered, reliable
// data channel "qm-file". The transfer tasks use it only through these interfaces; the stack
// behind them is chosen when the hub is made. Every callback may run on the stack's own
// threads: implementations must not block in them, and users only post from them.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qm::p2p {

inline constexpr std::string_view kDataChannelLabel = "qm-file";
// The sender's data channel holds at most this much queued before a send waits.
inline constexpr std::size_t kSenderBufferLimit = 1'048'576;

// The peer connection's overall state, as the stack reports it.
enum class ConnectionState { New, Connecting, Connected, Disconnected, Failed, Closed };

struct IceCandidate {
  std::string candidate;
  std::optional<std::string> sdp_mid;
  std::optional<std::uint16_t> sdp_mline_index;
};

struct IceServerSettings {
  std::vector<std::string> urls;
  std::string username;    // empty when none
  std::string credential;  // empty when none
};

enum class SdpType { Offer, Answer };

template <class T = void>
using RtcResult = std::expected<T, std::string>;  // the error is the stack's text
template <class T = void>
using RtcDone = std::function<void(RtcResult<T>)>;

// One data channel. Messages keep their type: text carries control messages, binary file data.
class DataChannel {
 public:
  struct Handlers {
    std::function<void()> opened;
    std::function<void(std::string)> text;
    std::function<void(std::vector<std::uint8_t>)> binary;
    std::function<void()> closed;
  };
  virtual ~DataChannel() = default;
  // Installed once, before any message is delivered; events that came earlier are replayed.
  virtual void set_handlers(Handlers handlers) = 0;
  // `done` runs once the message is queued within the connection's send-buffer limit (or
  // failed); a caller sends the next message only after it.
  virtual void send_text(std::string text, RtcDone<> done) = 0;
  virtual void send_binary(std::vector<std::uint8_t> bytes, RtcDone<> done) = 0;
  virtual void close() = 0;
};

// What a peer connection reports to the transfer that owns it.
struct PeerCallbacks {
  std::function<void(IceCandidate)> local_candidate;
  std::function<void(bool complete)> gathering;
  std::function<void(ConnectionState)> state;
  std::function<void(std::shared_ptr<DataChannel>)> data_channel;  // opened by the remote side
};

struct PeerSettings {
  std::vector<IceServerSettings> ice_servers;  // in the configured order; empty: host candidates only
  std::vector<std::string> first_bind_addresses;
  std::vector<std::string> second_bind_addresses;
  std::optional<std::size_t> send_buffer_limit;  // none or 0: no limit
};

class PeerConnection {
 public:
  virtual ~PeerConnection() = default;
  // Ordered, reliable, negotiated in band, no sub-protocol.
  virtual RtcResult<std::shared_ptr<DataChannel>> create_data_channel(const std::string& label) = 0;
  // Creates an offer or an answer and sets it as the local description.
  virtual void create_local_description(SdpType type, RtcDone<> done) = 0;
  virtual void set_remote_description(SdpType type, std::string sdp, RtcDone<> done) = 0;
  virtual void add_remote_candidate(IceCandidate candidate, RtcDone<> done) = 0;
  // The current local description's SDP, with the candidates gathered so far; none before one is set.
  virtual std::optional<std::string> local_description() = 0;
  virtual void close(std::function<void()> done) = 0;
};

class PeerFactory {
 public:
  virtual ~PeerFactory() = default;
  virtual RtcResult<std::shared_ptr<PeerConnection>> make(const PeerSettings& settings, PeerCallbacks callbacks) = 0;
};

// A factory for builds without a WebRTC stack: every attempt fails at once, so a transfer that
// may use the relay moves there without waiting.
std::shared_ptr<PeerFactory> unavailable_peer_factory();

}  // namespace qm::p2p
