#pragma once
// The fixed labels of the relay's key schedule. Both desktops of a transfer must hold the same
// texts: changing one breaks every relay transfer with an older client.

#include <string_view>

namespace qm::p2p {

inline constexpr std::string_view kRelayProtocolLabel = "qm-p2p-relay-frame-v1";
inline constexpr std::string_view kSenderToReceiverLabel = "sender-to-receiver";
inline constexpr std::string_view kReceiverToSenderLabel = "receiver-to-sender";

static_assert(kRelayProtocolLabel.size() == 21);
static_assert(kSenderToReceiverLabel.size() == 18 && kReceiverToSenderLabel.size() == 18);

}  // namespace qm::p2p
