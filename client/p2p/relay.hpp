#pragma once
// Joining the server's relay for one side of a transfer, and the two tasks that run the
// session under it: the reader (pairing, key agreement, opening frames into the inbox) and the
// writer (the key message, then sealed frames).

#include <chrono>
#include <expected>
#include <filesystem>
#include <string>
#include <utility>

#include "api/address.hpp"
#include "p2p/link.hpp"
#include "runtime/runtime.hpp"
#include "wire/uuid.hpp"

namespace qm::p2p {

using api::RelayEndpoint;

inline constexpr std::chrono::seconds RELAY_CONNECT_TIMEOUT{15};
inline constexpr std::string_view kPairingMessage = R"({"type":"paired"})";

enum class RelaySide { Sender, Receiver };

// The relay address of one side: the base, "/", the transfer id, "?side=" and the side.
std::string relay_address(const RelayEndpoint& endpoint, const wire::Uuid& transfer_id, RelaySide side);

// The user-facing text for an upgrade the relay refused with `status`.
std::string relay_refusal_text(unsigned status);

struct RelayLink {
  PeerLink link;
  PeerInbox inbox;
};

// Connects (TLS verified; a loopback server's development certificate under `base_folder` is
// trusted) and starts the session's tasks on the caller's executor. The error is the text the
// user sees. Dropping both results ends the session and closes the WebSocket.
runtime::Task<std::expected<RelayLink, std::string>> connect_relay(
    wire::Uuid transfer_id, RelaySide side, RelayEndpoint endpoint, std::filesystem::path base_folder,
    std::chrono::milliseconds limit = RELAY_CONNECT_TIMEOUT);

}  // namespace qm::p2p
