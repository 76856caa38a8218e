#pragma once
// The one event every transfer reports its life with ("transfer://event"). Downloads and
// uploads speak the peer-to-peer engine's record, so the page sees a single shape.

#include <string_view>

#include "p2p/transfer_event.hpp"

namespace qm::desktop::files {

using wire::Uuid;

using p2p::SendMode;
using p2p::TransferDirection;
using p2p::TransferEvent;
using p2p::TransferRoute;
using TransferStarted = TransferEvent::Started;
using TransferProgress = TransferEvent::Progress;
using TransferRouted = TransferEvent::Route;
using TransferCompleted = TransferEvent::Completed;
using TransferFailed = TransferEvent::Failed;
using TransferCancelled = TransferEvent::Cancelled;

inline constexpr std::string_view kTransferEventName = "transfer://event";

}  // namespace qm::desktop::files
