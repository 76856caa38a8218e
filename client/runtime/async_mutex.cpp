#include "runtime/async_mutex.hpp"

#include <memory>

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
  auto initiate = [this](auto handler) {
    std::unique_lock guard(m_);
    // The waiter is resumed on its own executor, never inside unlock()'s caller.
    auto held = std::make_shared<decltype(handler)>(std::move(handler));
    auto resume = [held] {
      auto ex = asio::get_associated_executor(*held);
      asio::post(ex, [held] { std::move (*held)(); });
    };
    if (!locked_) {
      locked_ = true;
      guard.unlock();
      resume();
      return;
    }
    waiters_.push_back(std::move(resume));
  };
  co_await asio::async_initiate<decltype(asio::use_awaitable), void()>(std::move(initiate), asio::use_awaitable);
  co_return Lock(this);
}

void AsyncMutex::unlock() {
  std::unique_lock guard(m_);
  if (waiters_.empty()) {
    locked_ = false;
    return;
  }
  // Ownership passes straight to the first waiter: the mutex stays locked.
  auto next = std::move(waiters_.front());
  waiters_.pop_front();
  guard.unlock();
  next();
}

}  // namespace qm::runtime
