#pragma once
// A bounded first-in-first-out queue from any number of senders to one receiving task. A
// sender waits for room (which paces a fast producer to a slow consumer); it learns when the
// receiver is gone. The receiver sees the queue closed once every sender is gone and nothing
// is left. Like runtime::QueueReceiver, waiting and taking are separate, so a wait that loses
// a race (`a || b`) loses no item. Waiters are woken only on the edges they can wait for: the
// receiver when a value lands in an empty queue, senders when room opens in a full one (and
// everyone when a side goes), which keeps a busy stream from waking every waiter per value.

#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

#include "runtime/notify.hpp"

namespace qm::p2p {

template <class T>
class BoundedReceiver;

namespace detail {

template <class T>
struct BoundedState {
  explicit BoundedState(std::size_t cap) : capacity(cap) {}
  runtime::Waiters waiters;
  std::deque<T> items;  // guarded by waiters.mutex()
  std::size_t capacity;
  bool senders_gone = false;
  bool receiver_gone = false;
  bool unannounced = false;  // values went in quietly since the last wake-up
};

template <class T>
struct BoundedSenders {
  explicit BoundedSenders(std::shared_ptr<BoundedState<T>> s) : state(std::move(s)) {}
  BoundedSenders(const BoundedSenders&) = delete;
  BoundedSenders& operator=(const BoundedSenders&) = delete;
  ~BoundedSenders() {
    {
      std::lock_guard lock(state->waiters.mutex());
      state->senders_gone = true;
    }
    state->waiters.wake_all();
  }
  std::shared_ptr<BoundedState<T>> state;
};

}  // namespace detail

// Watches one queue's receiver leave (BoundedSender::departure).
template <class T>
class BoundedDeparture {
 public:
  explicit BoundedDeparture(std::shared_ptr<detail::BoundedState<T>> state) : state_(std::move(state)) {}
  // Returns once the receiver is gone.
  runtime::Task<> gone() const {
    auto* s = state_.get();
    return s->waiters.wait([s] { return s->receiver_gone; });
  }

 private:
  std::shared_ptr<detail::BoundedState<T>> state_;
};

// Copies share one family of senders; the queue closes when the last copy goes.
template <class T>
class BoundedSender {
 public:
  // Waits for room; false (the value dropped) once the receiver is gone. With room at once
  // the value goes in without the task suspending.
  runtime::Task<bool> send(T value) const { return put(std::move(value), true); }
  // The same without waking the receiver for this value, for a sender that has more on the way
  // and announces them together by a later send or notify(). A value that has to wait for room
  // wakes the receiver first: only the receiver makes room.
  runtime::Task<bool> send_quietly(T value) const { return put(std::move(value), false); }
  // Wakes the receiver when values wait.
  void notify() const {
    auto& s = *life_->state;
    bool waiting = false;
    {
      std::lock_guard lock(s.waiters.mutex());
      waiting = !s.items.empty();
      s.unannounced = false;
    }
    if (waiting) s.waiters.wake_all();
  }
  // Returns once the receiver is gone.
  runtime::Task<> wait_receiver_gone() const {
    auto* s = life_->state.get();
    return s->waiters.wait([s] { return s->receiver_gone; });
  }
  // The receiver's departure, watched without keeping the queue open: holding the watch is
  // not holding a sender.
  BoundedDeparture<T> departure() const { return BoundedDeparture<T>(life_->state); }
  // Without waiting: false when full or the receiver is gone.
  bool try_send(T value) const { return offer(value) == Offer::Taken; }

 private:
  template <class U>
  friend std::pair<BoundedSender<U>, BoundedReceiver<U>> make_bounded(std::size_t capacity);
  explicit BoundedSender(std::shared_ptr<detail::BoundedSenders<T>> life) : life_(std::move(life)) {}

  runtime::Task<bool> put(T value, bool wake) const {
    auto* s = life_->state.get();
    if (auto at_once = offer(value, wake); at_once != Offer::Full) co_return at_once == Offer::Taken;
    if (!wake) notify();
    bool gone = false;
    bool wake_receiver = false;
    // The value goes in under the lock that found room, so another sender cannot take it.
    co_await s->waiters.wait([s, &gone, &wake_receiver, &value, wake] {
      gone = s->receiver_gone;
      if (gone || s->items.size() >= s->capacity) return gone;
      wake_receiver = announce(*s, wake);
      s->items.push_back(std::move(value));
      return true;
    });
    if (gone) co_return false;
    if (wake_receiver) s->waiters.wake_all();
    co_return true;
  }

  // Under the lock, before a value goes in: whether the receiver is to be woken for it (the
  // queue was empty, or held values that went in quietly), or it goes in quietly.
  static bool announce(detail::BoundedState<T>& s, bool wake) {
    if (!wake) {
      s.unannounced = true;
      return false;
    }
    bool needed = s.items.empty() || s.unannounced;
    s.unannounced = false;
    return needed;
  }

  enum class Offer { Taken, Full, Gone };
  // Puts the value in when there is room; it is moved from only when Taken.
  Offer offer(T& value, bool wake = true) const {
    auto& s = *life_->state;
    bool wake_receiver = false;
    {
      std::lock_guard lock(s.waiters.mutex());
      if (s.receiver_gone) return Offer::Gone;
      if (s.items.size() >= s.capacity) return Offer::Full;
      wake_receiver = announce(s, wake);
      s.items.push_back(std::move(value));
    }
    if (wake_receiver) s.waiters.wake_all();
    return Offer::Taken;
  }

  std::shared_ptr<detail::BoundedSenders<T>> life_;
};

template <class T>
class BoundedReceiver {
 public:
  BoundedReceiver() = default;
  BoundedReceiver(BoundedReceiver&&) noexcept = default;
  BoundedReceiver& operator=(BoundedReceiver&& other) noexcept {
    release();
    state_ = std::move(other.state_);
    return *this;
  }
  ~BoundedReceiver() { release(); }

  explicit operator bool() const { return state_ != nullptr; }

  // Returns once a value waits or the queue is closed.
  runtime::Task<> wait_ready() const {
    auto* s = state_.get();
    return s->waiters.wait([s] { return !s->items.empty() || s->senders_gone; });
  }
  bool ready() const {
    std::lock_guard lock(state_->waiters.mutex());
    return !state_->items.empty() || state_->senders_gone;
  }
  // The next value, if one waits; `closed` tells whether the queue has ended.
  std::optional<T> try_take(bool* closed = nullptr) {
    std::optional<T> out;
    bool was_full = false;
    {
      std::lock_guard lock(state_->waiters.mutex());
      if (closed) *closed = state_->items.empty() && state_->senders_gone;
      if (state_->items.empty()) return std::nullopt;
      was_full = state_->items.size() >= state_->capacity;
      out.emplace(std::move(state_->items.front()));
      state_->items.pop_front();
    }
    if (was_full) state_->waiters.wake_all();  // a sender may wait for room
    return out;
  }
  // Every waiting value at once, oldest first (none when the queue is empty); `closed` as for
  // try_take. Senders waiting for room are woken once for the whole batch.
  std::deque<T> take_all(bool* closed = nullptr) {
    std::deque<T> out;
    bool was_full = false;
    {
      std::lock_guard lock(state_->waiters.mutex());
      if (closed) *closed = state_->items.empty() && state_->senders_gone;
      was_full = state_->items.size() >= state_->capacity;
      out.swap(state_->items);
    }
    if (was_full) state_->waiters.wake_all();
    return out;
  }
  // Waits for and takes the next value; none once the queue has ended. A value already
  // waiting is taken without the task suspending.
  runtime::Task<std::optional<T>> recv() {
    for (;;) {
      bool closed = false;
      if (auto v = try_take(&closed)) co_return v;
      if (closed) co_return std::nullopt;
      co_await wait_ready();
    }
  }
  // Waits for values and takes all that wait; empty once the queue has ended.
  runtime::Task<std::deque<T>> recv_all() {
    for (;;) {
      bool closed = false;
      auto batch = take_all(&closed);
      if (!batch.empty() || closed) co_return batch;
      co_await wait_ready();
    }
  }
  // Dropping the receiver: waiting senders learn that it is gone.
  void release() {
    if (!state_) return;
    std::deque<T> dropped;
    {
      std::lock_guard lock(state_->waiters.mutex());
      state_->receiver_gone = true;
      dropped.swap(state_->items);
    }
    state_->waiters.wake_all();
    state_.reset();
  }

 private:
  template <class U>
  friend std::pair<BoundedSender<U>, BoundedReceiver<U>> make_bounded(std::size_t capacity);
  explicit BoundedReceiver(std::shared_ptr<detail::BoundedState<T>> state) : state_(std::move(state)) {}
  std::shared_ptr<detail::BoundedState<T>> state_;
};

template <class T>
std::pair<BoundedSender<T>, BoundedReceiver<T>> make_bounded(std::size_t capacity) {
  auto state = std::make_shared<detail::BoundedState<T>>(capacity);
  auto life = std::make_shared<detail::BoundedSenders<T>>(state);
  return {BoundedSender<T>(std::move(life)), BoundedReceiver<T>(std::move(state))};
}

}  // namespace qm::p2p
