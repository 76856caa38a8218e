// Wake-ups and the unbounded queue: what a waiting task sees, cancellation, closing.

#include <gtest/gtest.h>

#include <atomic>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <future>
#include <thread>
#include <vector>

#include "runtime/notify.hpp"
#include "runtime/queue.hpp"
#include "tests/support/eventually.hpp"

namespace qm::runtime {
namespace {

using namespace std::chrono_literals;
using namespace boost::asio::experimental::awaitable_operators;

TEST(Notify, WakesOnlyCurrentWaitersAndAFiringIsNotRemembered) {
  Runtime rt(2, 1);
  Notify notify;
  notify.fire();  // nobody waits: forgotten
  std::promise<int> woken;
  auto waiter = [](Notify& n, std::promise<int>& p) -> Task<> {
    // The timer wins unless the firing reaches this wait.
    auto r = co_await (n.wait() || sleep_for(30s));
    p.set_value(static_cast<int>(r.index()));
  };
  auto h = rt.spawn(waiter(notify, woken));
  auto fut = woken.get_future();
  // Fire until the waiter has parked and is woken; each firing before that is forgotten.
  while (fut.wait_for(1ms) != std::future_status::ready) notify.fire();
  EXPECT_EQ(fut.get(), 0);
}

// A wake-up is a reason to look again, not an answer: the wait goes on while its condition is
// false, and ends once a change to it is followed by a wake-up.
TEST(Waiters, AWakeUpWhileTheConditionIsFalseKeepsWaiting) {
  Runtime rt(2, 1);
  Waiters waiters;
  bool open = false;  // guarded by waiters.mutex()
  std::atomic<int> checks{0};
  std::promise<void> ended;
  auto waiter = [](Waiters& w, bool& open, std::atomic<int>& checks, std::promise<void>& p) -> Task<> {
    co_await w.wait([&] {
      ++checks;
      return open;
    });
    p.set_value();
  };
  auto h = rt.spawn(waiter(waiters, open, checks, ended));
  auto fut = ended.get_future();
  // Waits until the condition has been asked `n` times or the wait has ended.
  auto until_checked = [&](int n) {
    qm::testing::eventually([&] { return checks.load() >= n || fut.wait_for(0s) == std::future_status::ready; });
  };
  until_checked(1);
  for (int n = 2; n <= 4; ++n) {
    waiters.wake_all();
    until_checked(n);
    ASSERT_EQ(checks.load(), n) << "each wake-up asks the condition again";
  }
  EXPECT_EQ(fut.wait_for(20ms), std::future_status::timeout) << "the condition never held";
  {
    std::lock_guard lock(waiters.mutex());
    open = true;
  }
  waiters.wake_all();
  EXPECT_EQ(fut.wait_for(10s), std::future_status::ready);
}

// An aborted wait leaves the list from wherever it stands; the waits before and after it
// are still woken.
TEST(Notify, AnAbortedWaitInTheMiddleLeavesTheOthersWaiting) {
  Runtime rt(2, 1);
  Notify notify;
  std::atomic<int> woken{0};
  auto waiter = [](Notify& n, std::atomic<int>& woken) -> Task<> {
    co_await n.wait();
    ++woken;
  };
  std::vector<TaskHandle> handles;
  for (int i = 0; i < 3; ++i) {
    handles.push_back(rt.spawn(waiter(notify, woken)));
    ASSERT_TRUE(qm::testing::eventually([&] { return notify.waiting() == static_cast<std::size_t>(i) + 1; }));
  }
  handles[1].abort();
  ASSERT_TRUE(qm::testing::eventually([&] { return notify.waiting() == 2; })) << "the aborted wait left";
  notify.fire();
  EXPECT_TRUE(qm::testing::eventually([&] { return woken.load() >= 2; }));
  EXPECT_EQ(woken.load(), 2);
}

TEST(Queue, KeepsOrderAcrossThreadsAndLosesNothingToACancelledWait) {
  Runtime rt(2, 1);
  auto [tx, rx] = make_queue<int>();
  std::promise<std::vector<int>> got;
  auto consumer = [](QueueReceiver<int> rx, std::promise<std::vector<int>>& p) -> Task<> {
    std::vector<int> out;
    for (;;) {
      // A racing timer cancels the wait over and over; a value is taken only after the race.
      asio::steady_timer t(co_await asio::this_coro::executor, 1ms);
      co_await (rx.wait_ready() || t.async_wait(asio::use_awaitable));
      bool closed = false;
      while (auto v = rx.try_take(&closed)) out.push_back(*v);
      if (closed) break;
    }
    p.set_value(std::move(out));
  };
  auto h = rt.spawn(consumer(std::move(rx), got));
  std::thread a([tx] {
    for (int i = 0; i < 500; ++i) tx.send(i);
  });
  std::thread b([tx] {
    for (int i = 1000; i < 1500; ++i) tx.send(i);
  });
  a.join();
  b.join();
  { auto drop = std::move(tx); }
  auto fut = got.get_future();
  ASSERT_EQ(fut.wait_for(20s), std::future_status::ready);
  auto values = fut.get();
  ASSERT_EQ(values.size(), 1000u);
  std::vector<int> first, second;
  for (int v : values) (v < 1000 ? first : second).push_back(v);
  EXPECT_TRUE(std::is_sorted(first.begin(), first.end()));
  EXPECT_TRUE(std::is_sorted(second.begin(), second.end()));
  EXPECT_EQ(first.size(), 500u);
}

TEST(Queue, SendingAfterTheReceiverIsGoneDropsTheValue) {
  auto [tx, rx] = make_queue<std::string>();
  EXPECT_TRUE(tx.open());
  { auto gone = std::move(rx); }
  EXPECT_FALSE(tx.open());
  tx.send("dropped");  // no error, no effect
}

}  // namespace
}  // namespace qm::runtime
