#include "runtime/wake.hpp"

#include <boost/asio/experimental/awaitable_operators.hpp>

namespace qm::runtime {

using namespace boost::asio::experimental::awaitable_operators;

void WakeSignal::wake() {
  {
    std::lock_guard lock(waiters_.mutex());
    permit_ = true;
  }
  waiters_.wake_all();
}

Task<> WakeSignal::wait() {
  bool taken = false;
  auto take = [this, &taken] {
    if (permit_) {
      permit_ = false;
      taken = true;
    }
    return taken;
  };
  while (!taken) {
    co_await waiters_.wait(take);
    // Woken: the permit may already have gone to another waiter.
    std::lock_guard lock(waiters_.mutex());
    take();
  }
}

Task<bool> WakeSignal::wait_for(std::chrono::steady_clock::duration limit) {
  auto ended = co_await (wait() || sleep_for(limit));
  co_return ended.index() == 0;
}

}  // namespace qm::runtime
