#pragma once
// The gateway bridge: every item the gateway task hands on (server events, connection status,
// reconnect notices) goes to the page as an event, in arrival order. On the way it forgets the
// stored sign-in when the server refuses the token, wakes the session's configuration task and
// idle watcher when the server asks for it, and raises desktop alerts for calls and
// notifications from a small cache of what the server said.

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

#include "base/sinks.hpp"
#include "gateway/events.hpp"
#include "model/members.hpp"
#include "model/message.hpp"
#include "model/people.hpp"
#include "runtime/wake.hpp"
#include "shell/session_store.hpp"

namespace qm::desktop::shell {

struct UuidHash {
  std::size_t operator()(const wire::Uuid& id) const;
};

// What the bridge keeps of the server's state for its alerts; it starts empty with each session.
struct GatewayCache {
  static constexpr std::size_t kMessages = 300;
  std::deque<model::Message> messages;  // the latest created, oldest first
  std::optional<model::Me> me;
  std::optional<model::Profile> my_profile;
  struct ChannelInfo {
    model::ChannelKind kind;
    std::string name;
  };
  std::unordered_map<wire::Uuid, ChannelInfo, UuidHash> channels;
  std::unordered_map<wire::Uuid, std::string, UuidHash> members;  // user id -> display name
};

void apply_event_to_cache(GatewayCache& cache, const model::ServerEvent& event);

// The two clocks the do-not-disturb test reads.
struct Clock {
  std::function<std::chrono::system_clock::time_point()> utc = [] { return std::chrono::system_clock::now(); };
  // The local time of day since midnight.
  std::function<std::chrono::milliseconds()> local_time_of_day;
};
Clock system_clock();

bool dnd_active(const GatewayCache& cache, const Clock& clock);

struct Alert {
  std::string title;
  std::string body;
  bool flash = false;
  bool operator==(const Alert&) const = default;
};

// The alert an event raises, if any: calls ringing for this user, and notifications.
std::optional<Alert> build_alert(const GatewayCache& cache, const model::ServerEvent& event, const Clock& clock);

struct BridgeContext {
  Sinks sinks;
  SessionStore store;
  std::shared_ptr<runtime::WakeSignal> config_refresh;
  std::shared_ptr<runtime::WakeSignal> idle_refresh;
  Clock clock = system_clock();
  // Taken only by the bridge, around the cache update and the alert's building.
  std::shared_ptr<std::mutex> cache_mutex = std::make_shared<std::mutex>();
  std::shared_ptr<GatewayCache> cache = std::make_shared<GatewayCache>();
};

// Never fails; emission failures are dropped.
void forward_gateway_event(BridgeContext& ctx, const gateway::GatewayEvent& item);

}  // namespace qm::desktop::shell
