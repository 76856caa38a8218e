/*
 * Takes one peer connection from creation to close. `make` routes the stack's callbacks into a
 * gathering flag and an event queue; remote candidates stay in `pending_` until a remote
 * description has been applied, then go in by arrival order. The local description is read once
 * the flag is set or the time limit has passed.
 */
#include "webrtc/direct.hpp"

#include <boost/asio/experimental/awaitable_operators.hpp>

#include "runtime/log.hpp"
#include "runtime/notify.hpp"

namespace qm::webrtc {

// A single watched boolean: the last value wins, waiters see every change to true.
struct DirectConnection::Flag {
  runtime::Waiters waiters;
  bool value = false;  // guarded by waiters.mutex()
  void set(bool v) {
    {
      std::lock_guard lock(waiters.mutex());
      value = v;
    }
    // Sent after the mutex is released, so a woken waiter can take it to read `value` again.
    waiters.wake_all();
  }
};

DirectConnection::DirectConnection(runtime::Runtime& rt, SendCandidate send_candidate)
    : DirectConnection(rt, std::move(send_candidate), runtime::make_queue<DirectEvent>()) {}

// The extra constructor gives the queue pair a name, so that its two ends can be moved into
// separate members.
DirectConnection::DirectConnection(runtime::Runtime& rt, SendCandidate send_candidate, Queue queue)
    : rt_(rt),
      send_candidate_(std::move(send_candidate)),
      events_tx_(std::move(queue.first)),
      events_(std::move(queue.second)),
      gathered_(std::make_shared<Flag>()) {}

DirectConnection::~DirectConnection() = default;

std::expected<void, std::string> DirectConnection::make(PeerSettings settings) {
  // Each attempt gets its own flag: a late callback from an earlier connection sets the old one,
  // not this one.
  auto flag = std::make_shared<Flag>();
  PeerEvents handler;
  handler.local_candidate = send_candidate_;
  handler.gathering = [flag](bool complete) { flag->set(complete); };
  handler.state = [tx = events_tx_](ConnectionState state) { tx.send(state); };
  // With the task's queue gone, QueueSender drops the channel, which releases it.
  handler.data_channel = [tx = events_tx_](std::shared_ptr<DataChannel> channel) { tx.send(std::move(channel)); };
  auto made = PeerConnection::create(rt_, std::move(settings), std::move(handler));
  if (!made) return std::unexpected("WebRTC 초기화 실패: " + made.error());
  // Members change only past the failure check, so a failed attempt leaves the earlier connection
  // with its matching flag.
  gathered_ = std::move(flag);
  connection_ = std::move(*made);
  return {};
}

void DirectConnection::add_now(const Candidate& candidate) {
  if (auto added = connection_->add_ice_candidate(candidate); !added)
    runtime::log(runtime::LogLevel::Debug, "qm_client::p2p", "ignoring bad ICE candidate", {{"error", added.error()}});
}

void DirectConnection::add_remote_candidate(Candidate candidate) {
  if (!connection_ || !remote_applied_) {
    pending_.push_back(std::move(candidate));
    return;
  }
  add_now(candidate);
}

Task<std::expected<void, std::string>> DirectConnection::apply_remote_description(SdpType type, std::string sdp) {
  if (!connection_) co_return std::unexpected("internal: no peer connection");
  // The local copy keeps the connection alive across the await, even if the member is cleared
  // meanwhile.
  auto connection = connection_;
  if (auto set = co_await connection->set_remote_description(type, std::move(sdp)); !set)
    co_return std::unexpected(set.error());
  // Reached only on success; after a failure the candidates stay held for another try.
  remote_applied_ = true;
  for (const auto& candidate : std::exchange(pending_, {})) add_now(candidate);
  co_return std::expected<void, std::string>{};
}

Task<std::optional<std::string>> DirectConnection::local_description_after_gathering(
    std::chrono::steady_clock::duration limit) {
  if (!connection_) co_return std::nullopt;
  using namespace boost::asio::experimental::awaitable_operators;
  // The wait's condition refers to the flag by plain reference, so this copy must live until the
  // wait ends.
  auto flag = gathered_;
  auto connection = connection_;
  // Running out of time is no error: what was gathered so far goes out, the rest trickles.
  co_await (flag->waiters.wait([&f = *flag] { return f.value; }) || runtime::sleep_for(limit));
  co_return connection->local_description();
}

Task<> DirectConnection::close() {
  // Emptied before the await: candidates that come during the close are held, and a second close
  // finds nothing to do.
  auto connection = std::exchange(connection_, nullptr);
  if (connection) co_await connection->close();
}

}  // namespace qm::webrtc
