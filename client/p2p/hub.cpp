/*
 * Keeps three groups of state, each under its own mutex: settings, shares and transfers. Starting
 * a transfer puts a handle with the sending end of a command queue into the transfer map, then
 * spawns a detached task that holds the receiving end. Later signals and cancels are queued there
 * for the task. An entry leaves the map through finish_transfer or forget_transfer, which also
 * wakes a waiting stop_all. The two callables are called here with no lock held.
 */
#include "p2p/hub.hpp"

#include <cstring>
#include <stdexcept>

#include "p2p/path.hpp"
#include "wire/random.hpp"

namespace qm::p2p {

// Takes the id's leading bytes as the hash, eight of them where size_t has 64 bits, without
// further mixing. Ids that share those bytes collide, which costs time but not correctness.
std::size_t P2pHub::UuidHash::operator()(const Uuid& u) const noexcept {
  std::size_t h = 0;
  std::memcpy(&h, u.bytes.data(), sizeof h);
  return h;
}

P2pHub::P2pHub(SignalSender signals, EventSink events, HubSetup setup)
    : signals_(std::move(signals)), events_(std::move(events)), setup_(std::move(setup)) {}

std::shared_ptr<P2pHub> P2pHub::create(SignalSender signals, EventSink events, HubSetup setup) {
  if (!setup.runtime) throw std::invalid_argument("internal: a hub needs a runtime");
  if (!setup.peers) setup.peers = unavailable_peer_factory();
  // The constructor is private, so make_shared cannot reach it. The hub must be owned by a
  // shared_ptr because the tasks get it through shared_from_this.
  return std::shared_ptr<P2pHub>(new P2pHub(std::move(signals), std::move(events), std::move(setup)));
}

void P2pHub::set_config(const model::ClientConfig& config) {
  std::lock_guard lock(config_mutex_);
  config_.ice_servers = config.ice_servers;
  config_.relay_mode = config.p2p_relay;
  // Zero means no limit. Other values go from MiB to bytes, widened to 64 bits before the shift:
  // 4096 gives 4,294,967,296, one more than 32 bits can hold.
  config_.relay_limit = config.p2p_relay_max_mb == 0
                            ? std::nullopt
                            : std::optional<std::uint64_t>(std::uint64_t{config.p2p_relay_max_mb} << 20);
}

void P2pHub::set_server(std::optional<api::RelayEndpoint> endpoint) {
  std::lock_guard lock(config_mutex_);
  config_.relay_endpoint = std::move(endpoint);
}

void P2pHub::set_relay_mode(RelayMode mode) {
  std::lock_guard lock(config_mutex_);
  config_.relay_mode = mode;
}

void P2pHub::set_bind_addresses(std::vector<std::string> addresses) {
  std::lock_guard lock(config_mutex_);
  config_.first_bind_addresses = addresses;
  config_.second_bind_addresses = std::move(addresses);
}

// Returns a copy taken under the lock, so a reader keeps one consistent set while the setters go
// on changing the hub's own.
HubConfig P2pHub::config() const {
  std::lock_guard lock(config_mutex_);
  return config_;
}

void P2pHub::add_share(const Uuid& offer_id, SharedFile file) {
  std::lock_guard lock(shares_mutex_);
  shares_.insert_or_assign(offer_id, std::move(file));
}

// Does not stop running sends: each was given its own copy of the share.
std::optional<SharedFile> P2pHub::remove_share(const Uuid& offer_id) {
  std::lock_guard lock(shares_mutex_);
  auto found = shares_.find(offer_id);
  if (found == shares_.end()) return std::nullopt;
  SharedFile out = std::move(found->second);
  shares_.erase(found);
  return out;
}

bool P2pHub::has_share(const Uuid& offer_id) const {
  std::lock_guard lock(shares_mutex_);
  return shares_.contains(offer_id);
}

std::vector<std::pair<Uuid, SharedFile>> P2pHub::list_shares() const {
  std::lock_guard lock(shares_mutex_);
  return {shares_.begin(), shares_.end()};
}

bool P2pHub::is_sending(const Uuid& offer_id) const {
  std::lock_guard lock(transfers_mutex_);
  for (const auto& [id, h] : transfers_)
    if (!h.incoming && h.offer_id == offer_id) return true;
  return false;
}

Uuid P2pHub::start_receive(const Uuid& owner, const model::P2pFile& file, std::filesystem::path final_path) {
  Uuid id = wire::new_uuid_v4();
  auto [tx, rx] = runtime::make_queue<TransferCommand>();
  {
    // The handle must be in the map before the task runs, or an early signal or cancel would find
    // no transfer.
    std::lock_guard lock(transfers_mutex_);
    transfers_.insert_or_assign(id, Handle{std::move(tx), owner, file.offer_id, true});
  }
  // Emitted before the task is spawned, so the sink sees Started ahead of anything the task
  // reports.
  emit({TransferEvent::Started{id, SendMode::P2p, TransferDirection::Receive, file.filename, file.size, owner,
                               file.offer_id}});
  runtime().spawn_detached(
      receive_file_task(shared_from_this(), id, owner, std::move(rx), file, std::move(final_path)));
  return id;
}

// Only queues the request. The entry stays in the map until the transfer ends; false means an
// unknown id or a command queue that is no longer open.
bool P2pHub::cancel_transfer(const Uuid& transfer_id) {
  std::lock_guard lock(transfers_mutex_);
  auto found = transfers_.find(transfer_id);
  if (found == transfers_.end() || !found->second.commands.open()) return false;
  found->second.commands.send(TransferCommand{TransferCommand::Cancel{}});
  return true;
}

bool P2pHub::stop_all(std::chrono::milliseconds wait) {
  {
    // Shares go first, so a request looked up from here on finds nothing to send. The block
    // releases this mutex before the other is taken.
    std::lock_guard lock(shares_mutex_);
    shares_.clear();
  }
  std::unique_lock lock(transfers_mutex_);
  for (auto& [id, h] : transfers_) h.commands.send(TransferCommand{TransferCommand::Cancel{}});
  // on a worker the transfers could not wind down while it waits
  if (runtime().on_worker()) return transfers_.empty();
  // The wait releases the mutex, which forget_transfer needs to erase entries. With a zero wait
  // this just reports whether the map is empty.
  return transfer_ended_.wait_for(lock, wait, [this] { return transfers_.empty(); });
}

void P2pHub::handle_signal(const Uuid& from, const Uuid& transfer_id, model::RtcSignal signal) {
  if (auto* request = std::get_if<model::RtcSignal::Request>(&signal.value)) {
    std::optional<SharedFile> share;
    {
      // Copies the share, so the lock is short and the task does not depend on the map entry. An
      // unregistered offer gets no answer.
      std::lock_guard lock(shares_mutex_);
      if (auto found = shares_.find(request->offer_id); found != shares_.end()) share = found->second;
    }
    if (!share) return;
    auto [tx, rx] = runtime::make_queue<TransferCommand>();
    bool busy = false;
    {
      std::lock_guard lock(transfers_mutex_);
      // A repeated request for a known transfer is dropped without a reply and does not start a
      // second task.
      if (transfers_.contains(transfer_id)) return;
      // Counting and inserting happen under one lock, so two requests cannot both take the last
      // place. Receives do not count: with eight sends running, a ninth request is busy however
      // many receives there are.
      std::size_t sending = 0;
      for (const auto& [id, h] : transfers_) sending += h.incoming ? 0 : 1;
      busy = sending >= MAX_RUNNING_SENDS;
      if (!busy) transfers_.emplace(transfer_id, Handle{std::move(tx), from, request->offer_id, false});
    }
    if (busy) {
      send_signal(from, transfer_id, {model::RtcSignal::Reject{model::RejectReason::Busy}});
      return;
    }
    runtime().spawn_detached(
        send_file_task(shared_from_this(), transfer_id, from, std::move(rx), std::move(*share), request->offer_id));
    return;
  }
  std::lock_guard lock(transfers_mutex_);
  auto found = transfers_.find(transfer_id);
  // The sender must be the peer recorded at the start; knowing a transfer's id is not enough to
  // steer it.
  if (found == transfers_.end() || found->second.peer != from) return;
  found->second.commands.send(TransferCommand{std::move(signal)});
}

void P2pHub::finish_transfer(const Uuid& transfer_id, const TransferOutcome& outcome) {
  // The entry goes first, so a sink that asks the hub about this transfer no longer finds it
  // running.
  forget_transfer(transfer_id);
  switch (outcome.kind) {
    case TransferOutcome::Kind::Completed:
      emit({TransferEvent::Completed{transfer_id}});
      break;
    case TransferOutcome::Kind::Cancelled:
      emit({TransferEvent::Cancelled{transfer_id}});
      break;
    case TransferOutcome::Kind::Failed:
      emit({TransferEvent::Failed{transfer_id, outcome.text}});
      break;
  }
}

void P2pHub::forget_transfer(const Uuid& transfer_id) {
  // Declared before the lock so that it is destroyed after it: the queue's sending end is then
  // released with the mutex already free. An unknown id changes nothing and wakes nobody.
  std::optional<Handle> dropped;
  std::lock_guard lock(transfers_mutex_);
  if (auto found = transfers_.find(transfer_id); found != transfers_.end()) {
    dropped.emplace(std::move(found->second));
    transfers_.erase(found);
    transfer_ended_.notify_all();
  }
}

void P2pHub::send_signal(const Uuid& to, const Uuid& transfer_id, model::RtcSignal signal) const {
  // Calling an empty std::function would throw, so a hub made without this callable drops its
  // signals.
  if (signals_) signals_(OutgoingSignal{to, transfer_id, std::move(signal)});
}

void P2pHub::emit(TransferEvent event) const {
  if (events_) events_(std::move(event));
}

}  // namespace qm::p2p
