#pragma once
// What the server's WebSocket endpoints record of their connections, for tests to read and
// wait on while the connections run.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <vector>

namespace qm::testserver {

template <class T>
class SeenLog {
 public:
  std::size_t record(T item) {
    std::lock_guard lock(mutex_);
    items_.push_back(std::move(item));
    changed_.notify_all();
    return items_.size() - 1;
  }
  template <class F>
  void update(std::size_t index, F f) {
    std::lock_guard lock(mutex_);
    f(items_[index]);
    changed_.notify_all();
  }
  std::vector<T> all() const {
    std::lock_guard lock(mutex_);
    return items_;
  }
  std::size_t size() const {
    std::lock_guard lock(mutex_);
    return items_.size();
  }
  bool wait_for(const std::function<bool(const std::vector<T>&)>& done, std::chrono::milliseconds limit) const {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, limit, [&] { return done(items_); });
  }

 private:
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::vector<T> items_;
};

}  // namespace qm::testserver
