#pragma once
// Attachment images served to the page by the "qmfile" scheme, kept in memory up to 96 MiB
// in all and dropped oldest first; entries are never refreshed.

#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "wire/uuid.hpp"

namespace qm::desktop::files {

using SharedBytes = std::shared_ptr<const std::vector<std::uint8_t>>;

struct CachedImage {
  SharedBytes bytes;
  std::string content_type;
};

class PreviewCache {
 public:
  static constexpr std::uint64_t kBound = 100'663'296;

  std::optional<CachedImage> lookup(const wire::Uuid& id) const {
    std::lock_guard lock(mutex_);
    for (const auto& e : entries_)
      if (e.id == id) return CachedImage{e.bytes, e.content_type};
    return std::nullopt;
  }
  // Keeps the stored image when `id` is there already.
  void insert(const wire::Uuid& id, SharedBytes bytes, std::string content_type) {
    std::lock_guard lock(mutex_);
    for (const auto& e : entries_)
      if (e.id == id) return;
    total_ += bytes->size();
    entries_.push_back({id, std::move(bytes), std::move(content_type)});
    while (total_ > kBound && !entries_.empty()) {
      total_ -= entries_.front().bytes->size();
      entries_.pop_front();
    }
  }
  void clear() {
    std::lock_guard lock(mutex_);
    entries_.clear();
    total_ = 0;
  }
  std::uint64_t total() const {
    std::lock_guard lock(mutex_);
    return total_;
  }

 private:
  struct Entry {
    wire::Uuid id;
    SharedBytes bytes;
    std::string content_type;
  };
  mutable std::mutex mutex_;
  std::deque<Entry> entries_;
  std::uint64_t total_ = 0;
};

}  // namespace qm::desktop::files
