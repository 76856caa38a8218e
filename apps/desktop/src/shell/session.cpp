#include "shell/session.hpp"

#include "runtime/log.hpp"
#include "shell/bridge.hpp"

namespace qm::desktop::shell {

Session::Session(api::ApiClient c, wire::Uuid id) : client(std::move(c)), user_id(id) {}

Session::Session(api::ApiClient c, gateway::GatewayHandle g, std::shared_ptr<ConfigHolder> holder,
                 runtime::TaskHandle config_t, runtime::TaskHandle idle_t, wire::Uuid id)
    : idle_task(std::move(idle_t)),
      config_task(std::move(config_t)),
      config(std::move(holder)),
      gateway(std::move(g)),
      client(std::move(c)),
      user_id(id) {}

Session::~Session() {
  // Off the runtime the tasks have unwound when this returns, so none is left parked on its
  // wake signal when the runtime stops.
  config_task.abort_and_wait(std::chrono::seconds(5));
  idle_task.abort_and_wait(std::chrono::seconds(5));
  // (The hub stops its shares and transfers here.) The members follow, client first.
}

runtime::Task<> client_config_task(runtime::Runtime& rt, api::ApiClient client, std::shared_ptr<ConfigHolder> holder,
                                   std::shared_ptr<runtime::WakeSignal> refresh, ConfigTiming timing) {
  for (;;) {
    auto fetch = [&client] { return client.client_config(); };
    auto fetched = co_await rt.blocking(fetch);
    if (fetched) {
      // (The hub takes the ICE servers and relay settings here.)
      {
        std::lock_guard lock(holder->mutex);
        holder->config = std::move(*fetched);
      }
      co_await refresh->wait_for(timing.refresh);
    } else {
      runtime::log(runtime::LogLevel::Debug, "qm_desktop_lib::session", "client config fetch failed; retrying",
                   {{"error", fetched.error().display()}});
      co_await refresh->wait_for(timing.retry);
    }
  }
}

Session start_signed_in_session(runtime::Runtime& rt, const Sinks& sinks, const SessionSettings& settings,
                                api::ApiClient client, wire::Uuid user_id) {
  // (The file-sharing engine makes the user's hub here, gives it the relay, and restores the
  // shares of the last run.)
  auto config_refresh = std::make_shared<runtime::WakeSignal>();
  auto idle_refresh = std::make_shared<runtime::WakeSignal>();
  auto bridge = std::make_shared<BridgeContext>(BridgeContext{sinks, settings.store, config_refresh, idle_refresh});
  gateway::EventSink sink = [bridge](gateway::GatewayEvent item) { forward_gateway_event(*bridge, item); };
  gateway::Settings gateway_settings = settings.gateway;
  gateway_settings.base_folder = settings.base_folder;
  gateway::GatewayHandle gateway = gateway::spawn(rt, client, std::move(sink), std::move(gateway_settings));

  runtime::TaskHandle idle_task;
  if (std::shared_ptr<platform::IdleSource> source = settings.idle_source ? settings.idle_source() : nullptr)
    idle_task = rt.spawn(idle_watcher(sinks, gateway.sender(), idle_refresh, std::move(source), settings.idle));
  // (The hub's signalling starts going out through the gateway here.)

  auto holder = std::make_shared<ConfigHolder>();
  auto config_task = rt.spawn(client_config_task(rt, client, holder, config_refresh, settings.config));
  return Session(std::move(client), std::move(gateway), std::move(holder), std::move(config_task),
                 std::move(idle_task), user_id);
}

}  // namespace qm::desktop::shell
