/*
 * Builds the signal on a waiter list: a wake-up stores the permit under the list's mutex, and the
 * wait's condition takes it.
 */
#include "runtime/wake.hpp"

#include <utility>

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
  return waiters_.wait([this] { return std::exchange(permit_, false); });
}

Task<bool> WakeSignal::wait_for(std::chrono::steady_clock::duration limit) {
  auto ended = co_await (wait() || sleep_for(limit));
  // Index 0 is the permit's side of the race.
  co_return ended.index() == 0;
}

}  // namespace qm::runtime
