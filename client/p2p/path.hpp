#pragma once
// The per-transfer record of the direct path and the operations both transfer tasks run on
// it: making and closing the peer connection, remote descriptions and candidates (candidates
// wait until a remote description is in place), the SDP after a short gathering wait, and the
// receive-progress reporter.

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "p2p/direct_path.hpp"
#include "p2p/hub.hpp"
#include "p2p/link.hpp"
#include "runtime/queue.hpp"

namespace qm::p2p {

struct RtcEvent {
  std::variant<ConnectionState, std::shared_ptr<DataChannel>> value;
};

struct DirectPath {
  DirectPath(std::shared_ptr<P2pHub> hub, Uuid transfer_id, Uuid peer);

  std::shared_ptr<P2pHub> hub;
  Uuid transfer_id;
  Uuid peer;
  runtime::QueueSender<RtcEvent> events;
  runtime::QueueReceiver<RtcEvent> event_queue;
  std::shared_ptr<std::atomic<bool>> gathered = std::make_shared<std::atomic<bool>>(false);
  std::shared_ptr<PeerConnection> connection;
  std::vector<IceCandidate> pending;
  bool remote_applied = false;
  // Progress as reported so far, and the file's size.
  std::uint64_t last_reported = 0;
  std::uint64_t total = 0;
  // What the transfer fails with when the direct path cannot be used and the relay may not.
  std::string note;

 private:
  using RtcQueue = std::pair<runtime::QueueSender<RtcEvent>, runtime::QueueReceiver<RtcEvent>>;
  DirectPath(std::shared_ptr<P2pHub> hub, Uuid transfer_id, Uuid peer, RtcQueue queue);
};

// "상대와 직접 연결하지 못했습니다." and the ending that says why the relay cannot help.
std::string fallback_note(const HubConfig& config, std::uint64_t size);

runtime::Task<RtcResult<>> make_peer_connection(DirectPath& path, std::optional<std::size_t> send_buffer_limit);
runtime::Task<> add_remote_candidate(DirectPath& path, IceCandidate candidate);
runtime::Task<RtcResult<>> apply_remote_description(DirectPath& path, SdpType type, std::string sdp);
runtime::Task<RtcResult<>> create_local_description(DirectPath& path, SdpType type);
runtime::Task<std::optional<std::string>> local_description_after_gathering(DirectPath& path);
runtime::Task<> close_peer_connection(DirectPath& path);

// Keeps the direct link over `channel` alive for as long as the handle lives (see KeepAlive),
// and reports a peer gone silent as the connection's failure on the path's event queue, as the
// stack reports a connection it has lost.
runtime::TaskHandle keep_alive(DirectPath& path, std::shared_ptr<DataChannel> channel, std::shared_ptr<Hearing> hearing,
                               LinkSide side);

// Stores and emits a progress count that differs from the last one.
void emit_progress(DirectPath& path, std::uint64_t bytes);
// The receiver's report: at most total - 1, only when it grows; told to the sender when asked.
runtime::Task<> report_progress(DirectPath& path, std::uint64_t received, const PeerLink* link, bool tell_sender);

using Commands = runtime::QueueReceiver<TransferCommand>;

// Waits until a command, a path event (only while the path holds a peer connection), an inbox
// event or a streaming outcome (when given) is ready, or `tick` has passed.
runtime::Task<> wait_sources(DirectPath& path, Commands& commands, PeerInbox* inbox,
                             std::chrono::steady_clock::duration tick,
                             runtime::QueueReceiver<StreamOutcome>* outcome = nullptr);
// A rotation start for a fair choice among `n` sources.
std::size_t fair_start(std::size_t n);

// The receive loop over one path.
struct SwitchToRelay {
  bool announce = false;
};
using ReceiveResult = std::variant<TransferOutcome, SwitchToRelay>;

struct ReceiveRun {
  std::optional<PeerLink> link;
  std::optional<PeerInbox> inbox;
  std::chrono::steady_clock::time_point header_deadline;
  bool relay_allowed = false;
  std::uint64_t size = 0;
  std::filesystem::path final_path;
  std::filesystem::path partial_path;
};

runtime::Task<ReceiveResult> receive_loop(DirectPath& path, Commands& commands, ReceiveRun run);

// The text of a reject reason.
std::string reject_text(model::RejectReason reason);

// The two transfer tasks, spawned by the hub.
runtime::Task<> send_file_task(std::shared_ptr<P2pHub> hub, Uuid transfer_id, Uuid requester, Commands commands,
                               SharedFile share, Uuid offer_id);
runtime::Task<> receive_file_task(std::shared_ptr<P2pHub> hub, Uuid transfer_id, Uuid owner, Commands commands,
                                  model::P2pFile offer, std::filesystem::path final_path);

}  // namespace qm::p2p
