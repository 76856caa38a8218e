#pragma once
// One transfer's direct connection and what its transfer task keeps around it: the remote
// candidates held back until a remote description is in place, the candidate-gathering flag,
// and the stack's state changes and incoming channels as one queue. Used by one task at a time;
// only the stack's handlers run elsewhere, and they only post.
//
//   DirectConnection direct(rt, [&](Candidate c) { signal_candidate(c); });   // from stack threads
//   direct.make(settings);
//   ... direct.add_remote_candidate(c);                 // at any moment: held or added
//   co_await direct.apply_remote_description(SdpType::Answer, sdp);
//   co_await direct.close();

#include <chrono>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "runtime/queue.hpp"
#include "runtime/runtime.hpp"
#include "webrtc/peer.hpp"

namespace qm::webrtc {

// An item of the connection's event queue: a change of the overall state, or a channel that
// the remote side opened.
using DirectEvent = std::variant<ConnectionState, std::shared_ptr<DataChannel>>;

inline constexpr std::chrono::milliseconds gathering_wait{300};

class DirectConnection {
 public:
  using SendCandidate = std::function<void(Candidate)>;  // called on the stack's threads

  DirectConnection(runtime::Runtime& rt, SendCandidate send_candidate);
  ~DirectConnection();
  DirectConnection(const DirectConnection&) = delete;
  DirectConnection& operator=(const DirectConnection&) = delete;

  runtime::QueueReceiver<DirectEvent>& events() { return events_; }

  // Builds a fresh connection (a previous one is released) with a fresh gathering flag. Fails
  // with "WebRTC 초기화 실패: " and the stack's text; the previous state stays then.
  std::expected<void, std::string> make(PeerSettings settings);
  PeerConnection* connection() const { return connection_.get(); }

  // Adds a remote candidate, or keeps it (in arrival order) while there is no connection or no
  // remote description yet. A refused one is logged and skipped; this never fails.
  void add_remote_candidate(Candidate candidate);
  // Sets the remote description, then adds the kept candidates in order.
  Task<std::expected<void, std::string>> apply_remote_description(SdpType type, std::string sdp);
  // The local description once gathering is complete, or after `limit` with what was found.
  Task<std::optional<std::string>> local_description_after_gathering(
      std::chrono::steady_clock::duration limit = gathering_wait);
  // Closes and releases the connection; later candidates are only kept.
  Task<> close();

  bool remote_applied() const { return remote_applied_; }
  const std::vector<Candidate>& pending() const { return pending_; }

  struct Flag;

 private:
  using Queue = std::pair<runtime::QueueSender<DirectEvent>, runtime::QueueReceiver<DirectEvent>>;
  DirectConnection(runtime::Runtime& rt, SendCandidate send_candidate, Queue queue);
  void add_now(const Candidate& candidate);

  runtime::Runtime& rt_;
  SendCandidate send_candidate_;
  runtime::QueueSender<DirectEvent> events_tx_;
  runtime::QueueReceiver<DirectEvent> events_;
  std::shared_ptr<Flag> gathered_;
  std::shared_ptr<PeerConnection> connection_;
  std::vector<Candidate> pending_;
  bool remote_applied_ = false;
};

}  // namespace qm::webrtc
