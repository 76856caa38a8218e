#pragma once
// A signed-in session and its start: the API client, the file-sharing hub with the shares
// restored from the last run, the gateway connection with its bridge to the page, the idle
// watcher and the task that keeps the deployment's client configuration. Ending a session
// (releasing it) stops all of them.

#include <chrono>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

#include "api/api_client.hpp"
#include "base/sinks.hpp"
#include "gateway/handle.hpp"
#include "model/session.hpp"
#include "model/shares.hpp"
#include "p2p/cloud_owner.hpp"
#include "p2p/hub.hpp"
#include "platform/idle.hpp"
#include "runtime/runtime.hpp"
#include "runtime/wake.hpp"
#include "shell/idle_watcher.hpp"
#include "shell/session_store.hpp"

namespace qm::desktop::shell {

// The latest client configuration; absent until the configuration task first succeeds.
struct ConfigHolder {
  std::mutex mutex;
  std::optional<model::ClientConfig> config;

  std::optional<model::ClientConfig> get() {
    std::lock_guard lock(mutex);
    return config;
  }
};

struct ConfigTiming {
  std::chrono::milliseconds retry{30'000};                   // after a failed fetch
  std::chrono::milliseconds refresh{std::chrono::hours(4)};  // after a successful one
};

// Where a session's pieces come from; tests replace the clocks and the idle source.
struct SessionSettings {
  SessionStore store;
  // Where a loopback server's development certificate is looked for.
  std::filesystem::path base_folder = api::user_base_folder();
  gateway::Settings gateway;  // its base folder is replaced by the one above
  ConfigTiming config;
  IdleTiming idle;
  // Opened once per session; null means no source (nothing is reported).
  std::function<std::unique_ptr<platform::IdleSource>()> idle_source = platform::open_idle_source;
};

class AppState;

// How long ending a session waits for each of its tasks; an aborted task ends long before.
inline constexpr std::chrono::seconds kTaskEndLimit{5};

// The shares withdrawn in this session, the latest first, for offering them again.
using WithdrawnShares = std::deque<std::pair<wire::Uuid, model::SharedFile>>;
inline constexpr std::size_t kWithdrawnKept = 100;

class Session {
 public:
  // A session of the client alone, without any task (for tools that only call the server).
  Session(api::ApiClient client, wire::Uuid user_id);
  Session(api::ApiClient client, gateway::GatewayHandle gateway, std::shared_ptr<p2p::P2pHub> hub,
          std::shared_ptr<ConfigHolder> config, runtime::TaskHandle config_task, runtime::TaskHandle idle_task,
          wire::Uuid user_id);
  Session(Session&&) noexcept = default;
  Session& operator=(Session&&) = delete;
  // Stops the configuration task, then the idle watcher, then the hub's shares and transfers,
  // then releases the members: the client, the gateway (aborting its task), the hub, the
  // configuration and the task handles.
  ~Session();

  // Declared in the reverse of their release order: members are destroyed last to first.
  runtime::TaskHandle idle_task;
  runtime::TaskHandle config_task;
  std::shared_ptr<ConfigHolder> config = std::make_shared<ConfigHolder>();
  // None in a session of the client alone.
  std::shared_ptr<p2p::P2pHub> hub;
  WithdrawnShares withdrawn_shares;
  std::optional<gateway::GatewayHandle> gateway;
  api::ApiClient client;
  wire::Uuid user_id;
};

// Starts a session for a signed-in client with the state's sinks, settings and file tables;
// it cannot fail and does not wait for the gateway.
Session start_signed_in_session(runtime::Runtime& rt, AppState& state, api::ApiClient client, wire::Uuid user_id);

// The owner's side of the storage fallback, working with the state's signed-in session.
sharing::CloudOwner cloud_owner(runtime::Runtime& rt, AppState& state);

// Fetches the configuration, hands it to the hub, keeps it in `holder`, and fetches again
// after the refresh time, after the retry time when a fetch failed, or at once on a wake-up.
// Runs until aborted.
runtime::Task<> client_config_task(runtime::Runtime& rt, api::ApiClient client, std::shared_ptr<p2p::P2pHub> hub,
                                   std::shared_ptr<ConfigHolder> holder, std::shared_ptr<runtime::WakeSignal> refresh,
                                   ConfigTiming timing);

}  // namespace qm::desktop::shell
