// Tasks, abort on drop, and the blocking pool.

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <future>
#include <memory>
#include <stdexcept>
#include <thread>

#include "runtime/runtime.hpp"
#include "tests/support/eventually.hpp"

namespace qm::runtime {
namespace {

using namespace std::chrono_literals;

TEST(Runtime, DroppingTheHandleAbortsTheTask) {
  Runtime rt;
  std::promise<std::string> outcome;
  auto task = [&]() -> Task<> {
    try {
      co_await sleep_for(60s);
      outcome.set_value("slept");
    } catch (const boost::system::system_error& e) {
      outcome.set_value(e.code() == asio::error::operation_aborted ? "aborted" : e.what());
    }
  };
  auto fut = outcome.get_future();
  {
    TaskHandle h = rt.spawn(task());
    std::this_thread::sleep_for(20ms);
    EXPECT_FALSE(h.finished());
  }
  ASSERT_EQ(fut.wait_for(5s), std::future_status::ready);
  EXPECT_EQ(fut.get(), "aborted");
}

// Off the runtime, the wait returns once the task has unwound; on the runtime's only worker it
// must not wait, or the task could never unwind.
TEST(Runtime, AbortAndWaitWaitsOffTheRuntimeAndOnlyAbortsOnIt) {
  Runtime rt(1, 1);
  std::atomic<bool> unwound{false};
  auto parked = [](std::atomic<bool>& flag) -> Task<> {
    struct Mark {
      std::atomic<bool>& f;
      ~Mark() { f = true; }
    } mark{flag};
    co_await sleep_for(1h);
  };
  TaskHandle off = rt.spawn(parked(unwound));
  std::this_thread::sleep_for(10ms);
  off.abort_and_wait(5s);
  EXPECT_TRUE(unwound.load());

  std::atomic<bool> second{false};
  auto on = std::make_shared<TaskHandle>(rt.spawn(parked(second)));
  std::promise<void> returned;
  auto dropper = [](std::shared_ptr<TaskHandle> h, std::promise<void>& done) -> Task<> {
    h->abort_and_wait(1h);
    done.set_value();
    co_return;
  };
  rt.spawn_detached(dropper(std::move(on), returned));
  ASSERT_EQ(returned.get_future().wait_for(5s), std::future_status::ready);
  EXPECT_TRUE(qm::testing::eventually([&] { return second.load(); }));
}

// The wait answers whether the task ended: a task that ignores its abort (it holds the blocking
// pool) is reported as not ended when the limit runs out.
TEST(Runtime, AbortAndWaitReportsWhetherTheTaskEnded) {
  Runtime rt(2, 1);
  auto parked = []() -> Task<> { co_await sleep_for(1h); };
  TaskHandle sleeping = rt.spawn(parked());
  EXPECT_TRUE(sleeping.abort_and_wait(5s));
  EXPECT_TRUE(TaskHandle().abort_and_wait(5s)) << "an empty handle has nothing left to end";

  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  // The work is a named local: the task is dropped while it waits when the runtime ends, and
  // GCC 12 would destroy a lambda written inside the co_await twice.
  auto held = [](Runtime& rt, std::shared_future<void> until) -> Task<> {
    auto wait = [until] { until.wait(); };
    co_await rt.blocking(wait);
  };
  TaskHandle holding = rt.spawn(held(rt, released));
  EXPECT_FALSE(holding.abort_and_wait(50ms));
  release.set_value();
}

// Blocking work that may outlast its task: an abort ends the wait at once, the work runs on to
// its end on the pool, and its result goes nowhere.
TEST(Runtime, BlockingUntilAbortLetsAnAbortEndTheWait) {
  Runtime rt(2, 1);
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  auto finished = std::make_shared<std::atomic<bool>>(false);
  std::promise<std::string> outcome;
  auto task = [](Runtime& rt, std::shared_future<void> until, std::shared_ptr<std::atomic<bool>> done,
                 std::promise<std::string>& out) -> Task<> {
    auto work = [until, done] {
      until.wait();
      *done = true;
      return 7;
    };
    try {
      int v = co_await rt.blocking_until_abort(work);
      out.set_value("returned " + std::to_string(v));
    } catch (const boost::system::system_error& e) {
      out.set_value(e.code() == asio::error::operation_aborted ? "aborted" : e.what());
      throw;
    }
  };
  TaskHandle h = rt.spawn(task(rt, released, finished, outcome));
  EXPECT_TRUE(h.abort_and_wait(5s)) << "the abort waited for the blocking work";
  EXPECT_EQ(outcome.get_future().get(), "aborted");
  EXPECT_FALSE(finished->load());
  release.set_value();
  EXPECT_TRUE(qm::testing::eventually([&] { return finished->load(); }))
      << "the work was dropped instead of running to its end";

  // Without an abort it answers like blocking, a value or an exception.
  std::promise<std::string> answered;
  auto plain = [](Runtime& rt, std::promise<std::string>& out) -> Task<> {
    int v = co_await rt.blocking_until_abort([] { return 42; });
    try {
      co_await rt.blocking_until_abort([]() -> int { throw std::runtime_error("disk gone"); });
    } catch (const std::runtime_error& e) {
      out.set_value(std::to_string(v) + " " + e.what());
    }
  };
  rt.spawn_detached(plain(rt, answered));
  auto fut = answered.get_future();
  ASSERT_EQ(fut.wait_for(5s), std::future_status::ready);
  EXPECT_EQ(fut.get(), "42 disk gone");
}

TEST(Runtime, HandleReportsAFinishedTask) {
  Runtime rt;
  std::promise<void> ran;
  auto body = [](std::promise<void>& p) -> Task<> {
    p.set_value();
    co_return;
  };
  TaskHandle h = rt.spawn(body(ran));
  ASSERT_EQ(ran.get_future().wait_for(5s), std::future_status::ready);
  EXPECT_TRUE(qm::testing::eventually([&] { return h.finished(); }));
}

TEST(Runtime, BlockingWorkRunsOffTheWorkersAndReturnsItsResult) {
  Runtime rt(2, 2);
  std::promise<std::pair<int, bool>> result;
  auto body = [](Runtime& rt, std::promise<std::pair<int, bool>>& result) -> Task<> {
    auto caller = std::this_thread::get_id();
    std::thread::id worker;
    int v = co_await rt.blocking([&] {
      worker = std::this_thread::get_id();
      return 42;
    });
    result.set_value({v, worker != caller});
  };
  rt.spawn_detached(body(rt, result));
  auto fut = result.get_future();
  ASSERT_EQ(fut.wait_for(5s), std::future_status::ready);
  auto [value, elsewhere] = fut.get();
  EXPECT_EQ(value, 42);
  EXPECT_TRUE(elsewhere);
}

TEST(Runtime, BlockingWorkPassesExceptionsBack) {
  Runtime rt;
  std::promise<std::string> result;
  auto body = [](Runtime& rt, std::promise<std::string>& result) -> Task<> {
    try {
      co_await rt.blocking([]() -> int { throw std::runtime_error("disk gone"); });
      result.set_value("no exception");
    } catch (const std::runtime_error& e) {
      result.set_value(e.what());
    }
  };
  rt.spawn_detached(body(rt, result));
  auto fut = result.get_future();
  ASSERT_EQ(fut.wait_for(5s), std::future_status::ready);
  EXPECT_EQ(fut.get(), "disk gone");
}

// More lasting jobs than the blocking pool has threads, each waiting until all have started,
// and short blocking work meanwhile: none waits behind another.
TEST(Runtime, LastingWorkRunsAllAtOnceAndBesideTheBlockingPool) {
  constexpr int kJobs = 6;
  Runtime rt(2, 1);
  std::mutex mutex;
  std::condition_variable changed;
  int started = 0;
  bool release = false;
  std::promise<void> all_done;
  std::atomic<int> done{0};
  auto job = [&]() -> Task<> {
    co_await rt.lasting([&] {
      std::unique_lock lock(mutex);
      ++started;
      changed.notify_all();
      changed.wait(lock, [&] { return release; });
    });
    if (++done == kJobs) all_done.set_value();
  };
  for (int i = 0; i < kJobs; ++i) rt.spawn_detached(job());
  {
    std::unique_lock lock(mutex);
    EXPECT_TRUE(changed.wait_for(lock, 10s, [&] { return started == kJobs; })) << started << " started";
  }
  std::promise<int> shortly;
  auto quick = [](Runtime& rt, std::promise<int>& out) -> Task<> {
    out.set_value(co_await rt.blocking([] { return 7; }));
  };
  rt.spawn_detached(quick(rt, shortly));
  auto answer = shortly.get_future();
  EXPECT_EQ(answer.wait_for(10s), std::future_status::ready);
  {
    std::lock_guard lock(mutex);
    release = true;
  }
  changed.notify_all();
  EXPECT_EQ(all_done.get_future().wait_for(10s), std::future_status::ready);
  EXPECT_EQ(answer.get(), 7);
}

TEST(Runtime, ManyDetachedTasksAllFinish) {
  Runtime rt;
  std::atomic<int> done{0};
  std::promise<void> all;
  constexpr int kTasks = 200;
  auto body = [](std::atomic<int>& done, std::promise<void>& all) -> Task<> {
    co_await sleep_for(1ms);
    if (++done == kTasks) all.set_value();
  };
  for (int i = 0; i < kTasks; ++i) rt.spawn_detached(body(done, all));
  ASSERT_EQ(all.get_future().wait_for(10s), std::future_status::ready);
  EXPECT_EQ(done.load(), kTasks);
}

}  // namespace
}  // namespace qm::runtime
