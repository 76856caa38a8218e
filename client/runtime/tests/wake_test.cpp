// The wake-up signal's one stored permit.

#include <gtest/gtest.h>

#include <future>

#include "runtime/wake.hpp"

namespace qm::runtime {
namespace {

using namespace std::chrono_literals;

// Runs `wait_for(limit)` on the runtime and returns whether a permit ended it.
bool waited(Runtime& rt, WakeSignal& signal, std::chrono::milliseconds limit) {
  std::promise<bool> result;
  auto body = [](WakeSignal& s, std::chrono::milliseconds l, std::promise<bool>& p) -> Task<> {
    p.set_value(co_await s.wait_for(l));
  };
  auto h = rt.spawn(body(signal, limit, result));
  return result.get_future().get();
}

TEST(WakeSignal, KeepsOnePermitForTheNextWait) {
  Runtime rt(2, 1);
  WakeSignal signal;
  EXPECT_FALSE(waited(rt, signal, 20ms)) << "no permit: the time limit ends the wait";
  signal.wake();
  signal.wake();
  signal.wake();
  // The limit is far beyond the test's life: only the stored permit can end this wait.
  EXPECT_TRUE(waited(rt, signal, 1h));
  EXPECT_FALSE(waited(rt, signal, 20ms)) << "three wake-ups counted as one";
}

TEST(WakeSignal, WakesATaskThatIsWaiting) {
  Runtime rt(2, 1);
  WakeSignal signal;
  std::promise<bool> result;
  auto body = [](WakeSignal& s, std::promise<bool>& p) -> Task<> { p.set_value(co_await s.wait_for(1h)); };
  auto h = rt.spawn(body(signal, result));
  auto fut = result.get_future();
  EXPECT_EQ(fut.wait_for(30ms), std::future_status::timeout);
  signal.wake();
  ASSERT_EQ(fut.wait_for(10s), std::future_status::ready);
  EXPECT_TRUE(fut.get());
  EXPECT_FALSE(waited(rt, signal, 20ms)) << "the permit was taken by the woken wait";
}

}  // namespace
}  // namespace qm::runtime
