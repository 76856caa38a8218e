#include "shell/idle_watcher.hpp"

namespace qm::desktop::shell {

std::optional<bool> IdleTracker::next(std::optional<std::chrono::milliseconds> reading) {
  bool idle = reading && *reading >= threshold_;
  if (last_ == idle) return std::nullopt;
  last_ = idle;
  return idle;
}

runtime::Task<> idle_watcher(Sinks sinks, gateway::OpSender ops, std::shared_ptr<runtime::WakeSignal> refresh,
                             std::shared_ptr<platform::IdleSource> source, IdleTiming timing) {
  IdleTracker tracker(timing.threshold);
  for (bool first = true;; first = false) {
    if (!first && co_await refresh->wait_for(timing.period)) tracker.forget();
    if (auto idle = tracker.next(source->idle_time())) {
      sinks.emit("gateway://idle", *idle ? "true" : "false");
      ops.send(gateway::ClientOp{gateway::ClientOp::Idle{*idle}});
    }
  }
}

}  // namespace qm::desktop::shell
