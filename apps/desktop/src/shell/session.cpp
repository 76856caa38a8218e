#include "shell/session.hpp"

#include "api/address.hpp"
#include "files/paste.hpp"
#include "p2p/offers.hpp"
#include "runtime/log.hpp"
#include "shell/app_state.hpp"
#include "shell/bridge.hpp"
#include "webrtc/factory.hpp"

namespace qm::desktop::shell {

Session::Session(api::ApiClient c, wire::Uuid id) : client(std::move(c)), user_id(id) {}

Session::Session(api::ApiClient c, gateway::GatewayHandle g, std::shared_ptr<p2p::P2pHub> h,
                 std::shared_ptr<ConfigHolder> holder, runtime::TaskHandle config_t, runtime::TaskHandle idle_t,
                 wire::Uuid id)
    : idle_task(std::move(idle_t)),
      config_task(std::move(config_t)),
      config(std::move(holder)),
      hub(std::move(h)),
      gateway(std::move(g)),
      client(std::move(c)),
      user_id(id) {}

Session::~Session() {
  client.close();  // a request that hangs ends now, not at its time-out
  // Off the runtime the tasks have unwound when this returns, so none is left parked on its
  // wake signal when the runtime stops.
  config_task.abort_and_wait(kTaskEndLimit);
  idle_task.abort_and_wait(kTaskEndLimit);
  if (hub) hub->stop_all(kTaskEndLimit);  // transfers wind down on the runtime, which outlives them
  // The members follow, client first.
}

runtime::Task<> client_config_task(runtime::Runtime& rt, api::ApiClient client, std::shared_ptr<p2p::P2pHub> hub,
                                   std::shared_ptr<ConfigHolder> holder, std::shared_ptr<runtime::WakeSignal> refresh,
                                   ConfigTiming timing) {
  for (;;) {
    // A fetch that hangs does not hold up an abort: it owns its copy of the client.
    auto fetch = [client] { return client.client_config(); };
    auto fetched = co_await rt.blocking_until_abort(fetch);
    if (fetched) {
      if (hub) hub->set_config(*fetched);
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

namespace {

// Lets the hub, made before the gateway, send its signalling once the gateway is up; until
// then what it sends is dropped.
struct SignalSlot {
  std::mutex mutex;
  std::optional<gateway::OpSender> sender;

  void send(p2p::OutgoingSignal s) {
    std::lock_guard lock(mutex);
    if (sender) sender->send(gateway::ClientOp{gateway::ClientOp::Signal{s.to, s.transfer_id, std::move(s.signal)}});
  }
};

// Asks the server to forget the offers whose file is gone, one after the other; the answers
// do not matter. It belongs to no session.
runtime::Task<> withdraw_gone_offers(runtime::Runtime& rt, api::ApiClient client, std::vector<wire::Uuid> gone) {
  for (const auto& id : gone) {
    auto call = [&client, &id] { return client.p2p_offer_call(id); };
    (void)co_await rt.blocking(call);
  }
}

std::shared_ptr<p2p::P2pHub> start_hub(runtime::Runtime& rt, AppState& state, const api::ApiClient& client,
                                       std::shared_ptr<SignalSlot> slot) {
  p2p::SignalSender signals = [slot](p2p::OutgoingSignal s) { slot->send(std::move(s)); };
  // The transfer table records each event and forwards it to the page.
  p2p::EventSink events = [&files = state.files(), &sinks = state.sinks()](p2p::TransferEvent e) {
    files.transfers.apply_event(sinks, e);
  };
  p2p::HubSetup setup;
  setup.runtime = &rt;
  setup.peers = webrtc::make_peer_factory(rt);
  setup.base_folder = state.session_settings().base_folder;
  auto hub = p2p::P2pHub::create(std::move(signals), std::move(events), std::move(setup));
  hub->set_server(api::RelayEndpoint{api::p2p_relay_url(client.base(), "").url, client.authorization_text()});
  return hub;
}

runtime::Task<std::optional<sharing::OwnerSession>> owner_session(AppState& state) {
  auto slot = co_await state.lock_session();
  if (!*slot || !(*slot)->hub || !(*slot)->gateway) co_return std::nullopt;
  const Session& s = **slot;
  co_return sharing::OwnerSession{s.client, s.gateway->sender(), s.hub, s.user_id};
}

}  // namespace

sharing::CloudOwner cloud_owner(runtime::Runtime& rt, AppState& state) {
  const auto& folder = state.store().folder();
  return sharing::CloudOwner{
      &rt, &state.cloud(), &state.files(), &state.sinks(), folder ? std::optional(*folder) : std::nullopt, [&state] {
        return owner_session(state);
      }};
}

Session start_signed_in_session(runtime::Runtime& rt, AppState& state, api::ApiClient client, wire::Uuid user_id) {
  const Sinks& sinks = state.sinks();
  const SessionSettings& settings = state.session_settings();
  auto slot = std::make_shared<SignalSlot>();
  auto hub = start_hub(rt, state, client, slot);
  if (const auto& data = settings.store.folder()) {
    auto cache = state.files().cache_folder();
    auto pastes = cache ? std::optional(files::paste_folder(*cache, user_id)) : std::nullopt;
    auto restored = sharing::restore_shares(*data, user_id, *hub, pastes);
    if (restored && !restored->gone.empty())
      rt.spawn_detached(withdraw_gone_offers(rt, client, std::move(restored->gone)));
  }

  auto config_refresh = std::make_shared<runtime::WakeSignal>();
  auto idle_refresh = std::make_shared<runtime::WakeSignal>();
  auto bridge = std::make_shared<BridgeContext>(BridgeContext{sinks, settings.store, config_refresh, idle_refresh});
  // Peer signalling goes to the fallback through the server's storage, then to the sharing
  // hub; everything else to the bridge.
  gateway::EventSink sink = [bridge, hub, cloud = cloud_owner(rt, state)](gateway::GatewayEvent item) {
    if (const auto* event = std::get_if<model::ServerEvent>(&item.value))
      if (const auto* s = std::get_if<model::ServerEvent::Signal>(&event->value)) {
        if (!sharing::on_cloud_signal(cloud, s->from, s->transfer_id, s->signal))
          hub->handle_signal(s->from, s->transfer_id, s->signal);
        return;
      }
    forward_gateway_event(*bridge, item);
  };
  gateway::Settings gateway_settings = settings.gateway;
  gateway_settings.base_folder = settings.base_folder;
  gateway::GatewayHandle gateway = gateway::spawn(rt, client, std::move(sink), std::move(gateway_settings));

  runtime::TaskHandle idle_task;
  if (std::shared_ptr<platform::IdleSource> source = settings.idle_source ? settings.idle_source() : nullptr)
    idle_task = rt.spawn(idle_watcher(sinks, gateway.sender(), idle_refresh, std::move(source), settings.idle));
  {
    std::lock_guard lock(slot->mutex);
    slot->sender = gateway.sender();
  }

  auto holder = std::make_shared<ConfigHolder>();
  auto config_task = rt.spawn(client_config_task(rt, client, hub, holder, config_refresh, settings.config));
  return Session(std::move(client), std::move(gateway), std::move(hub), std::move(holder), std::move(config_task),
                 std::move(idle_task), user_id);
}

}  // namespace qm::desktop::shell
