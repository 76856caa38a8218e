#include "gateway/handle.hpp"

#include <mutex>

#include "api/address.hpp"
#include "gateway/loop.hpp"

namespace qm::gateway {

// Lets events through to the sink until the handle closes it. Closing waits for a delivery
// in progress; the recursive lock lets a sink drop the handle from inside a delivery.
struct GatewayHandle::Gate {
  explicit Gate(EventSink s) : sink(std::move(s)) {}
  std::recursive_mutex mutex;
  bool open = true;
  EventSink sink;

  void deliver(GatewayEvent event) {
    std::lock_guard lock(mutex);
    if (open) sink(std::move(event));
  }
  void close() {
    std::lock_guard lock(mutex);
    open = false;
  }
};

std::string gateway_address(const api::Url& base) { return api::gateway_url(base) + std::string(kGatewayQuery); }

GatewayTarget gateway_target(const api::Url& base, std::string_view token) {
  return GatewayTarget{gateway_address(base), api::authorization_text(token),
                       std::vector<std::uint8_t>(token.begin(), token.end())};
}

GatewayTarget gateway_target(const api::ApiClient& client) {
  // The authorisation value is "Bearer ", then the token: the token's bytes key the frames.
  std::string authorization = client.authorization_text();
  std::string_view token = authorization;
  token.remove_prefix(std::min(token.size(), api::kAuthorizationScheme.size() + 1));
  GatewayTarget target{gateway_address(client.base()), {}, std::vector<std::uint8_t>(token.begin(), token.end())};
  target.authorization = std::move(authorization);
  return target;
}

bool GatewayHandle::stop() {
  if (!gate_) return true;  // moved from
  // Nothing reaches the sink from here on, even while the task is still unwinding.
  gate_->close();
  // Off the runtime, the connection is closed before the handle is gone; on a runtime thread (a
  // command's task ending the session) the task ends on its own, shortly after.
  return task_.abort_and_wait(std::chrono::seconds(5));
}

GatewayHandle spawn(runtime::Runtime& rt, GatewayTarget target, EventSink sink, Settings settings) {
  auto [tx, rx] = runtime::make_queue<ClientOp>();
  auto reconnect = std::make_shared<runtime::Notify>();
  auto gate = std::make_shared<GatewayHandle::Gate>(std::move(sink));
  LoopInputs in{std::move(target.address),
                std::move(target.authorization),
                std::move(target.key),
                [gate](GatewayEvent e) { gate->deliver(std::move(e)); },
                reconnect,
                std::move(rx),
                std::move(settings)};
  runtime::TaskHandle task = rt.spawn(run_connection_loop(std::move(in)));
  return GatewayHandle(std::move(tx), std::move(reconnect), std::move(gate), std::move(task));
}

}  // namespace qm::gateway
