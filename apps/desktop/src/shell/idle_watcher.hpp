#pragma once
// The idle watcher of a signed-in session: every period it reads how long the user has not
// touched keyboard or mouse and, when that crosses the threshold either way, tells the page
// ("gateway://idle" true or false) and the server (the gateway's idle operation). A wake-up
// (the bridge gives one on every "ready") makes it report the current state again.

#include <chrono>
#include <memory>
#include <optional>

#include "base/sinks.hpp"
#include "gateway/handle.hpp"
#include "platform/idle.hpp"
#include "runtime/runtime.hpp"
#include "runtime/wake.hpp"

namespace qm::desktop::shell {

struct IdleTiming {
  std::chrono::milliseconds period{2'000};
  std::chrono::milliseconds threshold = platform::kAwayAfter;
};

// What has been reported so far, and what a new reading changes.
class IdleTracker {
 public:
  explicit IdleTracker(std::chrono::milliseconds threshold) : threshold_(threshold) {}
  // Forgets what was reported, so the next reading is reported whatever it says.
  void forget() { last_.reset(); }
  // The state to report for `reading` (a failed reading counts as active), or none when it
  // is what was reported last.
  std::optional<bool> next(std::optional<std::chrono::milliseconds> reading);

 private:
  std::chrono::milliseconds threshold_;
  std::optional<bool> last_;  // true: idle
};

// Runs until aborted; reports the state once at once, then each change.
runtime::Task<> idle_watcher(Sinks sinks, gateway::OpSender ops, std::shared_ptr<runtime::WakeSignal> refresh,
                             std::shared_ptr<platform::IdleSource> source, IdleTiming timing);

}  // namespace qm::desktop::shell
