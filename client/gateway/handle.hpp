#pragma once
// The face of the gateway client: `spawn` starts the gateway task for a signed-in session and
// returns the handle through which the rest of the system queues operations and asks for an
// immediate reconnect. Dropping the handle stops the task; no event reaches the sink after
// the handle is gone.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "api/api_client.hpp"
#include "api/url.hpp"
#include "gateway/client_op.hpp"
#include "gateway/events.hpp"
#include "gateway/settings.hpp"
#include "runtime/notify.hpp"
#include "runtime/queue.hpp"
#include "runtime/runtime.hpp"

namespace qm::gateway {

// The query that announces the frame forms the client reads.
inline constexpr std::string_view kGatewayQuery = "?roster=gzip-v1&presence=batch-v1&devices=v1&idle=v1";

// The base address under "wss", then "/api/v1/gateway" and the fixed query.
std::string gateway_address(const api::Url& base);

// What the task is started with.
struct GatewayTarget {
  std::string address;
  std::string authorization;
  std::vector<std::uint8_t> key;
};
GatewayTarget gateway_target(const api::Url& base, std::string_view token);
// The signed-in client's gateway address, authorisation value and token bytes.
GatewayTarget gateway_target(const api::ApiClient& client);

using OpSender = runtime::QueueSender<ClientOp>;

class GatewayHandle {
 public:
  GatewayHandle(GatewayHandle&&) noexcept = default;
  GatewayHandle& operator=(GatewayHandle&&) = delete;
  GatewayHandle(const GatewayHandle&) = delete;
  GatewayHandle& operator=(const GatewayHandle&) = delete;
  // Aborts the task, waits for an event being delivered at that moment, then releases the
  // members; the queue closes when the last sender is gone. Off the runtime (the main
  // thread, a test) it also waits, for a few seconds at most, until the task has unwound and
  // closed its connection; on one of the runtime's own threads it never waits for the task.
  ~GatewayHandle() { stop(); }

  // What the destructor does, ahead of it: answers whether the task has ended (off the
  // runtime, false only when it did not unwind within the few seconds).
  bool stop();

  // Queues the operation and returns at once; it is dropped when the task has ended.
  void send_op(ClientOp op) const { ops_.send(std::move(op)); }
  // Wakes the task while it connects or backs off; no effect (and not remembered) otherwise.
  void reconnect_now() const { reconnect_->fire(); }
  // Another sending end of the queue, for a task that sends on its own.
  OpSender sender() const { return ops_; }
  bool finished() const { return task_.finished(); }

  struct Gate;

 private:
  friend GatewayHandle spawn(runtime::Runtime&, GatewayTarget, EventSink, Settings);
  GatewayHandle(OpSender ops, std::shared_ptr<runtime::Notify> reconnect, std::shared_ptr<Gate> gate,
                runtime::TaskHandle task)
      : ops_(std::move(ops)), reconnect_(std::move(reconnect)), gate_(std::move(gate)), task_(std::move(task)) {}

  OpSender ops_;
  std::shared_ptr<runtime::Notify> reconnect_;
  std::shared_ptr<Gate> gate_;
  runtime::TaskHandle task_;
};

// Starts the gateway task on the runtime; the first status reaches the sink from the task.
GatewayHandle spawn(runtime::Runtime& rt, GatewayTarget target, EventSink sink, Settings settings = {});
// The same for a signed-in API client.
inline GatewayHandle spawn(runtime::Runtime& rt, const api::ApiClient& client, EventSink sink, Settings settings = {}) {
  return spawn(rt, gateway_target(client), std::move(sink), std::move(settings));
}

}  // namespace qm::gateway
