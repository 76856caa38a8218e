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

// Copies share one family of senders; the queue closes when the last copy goes.
template <class T>
class BoundedSender {
 public:
  // Waits for room; false (the value dropped) once the receiver is gone.
  runtime::Task<bool> send(T value) const {
    auto* s = life_->state.get();
    bool gone = false;
    bool was_empty = false;
    // The value goes in under the lock that found room, so another sender cannot take it.
    co_await s->waiters.wait([s, &gone, &was_empty, &value] {
      gone = s->receiver_gone;
      if (gone || s->items.size() >= s->capacity) return gone;
      was_empty = s->items.empty();
      s->items.push_back(std::move(value));
      return true;
    });
    if (gone) co_return false;
    if (was_empty) s->waiters.wake_all();
    co_return true;
  }
  // Returns once the receiver is gone.
  runtime::Task<> wait_receiver_gone() const {
    auto* s = life_->state.get();
    return s->waiters.wait([s] { return s->receiver_gone; });
  }
  // Without waiting: false when full or the receiver is gone.
  bool try_send(T value) const {
    auto& s = *life_->state;
    bool was_empty = false;
    {
      std::lock_guard lock(s.waiters.mutex());
      if (s.receiver_gone || s.items.size() >= s.capacity) return false;
      was_empty = s.items.empty();
      s.items.push_back(std::move(value));
    }
    if (was_empty) s.waiters.wake_all();
    return true;
  }

 private:
  template <class U>
  friend std::pair<BoundedSender<U>, BoundedReceiver<U>> make_bounded(std::size_t capacity);
  explicit BoundedSender(std::shared_ptr<detail::BoundedSenders<T>> life) : life_(std::move(life)) {}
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
  // Waits for and takes the next value; none once the queue has ended.
  runtime::Task<std::optional<T>> recv() {
    for (;;) {
      co_await wait_ready();
      bool closed = false;
      if (auto v = try_take(&closed)) co_return v;
      if (closed) co_return std::nullopt;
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
