#pragma once
// The gateway task: connect, run a session on the open connection, back off and connect
// again, until the server refuses the credentials or the task is aborted.
//
// A session receives sealed frames (presence batches, a roster, JSON server events) and
// forwards what they say to the event sink, sends queued operations and a heartbeat at every
// tick, and gives the connection up when nothing has arrived for longer than the
// dead-connection limit at a tick. Receiving, sending and ticking never overlap.

#include <cstdint>
#include <expected>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "gateway/client_op.hpp"
#include "gateway/connection.hpp"
#include "gateway/events.hpp"
#include "gateway/frame_sealer.hpp"
#include "gateway/settings.hpp"
#include "runtime/notify.hpp"
#include "runtime/queue.hpp"
#include "runtime/runtime.hpp"

namespace qm::gateway {

inline constexpr std::string_view kLogTarget = "qm_client::gateway";

struct LoopInputs {
  std::string address;            // the whole gateway address, query included
  std::string authorization;      // "Bearer " and the session token
  std::vector<std::uint8_t> key;  // the frames' sealing key: the token's bytes
  EventSink sink;
  std::shared_ptr<runtime::Notify> reconnect;
  runtime::QueueReceiver<ClientOp> ops;
  Settings settings;
};

// Returns only after the status unauthorized (401 at the upgrade, close code 4001 or 4003).
runtime::Task<> run_connection_loop(LoopInputs in);

// Runs one open connection until it ends; true when the server closed it with 4001 or 4003.
// The end is logged once ("gateway session ended") with its reason.
runtime::Task<bool> run_session(std::shared_ptr<Connection> connection, std::string connection_key,
                                runtime::QueueReceiver<ClientOp>& ops, const EventSink& sink,
                                std::span<const std::uint8_t> key, const Timing& timing);

// Seals and sends one operation; the failure's text when the connection failed or the frame
// could not be sealed (no number left).
runtime::Task<std::expected<void, std::string>> send_client_frame(Connection& connection, FrameSealer& sealer,
                                                                  const ClientOp& op);

}  // namespace qm::gateway
