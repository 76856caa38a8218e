#pragma once
// An unbounded first-in-first-out queue from any number of senders, on any thread, to one
// receiving task. Sending never blocks and never fails: once the receiver is gone the value
// is dropped. The queue reports closed to the receiver when every sender is gone and nothing
// is left in it.
//
//   auto [tx, rx] = make_queue<Op>();
//   tx.send(op);                                  // from anywhere
//   co_await rx.wait_ready();                     // cancellation-safe: takes nothing
//   while (auto op = rx.try_take()) ...

#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

#include "runtime/notify.hpp"

namespace qm::runtime {

template <class T>
class QueueSender;
template <class T>
class QueueReceiver;

namespace detail {

template <class T>
struct QueueState {
  Waiters waiters;
  std::deque<T> items;  // guarded by waiters.mutex()
  bool senders_gone = false;
  bool receiver_gone = false;
};

// Shared by all copies of one family of senders; the last copy going closes the queue.
template <class T>
struct SenderLife {
  explicit SenderLife(std::shared_ptr<QueueState<T>> s) : state(std::move(s)) {}
  SenderLife(const SenderLife&) = delete;
  SenderLife& operator=(const SenderLife&) = delete;
  std::shared_ptr<QueueState<T>> state;
  ~SenderLife() {
    {
      std::lock_guard lock(state->waiters.mutex());
      state->senders_gone = true;
    }
    state->waiters.wake_all();
  }
};

}  // namespace detail

template <class T>
class QueueSender {
 public:
  void send(T value) const {
    auto& s = *life_->state;
    {
      std::lock_guard lock(s.waiters.mutex());
      if (s.receiver_gone) return;
      s.items.push_back(std::move(value));
    }
    s.waiters.wake_all();
  }
  // False once the receiver is gone.
  bool open() const {
    auto& s = *life_->state;
    std::lock_guard lock(s.waiters.mutex());
    return !s.receiver_gone;
  }

 private:
  template <class U>
  friend std::pair<QueueSender<U>, QueueReceiver<U>> make_queue();
  explicit QueueSender(std::shared_ptr<detail::SenderLife<T>> life) : life_(std::move(life)) {}
  std::shared_ptr<detail::SenderLife<T>> life_;
};

template <class T>
class QueueReceiver {
 public:
  QueueReceiver(QueueReceiver&&) noexcept = default;
  QueueReceiver& operator=(QueueReceiver&&) noexcept = default;
  ~QueueReceiver() {
    if (!state_) return;
    std::deque<T> dropped;
    std::lock_guard lock(state_->waiters.mutex());
    state_->receiver_gone = true;
    dropped.swap(state_->items);
  }

  // True when a value waits or the queue is closed: try_take will not find it empty and open.
  bool ready() const {
    std::lock_guard lock(state_->waiters.mutex());
    return !state_->items.empty() || state_->senders_gone;
  }

  // Returns once a value waits or the queue is closed.
  Task<> wait_ready() {
    auto* s = state_.get();
    return s->waiters.wait([s] { return !s->items.empty() || s->senders_gone; });
  }

  // The next value, if one waits; `closed` tells whether the queue has ended.
  std::optional<T> try_take(bool* closed = nullptr) {
    std::lock_guard lock(state_->waiters.mutex());
    if (closed) *closed = state_->items.empty() && state_->senders_gone;
    if (state_->items.empty()) return std::nullopt;
    T v = std::move(state_->items.front());
    state_->items.pop_front();
    return v;
  }

 private:
  template <class U>
  friend std::pair<QueueSender<U>, QueueReceiver<U>> make_queue();
  explicit QueueReceiver(std::shared_ptr<detail::QueueState<T>> state) : state_(std::move(state)) {}
  std::shared_ptr<detail::QueueState<T>> state_;
};

template <class T>
std::pair<QueueSender<T>, QueueReceiver<T>> make_queue() {
  auto state = std::make_shared<detail::QueueState<T>>();
  auto life = std::make_shared<detail::SenderLife<T>>(state);
  return {QueueSender<T>(std::move(life)), QueueReceiver<T>(std::move(state))};
}

}  // namespace qm::runtime
