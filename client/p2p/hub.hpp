#pragma once
// The one registry of the peer-to-peer engine: the user's own shares, the transfer settings
// the server hands out, and the running transfers. Incoming signals enter here; the hub
// starts a sender task for a request of a registered share, forwards every other signal to the
// transfer it belongs to (only from that transfer's peer), starts receiver tasks, cancels
// transfers and reports each transfer's end through its event sink.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include "api/address.hpp"
#include "model/offer.hpp"
#include "model/session.hpp"
#include "model/shares.hpp"
#include "model/signal.hpp"
#include "p2p/direct_path.hpp"
#include "p2p/transfer_event.hpp"
#include "runtime/queue.hpp"
#include "runtime/runtime.hpp"

namespace qm::p2p {

using RelayMode = model::P2pRelayMode;
using model::SharedFile;

inline constexpr std::chrono::seconds DIRECT_CONNECT_ALLOWANCE{8};
inline constexpr std::size_t MAX_RUNNING_SENDS = 8;

struct HubConfig {
  std::optional<std::uint64_t> relay_limit;
  std::vector<std::string> first_bind_addresses{"0.0.0.0:0"};
  std::vector<std::string> second_bind_addresses{"0.0.0.0:0"};
  std::vector<model::IceServer> ice_servers;
  std::optional<api::RelayEndpoint> relay_endpoint;
  std::chrono::milliseconds direct_connect_allowance = DIRECT_CONNECT_ALLOWANCE;
  RelayMode relay_mode = RelayMode::Auto;
};

struct OutgoingSignal {
  Uuid to;
  Uuid transfer_id;
  model::RtcSignal signal;
};

struct TransferCommand {
  struct Cancel {};
  std::variant<model::RtcSignal, Cancel> value;
};

struct TransferOutcome {
  enum class Kind { Completed, Cancelled, Failed };
  Kind kind = Kind::Completed;
  std::string text;  // for Failed
  static TransferOutcome failed(std::string text) { return {Kind::Failed, std::move(text)}; }
  bool operator==(const TransferOutcome&) const = default;
};

// How fast the transfers' time runs against the real clock: tests speed it up so that the
// minute-long limits pass in a moment. Every deadline and tick of a transfer goes through it.
struct TransferClock {
  double speed = 1.0;
  std::chrono::steady_clock::time_point origin = std::chrono::steady_clock::now();

  std::chrono::steady_clock::time_point now() const {
    auto real = std::chrono::steady_clock::now() - origin;
    return origin + std::chrono::duration_cast<std::chrono::steady_clock::duration>(real * speed);
  }
  // The real time to wait for `d` of transfer time.
  std::chrono::steady_clock::duration real(std::chrono::steady_clock::duration d) const {
    return std::chrono::duration_cast<std::chrono::steady_clock::duration>(d / speed);
  }
};

using SignalSender = std::function<void(OutgoingSignal)>;
using EventSink = std::function<void(TransferEvent)>;

// What the hub is made with besides its two callables.
struct HubSetup {
  runtime::Runtime* runtime = nullptr;
  std::shared_ptr<PeerFactory> peers = unavailable_peer_factory();
  std::filesystem::path base_folder;  // where a loopback server's development certificate is found
  TransferClock clock;
};

class P2pHub : public std::enable_shared_from_this<P2pHub> {
 public:
  static std::shared_ptr<P2pHub> create(SignalSender signals, EventSink events, HubSetup setup);

  void set_config(const model::ClientConfig& config);
  void set_server(std::optional<api::RelayEndpoint> endpoint);
  // The relay mode alone (a tool's override after the server's settings).
  void set_relay_mode(RelayMode mode);
  // Where both peer connections gather their host candidates, replacing the default of every
  // interface (a tool's or a test's loopback-only setting).
  void set_bind_addresses(std::vector<std::string> addresses);
  HubConfig config() const;

  void add_share(const Uuid& offer_id, SharedFile file);
  std::optional<SharedFile> remove_share(const Uuid& offer_id);
  bool has_share(const Uuid& offer_id) const;
  std::vector<std::pair<Uuid, SharedFile>> list_shares() const;
  bool is_sending(const Uuid& offer_id) const;

  // Receives the offered file into `final_path`, whose ".part" file the caller has reserved
  // (created empty); the transfer writes only into that file, renames it when complete and
  // removes it otherwise.
  Uuid start_receive(const Uuid& owner, const model::P2pFile& file, std::filesystem::path final_path);
  bool cancel_transfer(const Uuid& transfer_id);
  // Cancels every transfer and forgets every share. With `wait`, also blocks until the
  // transfers have wound down or `wait` is over (never on a runtime worker); true when none
  // is left.
  bool stop_all(std::chrono::milliseconds wait = {});
  void handle_signal(const Uuid& from, const Uuid& transfer_id, model::RtcSignal signal);
  void finish_transfer(const Uuid& transfer_id, const TransferOutcome& outcome);
  // A sender whose file check failed leaves without any event.
  void forget_transfer(const Uuid& transfer_id);

  void send_signal(const Uuid& to, const Uuid& transfer_id, model::RtcSignal signal) const;
  void emit(TransferEvent event) const;

  runtime::Runtime& runtime() const { return *setup_.runtime; }
  PeerFactory& peers() const { return *setup_.peers; }
  const std::filesystem::path& base_folder() const { return setup_.base_folder; }
  const TransferClock& clock() const { return setup_.clock; }

 private:
  P2pHub(SignalSender signals, EventSink events, HubSetup setup);

  struct Handle {
    runtime::QueueSender<TransferCommand> commands;
    Uuid peer;
    Uuid offer_id;
    bool incoming = false;
  };
  struct UuidHash {
    std::size_t operator()(const Uuid& u) const noexcept;
  };

  const SignalSender signals_;
  const EventSink events_;
  const HubSetup setup_;
  mutable std::mutex config_mutex_;
  HubConfig config_;
  mutable std::mutex shares_mutex_;
  std::unordered_map<Uuid, SharedFile, UuidHash> shares_;
  mutable std::mutex transfers_mutex_;
  std::condition_variable transfer_ended_;
  std::unordered_map<Uuid, Handle, UuidHash> transfers_;
};

}  // namespace qm::p2p
