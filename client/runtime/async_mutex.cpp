#include "runtime/async_mutex.hpp"

#include <utility>

namespace qm::runtime {

AsyncMutex::Lock& AsyncMutex::Lock::operator=(Lock&& other) noexcept {
  if (this != &other) {
    release();
    owner_ = std::exchange(other.owner_, nullptr);
  }
  return *this;
}

void AsyncMutex::Lock::release() {
  if (auto* owner = std::exchange(owner_, nullptr)) owner->unlock();
}

Task<AsyncMutex::Lock> AsyncMutex::lock() {
  co_await waiters_.wait([this] { return !std::exchange(locked_, true); });
  co_return Lock(this);
}

// Ownership passes straight to the first waiter, so the mutex stays locked; only with nobody
// waiting does it become free.
void AsyncMutex::unlock() {
  waiters_.wake_one_or([this] { locked_ = false; });
}

}  // namespace qm::runtime
