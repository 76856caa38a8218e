#pragma once
// A wake-up signal with one stored permit: `wake()` while nobody waits is kept and ends the
// next wait at once; several wake-ups before a wait count as one. Meant for one waiting task
// (a background loop that some event should hurry along); it may be woken from any thread.

#include <chrono>

#include "runtime/notify.hpp"
#include "runtime/runtime.hpp"

namespace qm::runtime {

class WakeSignal {
 public:
  void wake();
  // Returns when a permit is there, taking it.
  Task<> wait();
  // Waits for a permit or for `limit`, whichever comes first; whether a permit ended it.
  Task<bool> wait_for(std::chrono::steady_clock::duration limit);

 private:
  Waiters waiters_;
  bool permit_ = false;  // guarded by waiters_.mutex()
};

}  // namespace qm::runtime
