// The idle watcher: what a reading makes it report, under a reading the test controls.

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <mutex>

#include "shell/idle_watcher.hpp"

namespace qm::desktop::shell {
namespace {

using namespace std::chrono_literals;
using std::chrono::milliseconds;

TEST(IdleTracker, ReportsCrossingsOfTheThresholdOnce) {
  // Turns minutes and seconds into milliseconds: min(9, 59) is 599,000, just under the threshold
  // of 600,000.
  constexpr auto min = [](int m, int s) { return milliseconds((m * 60 + s) * 1000); };
  struct Step {
    std::optional<milliseconds> reading;  // none: the reading failed
    bool forget_first;                    // a wake-up before this reading
    // None means that next() has nothing to report because the state is the same as last time.
    std::optional<bool> reported;
  };
  const Step steps[] = {
      {min(0, 1), false, false},                               // the first reading is always reported
      {min(9, 59), false, {}},                                 // 9:59 is still active
      {min(10, 0), false, true},                               // 10:00 is idle, reported once
      {min(12, 0), false, {}},      {min(12, 2), true, true},  // a wake-up reports the state again
      {std::nullopt, false, false},                            // a failed reading counts as active
      {min(0, 0), false, {}},
  };
  // One tracker runs through all the steps, so each expected value depends on the steps before it.
  IdleTracker tracker(600'000ms);
  int i = 0;
  for (const auto& s : steps) {
    if (s.forget_first) tracker.forget();
    EXPECT_EQ(tracker.next(s.reading), s.reported) << "step " << i++;
  }
}

// The watcher reads this from a runtime thread while the test changes the reading, so both sides
// take the mutex.
class FakeSource final : public platform::IdleSource {
 public:
  std::optional<milliseconds> idle_time() override {
    std::lock_guard lock(mutex);
    ++reads;
    return reading;
  }
  std::mutex mutex;
  std::optional<milliseconds> reading = 1000ms;
  int reads = 0;
};

TEST(IdleWatcher, TellsThePageAndTheServerAndRepeatsAfterAWakeUp) {
  runtime::Runtime rt(2, 1);
  std::mutex mutex;
  std::vector<std::string> page;
  Sinks sinks{[&](std::string_view name, std::string json) {
    std::lock_guard lock(mutex);
    page.push_back(std::string(name) + " " + json);
  }};
  auto [tx, rx] = runtime::make_queue<gateway::ClientOp>();
  auto source = std::make_shared<FakeSource>();
  auto refresh = std::make_shared<runtime::WakeSignal>();
  // Collects at least n queued operations, trying up to 500 times with 5 ms pauses, about 2.5
  // seconds. Each round empties the queue, so an unexpected extra operation makes the result
  // longer and fails the comparison.
  auto ops = [&rx = rx](std::size_t n) {
    std::vector<std::string> out;
    for (int i = 0; i < 500 && out.size() < n; ++i) {
      while (auto op = rx.try_take()) {
        auto bytes = gateway::ClientOp::serialize(*op);
        out.emplace_back(bytes.begin(), bytes.end());
      }
      if (out.size() < n) std::this_thread::sleep_for(5ms);
    }
    return out;
  };
  // The readings are made up, so the ten-minute threshold costs no time; only the 10 ms period is
  // really waited for.
  auto task = rt.spawn(idle_watcher(sinks, tx, refresh, source, {.period = 10ms, .threshold = 600'000ms}));
  EXPECT_EQ(ops(1), std::vector<std::string>{R"({"op":"idle","idle":false})"});
  {
    // The lock is released before ops() waits, otherwise the watcher could not take its next
    // reading.
    std::lock_guard lock(source->mutex);
    source->reading = 600'000ms;
  }
  EXPECT_EQ(ops(1), std::vector<std::string>{R"({"op":"idle","idle":true})"});
  // The reading still says idle, so the repeated report can only come from the wake-up.
  refresh->wake();
  EXPECT_EQ(ops(1), std::vector<std::string>{R"({"op":"idle","idle":true})"}) << "reported again after a wake-up";
  // The watcher must have stopped before the page is compared, and before the locals that the sink
  // refers to go away.
  task.abort_and_wait(2s);
  std::lock_guard lock(mutex);
  EXPECT_EQ(page, (std::vector<std::string>{"gateway://idle false", "gateway://idle true", "gateway://idle true"}));
}

}  // namespace
}  // namespace qm::desktop::shell
