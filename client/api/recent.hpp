#pragma once
// The values made for the last few keys asked for, shared by every caller: a value is made once
// for a key while that key stays among the most recent ones; an older one lives on with whoever
// still holds it.

#include <algorithm>
#include <cstddef>
#include <mutex>
#include <utility>
#include <vector>

namespace qm::api {

template <class Key, class Value, std::size_t Kept>
class Recent {
 public:
  // The value kept for `key`, or `make()`'s, which is kept unless it is empty (a failure).
  template <class Make>
  Value get(const Key& key, Make&& make) {
    std::lock_guard lock(mutex_);
    auto found = std::ranges::find(kept_, key, &std::pair<Key, Value>::first);
    if (found != kept_.end()) {
      std::rotate(kept_.begin(), found, found + 1);
      return kept_.front().second;
    }
    Value made = make();
    if (!made) return made;
    if (kept_.size() == Kept) kept_.pop_back();
    kept_.emplace(kept_.begin(), key, made);
    return made;
  }

 private:
  std::mutex mutex_;
  std::vector<std::pair<Key, Value>> kept_;  // newest first
};

}  // namespace qm::api
