#pragma once
// What the gateway task hands to its event sink: decoded server events, connection status
// changes and reconnect notices, with the JSON forms the interface receives.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <variant>

#include "model/events.hpp"

namespace qm::gateway {

enum class ConnectionStatus { Connecting, Connected, Disconnected, Unauthorized };

// "connecting", "connected", "disconnected", "unauthorized".
std::string_view status_name(ConnectionStatus status);
// The bare JSON string.
std::string serialize(ConnectionStatus status);

struct RetryInfo {
  std::uint32_t attempt = 0;   // failed or lost connections since the last success, this one counted
  std::uint64_t delay_ms = 0;  // the back-off about to be waited
  bool operator==(const RetryInfo&) const = default;
};

// {"attempt":N,"delay_ms":M}
std::string serialize(const RetryInfo& retry);

struct GatewayEvent {
  std::variant<model::ServerEvent, ConnectionStatus, RetryInfo> value;
};

// The page event a gateway event becomes: "gateway://event" with the tagged event,
// "gateway://status" with the status string, "gateway://retry" with the notice.
struct PageEvent {
  std::string_view name;
  std::string payload;  // JSON
};
PageEvent to_page_event(const GatewayEvent& event);

// Called on the gateway task, one event at a time and in order.
using EventSink = std::function<void(GatewayEvent)>;

}  // namespace qm::gateway
