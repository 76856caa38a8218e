#pragma once
// A mutex for tasks: a task that finds it held waits without blocking its thread, and
// waiters get it in the order they arrived. Hold it only for short sections. A task aborted
// while it waits stops waiting at once and never takes the mutex.
//
//   auto lock = co_await mutex.lock();   // released when `lock` goes out of scope

#include <cstddef>
#include <utility>

#include "runtime/notify.hpp"

namespace qm::runtime {

class AsyncMutex {
 public:
  class Lock {
   public:
    Lock() = default;
    Lock(Lock&& other) noexcept : owner_(std::exchange(other.owner_, nullptr)) {}
    Lock& operator=(Lock&& other) noexcept;
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;
    ~Lock() { release(); }
    void release();

   private:
    friend class AsyncMutex;
    explicit Lock(AsyncMutex* owner) : owner_(owner) {}
    AsyncMutex* owner_ = nullptr;
  };

  AsyncMutex() = default;
  AsyncMutex(const AsyncMutex&) = delete;
  AsyncMutex& operator=(const AsyncMutex&) = delete;

  Task<Lock> lock();
  // How many tasks wait for the holder to let go.
  std::size_t waiting() const { return waiters_.waiting(); }

 private:
  // Hands the mutex to the next waiter, or frees it.
  void unlock();

  Waiters waiters_;
  bool locked_ = false;  // guarded by waiters_.mutex()
};

}  // namespace qm::runtime
