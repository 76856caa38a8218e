#pragma once
// Waits for something another thread does: checks `condition` until it holds or `limit` has
// passed, pausing briefly between checks. Answers whether it held; the last check comes after
// the limit, so a condition that became true just in time still counts.

#include <chrono>
#include <thread>

namespace qm::testing {

template <class Condition>
bool eventually(Condition&& condition, std::chrono::steady_clock::duration limit = std::chrono::seconds(20),
                std::chrono::steady_clock::duration pause = std::chrono::milliseconds(1)) {
  const auto until = std::chrono::steady_clock::now() + limit;
  while (!condition()) {
    if (std::chrono::steady_clock::now() >= until) return condition();
    std::this_thread::sleep_for(pause);
  }
  return true;
}

}  // namespace qm::testing
