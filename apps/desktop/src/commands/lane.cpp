/*
 * Runs the commands of a family one at a time, in order of arrival. enter starts a command at once
 * on a free lane or queues it; the end of a turn, by release or by loss of its last copy, makes
 * pass start the next. The busy flag stays true across that hand-over, so a newcomer cannot
 * overtake the queue.
 */
#include "commands/lane.hpp"

#include <array>
#include <atomic>
#include <deque>
#include <mutex>
#include <utility>

namespace qm::desktop::commands {

struct Lanes::State {
  struct Lane {
    bool busy = false;
    std::deque<Start> waiting;
  };
  std::mutex mutex;
  std::array<Lane, 2> lanes;  // by Family

  // Hands the lane to the next command waiting, or frees it.
  void pass(Family family, const std::shared_ptr<State>& self);
};

struct Turn::State {
  State(std::shared_ptr<Lanes::State> l, Family f) : lanes(std::move(l)), family(f) {}
  State(const State&) = delete;
  State& operator=(const State&) = delete;
  ~State() { release(); }
  void release() {
    // The exchange lets an early release and the later destructor pass the lane on only once
    // between them.
    if (!done.exchange(true)) lanes->pass(family, lanes);
  }
  std::shared_ptr<Lanes::State> lanes;
  Family family;
  std::atomic<bool> done{false};
};

void Turn::release() const {
  if (state_) state_->release();
}

void Lanes::State::pass(Family family, const std::shared_ptr<State>& self) {
  Start next;
  {
    std::lock_guard lock(mutex);
    auto& lane = lanes[static_cast<std::size_t>(family)];
    if (lane.waiting.empty()) {
      lane.busy = false;
      return;
    }
    next = std::move(lane.waiting.front());
    lane.waiting.pop_front();
  }
  // Called after the lock is dropped: the command may end its turn at once, which enters pass
  // again, and std::mutex is not recursive.
  next(Turn(std::make_shared<Turn::State>(self, family)), true);
}

Lanes::Lanes() : state_(std::make_shared<State>()) {}

void Lanes::enter(Family family, Start start) const {
  {
    std::lock_guard lock(state_->mutex);
    auto& lane = state_->lanes[static_cast<std::size_t>(family)];
    if (lane.busy) {
      lane.waiting.push_back(std::move(start));
      return;
    }
    lane.busy = true;
  }
  start(Turn(std::make_shared<Turn::State>(state_, family)), false);
}

}  // namespace qm::desktop::commands
