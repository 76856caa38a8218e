// The bounded queue between a relay's socket and its transfer: waiters are woken only on the
// edges they wait for, so these check that no wait is left hanging by a value that did not
// wake it: senders parked on a full queue, the receiver parked on an empty one, and a task
// watching for the receiver to go while values flow past it; a receiver that takes every
// waiting value at once; and values sent quietly, which reach the receiver once announced.

#include <gtest/gtest.h>

#include <atomic>
#include <vector>

#include "p2p/bounded_queue.hpp"
#include "runtime/runtime.hpp"
#include "tests/support/eventually.hpp"
#include "tests/support/run_on.hpp"

namespace qm::p2p {
namespace {

using namespace std::chrono_literals;
using qm::testing::run_on;

class BoundedQueue : public ::testing::Test {
 protected:
  void TearDown() override { rt_.stop(); }
  runtime::Runtime rt_{4, 1};
};

TEST_F(BoundedQueue, SendersParkedOnAFullQueueAllGetThrough) {
  auto [tx, rx] = make_bounded<int>(1);
  constexpr int kSenders = 3, kEach = 200;
  std::atomic<int> finished{0};
  for (int s = 0; s < kSenders; ++s)
    rt_.spawn_detached([](BoundedSender<int> tx, int base, std::atomic<int>& finished) -> runtime::Task<> {
      for (int i = 0; i < kEach; ++i)
        if (!co_await tx.send(base + i)) co_return;
      ++finished;
    }(tx, s * 1000, finished));
  { auto drop = std::move(tx); }

  auto received = run_on(rt_, [](BoundedReceiver<int> rx) -> runtime::Task<std::vector<int>> {
    std::vector<int> got;
    while (auto v = co_await rx.recv()) got.push_back(*v);
    co_return got;
  }(std::move(rx)));

  ASSERT_EQ(received.size(), static_cast<std::size_t>(kSenders * kEach));
  EXPECT_EQ(finished.load(), kSenders);
  // Each sender's values arrive in the order it sent them.
  std::vector<int> next(kSenders, 0);
  for (int v : received) {
    int s = v / 1000;
    EXPECT_EQ(v % 1000, next[s]++) << "sender " << s;
  }
}

TEST_F(BoundedQueue, AParkedReceiverWakesForEachValueAndForTheEnd) {
  auto [tx, rx] = make_bounded<int>(8);
  std::atomic<int> seen{0};
  auto ending = rt_.spawn([](BoundedReceiver<int> rx, std::atomic<int>& seen) -> runtime::Task<> {
    while (auto v = co_await rx.recv()) seen += *v;
    seen += 1000;  // the queue ended
  }(std::move(rx), seen));
  // One value at a time, each into an empty queue after the receiver has parked again.
  for (int i = 1; i <= 5; ++i) {
    int before = seen.load();
    ASSERT_TRUE(tx.try_send(i));
    qm::testing::eventually([&] { return seen.load() != before; });
    ASSERT_EQ(seen.load(), before + i) << "value " << i << " did not wake the receiver";
  }
  { auto drop = std::move(tx); }
  qm::testing::eventually([&] { return seen.load() >= 1015; });
  EXPECT_EQ(seen.load(), 1015);
}

TEST_F(BoundedQueue, AWatcherLearnsThatTheReceiverWentWhileValuesFlow) {
  auto [tx, rx] = make_bounded<int>(4);
  std::atomic<bool> noticed{false};
  rt_.spawn_detached([](BoundedSender<int> tx, std::atomic<bool>& noticed) -> runtime::Task<> {
    co_await tx.wait_receiver_gone();
    noticed = true;
  }(tx, noticed));
  // Values flow without the watcher waking up for good.
  bool sent = run_on(rt_, [](BoundedSender<int> tx, BoundedReceiver<int>& rx) -> runtime::Task<bool> {
    for (int i = 0; i < 100; ++i) {
      if (!co_await tx.send(i)) co_return false;
      if (!rx.try_take()) co_return false;
    }
    co_return true;
  }(tx, rx));
  ASSERT_TRUE(sent);
  EXPECT_FALSE(noticed.load());
  { auto drop = std::move(rx); }
  EXPECT_TRUE(qm::testing::eventually([&] { return noticed.load(); }));
  EXPECT_FALSE(tx.try_send(1));
}

TEST_F(BoundedQueue, TakingWholeBatchesFreesParkedSendersAndKeepsTheOrder) {
  auto [tx, rx] = make_bounded<int>(4);
  constexpr int kValues = 300;
  rt_.spawn_detached([](BoundedSender<int> tx) -> runtime::Task<> {
    for (int i = 0; i < kValues; ++i)
      if (!co_await tx.send(i)) co_return;
  }(std::move(tx)));

  auto batches = run_on(rt_, [](BoundedReceiver<int> rx) -> runtime::Task<std::vector<std::vector<int>>> {
    std::vector<std::vector<int>> out;
    for (auto batch = co_await rx.recv_all(); !batch.empty(); batch = co_await rx.recv_all())
      out.emplace_back(batch.begin(), batch.end());
    co_return out;
  }(std::move(rx)));

  int next = 0;
  for (const auto& batch : batches) {
    EXPECT_LE(batch.size(), 4u) << "a batch holds more than the queue's room";
    for (int v : batch) EXPECT_EQ(v, next++);
  }
  EXPECT_EQ(next, kValues);
}

TEST_F(BoundedQueue, ADepartureWatchKeepsNoSenderAlive) {
  auto [tx, rx] = make_bounded<int>(4);
  std::atomic<bool> noticed{false};
  rt_.spawn_detached([](BoundedDeparture<int> departure, std::atomic<bool>& noticed) -> runtime::Task<> {
    co_await departure.gone();
    noticed = true;
  }(tx.departure(), noticed));
  ASSERT_TRUE(tx.try_send(7));
  { auto drop = std::move(tx); }
  // The last sender went while the watch is parked: the queue still ends for the receiver.
  auto taken = run_on(rt_, [](BoundedReceiver<int>& rx) -> runtime::Task<std::vector<int>> {
    std::vector<int> got;
    while (auto v = co_await rx.recv()) got.push_back(*v);
    co_return got;
  }(rx));
  EXPECT_EQ(taken, std::vector<int>{7});
  EXPECT_FALSE(noticed.load());
  { auto drop = std::move(rx); }
  EXPECT_TRUE(qm::testing::eventually([&] { return noticed.load(); }));
}

// Values sent quietly wake nobody by themselves; the receiver parked on the queue learns of them
// from the sender's next announcement: a send (into a queue that is not empty) or notify().
TEST_F(BoundedQueue, QuietValuesReachAParkedReceiverOnceAnnounced) {
  struct Case {
    const char* name;
    bool by_notify;
    int expected;  // the sum of the values that reach the receiver
  };
  for (const Case& c : {Case{"a later send", false, 1 + 2 + 3 + 4}, Case{"notify", true, 1 + 2 + 3}}) {
    SCOPED_TRACE(c.name);
    auto [tx, rx] = make_bounded<int>(8);
    std::atomic<int> seen{0};
    auto receiving = rt_.spawn([](BoundedReceiver<int> rx, std::atomic<int>& seen) -> runtime::Task<> {
      while (auto v = co_await rx.recv()) seen += *v;
    }(std::move(rx), seen));
    // A first value parks the receiver again once it has it.
    ASSERT_TRUE(tx.try_send(1));
    ASSERT_TRUE(qm::testing::eventually([&] { return seen.load() == 1; }));
    bool queued = run_on(rt_, [](BoundedSender<int> tx, bool by_notify) -> runtime::Task<bool> {
      bool ok = co_await tx.send_quietly(2) && co_await tx.send_quietly(3);
      if (by_notify)
        tx.notify();
      else
        ok = ok && co_await tx.send(4);
      co_return ok;
    }(tx, c.by_notify));
    ASSERT_TRUE(queued);
    EXPECT_TRUE(qm::testing::eventually([&] { return seen.load() == c.expected; })) << "seen " << seen.load();
  }
}

// A quiet sender that finds the queue full wakes the receiver before it waits for room, so a
// stream of quiet values never stalls on a receiver that was not told of them.
TEST_F(BoundedQueue, AQuietSenderWaitingForRoomWakesTheReceiver) {
  auto [tx, rx] = make_bounded<int>(2);
  std::atomic<int> seen{0};
  auto receiving = rt_.spawn([](BoundedReceiver<int> rx, std::atomic<int>& seen) -> runtime::Task<> {
    while (auto v = co_await rx.recv()) seen += *v;
  }(std::move(rx), seen));
  std::atomic<bool> queued{false};
  rt_.spawn_detached([](BoundedSender<int> tx, std::atomic<bool>& queued) -> runtime::Task<> {
    for (int i = 1; i <= 5; ++i)
      if (!co_await tx.send_quietly(i)) co_return;
    queued = true;
  }(tx, queued));
  // Five values through a queue of two: the sender got room each time it found the queue full,
  // which it only does when that wakes the receiver. How many of the quiet values the receiver
  // took by then depends on when it last looked, so only their sum after notify() is fixed.
  ASSERT_TRUE(qm::testing::eventually([&] { return queued.load(); })) << "seen " << seen.load();
  tx.notify();
  EXPECT_TRUE(qm::testing::eventually([&] { return seen.load() == 15; })) << "seen " << seen.load();
}

}  // namespace
}  // namespace qm::p2p
