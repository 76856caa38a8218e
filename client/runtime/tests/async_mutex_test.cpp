// The task mutex: one holder at a time, waiters in arrival order, no thread blocked.

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <mutex>
#include <vector>

#include "runtime/async_mutex.hpp"
#include "tests/support/eventually.hpp"

namespace qm::runtime {
namespace {

using namespace std::chrono_literals;

Task<> hold_and_count(AsyncMutex& m, std::atomic<int>& inside, std::atomic<int>& worst, std::atomic<int>& left,
                      std::promise<void>& done) {
  for (int i = 0; i < 50; ++i) {
    auto lock = co_await m.lock();
    int now = ++inside;
    if (now > worst) worst = now;
    co_await sleep_for(std::chrono::microseconds(50));
    --inside;
  }
  if (--left == 0) done.set_value();
}

TEST(AsyncMutex, OneHolderAtATime) {
  Runtime rt(4, 1);
  AsyncMutex m;
  std::atomic<int> inside{0}, worst{0}, left{8};
  std::promise<void> done;
  for (int t = 0; t < 8; ++t) rt.spawn_detached(hold_and_count(m, inside, worst, left, done));
  ASSERT_EQ(done.get_future().wait_for(20s), std::future_status::ready);
  EXPECT_EQ(worst.load(), 1);
}

// Each task signals only after it let go of everything the test owns: once the test's
// future is ready, the mutex and the guard may be gone.
Task<> take_in_turn(AsyncMutex& m, int n, std::mutex& guard, std::vector<int>& order, std::promise<void>& done) {
  bool last = false;
  {
    auto lock = co_await m.lock();
    std::lock_guard g(guard);
    order.push_back(n);
    last = order.size() == 4;
  }
  if (last) done.set_value();
}

Task<> hold_then_release(AsyncMutex& m, std::promise<void>& holding, std::future<void> release) {
  auto lock = co_await m.lock();
  holding.set_value();
  // Waiting here on a plain future would block a worker: poll instead.
  while (release.wait_for(0s) != std::future_status::ready) co_await sleep_for(1ms);
}

TEST(AsyncMutex, WaitersAreServedInArrivalOrderWithoutBlockingAThread) {
  Runtime rt(1, 1);  // one worker: a waiter that blocked it would stall everything
  AsyncMutex m;
  std::promise<void> holding, release, done;
  rt.spawn_detached(hold_then_release(m, holding, release.get_future()));
  ASSERT_EQ(holding.get_future().wait_for(5s), std::future_status::ready);
  std::mutex guard;
  std::vector<int> order;
  for (int n = 0; n < 4; ++n) {
    rt.spawn_detached(take_in_turn(m, n, guard, order, done));
    ASSERT_TRUE(qm::testing::eventually([&] { return m.waiting() == static_cast<std::size_t>(n) + 1; }));
  }
  release.set_value();
  ASSERT_EQ(done.get_future().wait_for(5s), std::future_status::ready);
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3}));
}

Task<> wait_for_lock(AsyncMutex& m, std::atomic<bool>& took, std::promise<void>& gave_up) {
  try {
    auto lock = co_await m.lock();
    took = true;
  } catch (const boost::system::system_error&) {
    gave_up.set_value();
  }
}

Task<> take_and_report(AsyncMutex& m, std::promise<void>& got) {
  auto lock = co_await m.lock();
  lock.release();
  got.set_value();
}

TEST(AsyncMutex, AnAbortedWaiterStopsWaitingAndNeverTakesTheLock) {
  Runtime rt(2, 1);
  AsyncMutex m;
  std::promise<void> holding, release, gave_up, next_got;
  rt.spawn_detached(hold_then_release(m, holding, release.get_future()));
  ASSERT_EQ(holding.get_future().wait_for(5s), std::future_status::ready);

  std::atomic<bool> took{false};
  TaskHandle waiter = rt.spawn(wait_for_lock(m, took, gave_up));
  ASSERT_TRUE(qm::testing::eventually([&] { return m.waiting() == 1; }));  // parked behind the holder
  waiter.abort();
  // It gives up while the mutex is still held: the abort alone ends the wait.
  ASSERT_EQ(gave_up.get_future().wait_for(5s), std::future_status::ready);

  // Released, the mutex goes to the next live waiter, not to the aborted one.
  release.set_value();
  rt.spawn_detached(take_and_report(m, next_got));
  ASSERT_EQ(next_got.get_future().wait_for(5s), std::future_status::ready);
  EXPECT_FALSE(took.load());
}

}  // namespace
}  // namespace qm::runtime
