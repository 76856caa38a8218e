#pragma once
// Wake-ups between tasks and threads.
//
// `Notify` wakes every task waiting on it at the moment it is fired; a firing with nobody
// waiting is not remembered. `Waiters` is the building block: a list of suspended tasks, each
// waiting for a condition that is checked under the owner's lock, at once and again after
// every wake-up, until it holds. Both may be fired from any thread; a woken task resumes on
// its own executor.
// A wait that is cancelled (a task aborted, the losing side of `a || b`) leaves the list and
// ends with `operation_aborted`; a wait carries no data, so a cancelled wait loses nothing.

#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

#include <boost/asio/any_completion_handler.hpp>
#include <boost/asio/associated_cancellation_slot.hpp>
#include <boost/asio/associated_executor.hpp>
#include <boost/asio/async_result.hpp>
#include <boost/asio/error.hpp>
#include <boost/asio/post.hpp>

#include "runtime/runtime.hpp"

namespace qm::runtime {

class Waiters {
 public:
  Waiters() : state_(std::make_shared<State>()) {}

  // Suspends the calling task until `ready()` holds. `ready()` is called with the lock held,
  // before parking and after each `wake_all()`; the wait ends the first time it returns true,
  // so it may take what it finds (a permit, a lock). A hand-over by `wake_one_or` ends the
  // wait without asking again. Throws `system_error(operation_aborted)` when cancelled. The
  // Waiters must outlive the wait.
  template <class Ready>
  Task<> wait(Ready ready);

  // Wakes every waiting task to check its condition again (they resume later, each on its
  // own executor).
  void wake_all();

  // Hands over to the task that waited longest: its wait ends whatever its condition says.
  // With nobody waiting, runs `none()` instead. Both the choice and `none()` happen under the
  // lock, so a hand-over cannot race a new wait.
  template <class None>
  void wake_one_or(None none);

  // The lock that `ready()` runs under; hold it when changing what `ready()` looks at.
  std::mutex& mutex() const { return state_->mutex; }

  // How many tasks are parked now.
  std::size_t waiting() const {
    std::lock_guard lock(state_->mutex);
    return state_->entries.size();
  }

 private:
  using Handler = boost::asio::any_completion_handler<void(boost::system::error_code)>;
  // The waiting task's executor, where its completion is posted.
  using Executor = boost::asio::any_io_executor;
  struct Entry {
    std::uint64_t id;
    Executor executor;
    Handler handler;
    // In the waiting task's frame, which the parked entry keeps alive: set by a hand-over.
    bool* handed_over;
  };
  // A list, so that taking out one entry moves no other: Asio 1.81's any_completion_handler
  // cannot be move-assigned (its assignment recurses until the stack runs out).
  struct State {
    std::mutex mutex;
    std::list<Entry> entries;
    std::uint64_t next_id = 0;
  };
  // Posts the completion to the handler's executor, where its cancellation slot is cleared.
  static void complete(const Executor& ex, Handler handler, boost::system::error_code ec);
  // With the lock held: adds the entry and hooks its cancellation.
  static void park(const std::shared_ptr<State>& state, Executor ex, Handler handler, bool* handed_over);

  std::shared_ptr<State> state_;
};

template <class Ready>
Task<> Waiters::wait(Ready ready) {
  // Each check and the parking that follows it happen under one hold of the lock, so a
  // change made (under the lock) and followed by wake_all() after the check always finds the
  // parked entry. The frame holds no reference to the state: a parked entry owns the frame,
  // and a cycle would keep both alive.
  Executor ex = co_await boost::asio::this_coro::executor;
  bool done = false;
  while (!done) {
    auto initiate = [this, &ready, &ex, &done](Handler handler) {
      std::unique_lock lock(state_->mutex);
      if (!ready()) return park(state_, ex, std::move(handler), &done);
      done = true;
      lock.unlock();
      complete(ex, std::move(handler), {});
    };
    co_await boost::asio::async_initiate<decltype(boost::asio::use_awaitable), void(boost::system::error_code)>(
        std::move(initiate), boost::asio::use_awaitable);
  }
}

template <class None>
void Waiters::wake_one_or(None none) {
  std::unique_lock lock(state_->mutex);
  if (state_->entries.empty()) return none();
  Entry first = std::move(state_->entries.front());
  state_->entries.pop_front();
  *first.handed_over = true;
  lock.unlock();
  complete(first.executor, std::move(first.handler), {});
}

// A wake-up object: `wait()` suspends until the next `fire()`.
class Notify {
 public:
  Task<> wait() {
    // The first check notes the count of firings; a later one ends the wait.
    return waiters_.wait([this, seen = std::optional<std::uint64_t>()]() mutable {
      if (!seen) seen = fired_;
      return fired_ != *seen;
    });
  }
  // How many tasks wait for the next firing.
  std::size_t waiting() const { return waiters_.waiting(); }
  void fire() {
    {
      std::lock_guard lock(waiters_.mutex());
      ++fired_;
    }
    waiters_.wake_all();
  }

 private:
  Waiters waiters_;
  std::uint64_t fired_ = 0;  // guarded by waiters_.mutex()
};

}  // namespace qm::runtime
