#include "app/memory.hpp"

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

namespace qm::desktop::app {

namespace {

// Blocks from this size on are mapped on their own; setting it also keeps glibc from raising
// it after each large free, which would leave later large blocks in the heap.
constexpr int kMapFrom = 128 * 1024;
constexpr int kArenas = 4;

// The whole pages inside [begin, end).
void drop_pages(std::uintptr_t begin, std::uintptr_t end) {
  const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
  begin = (begin + page - 1) & ~(page - 1);
  end &= ~(page - 1);
  // Read-only pages of the executable: dropping them only means reading them again from disk.
  if (end > begin) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_DONTNEED);
}

}  // namespace

void tune_allocator() {
  mallopt(M_MMAP_THRESHOLD, kMapFrom);
  mallopt(M_ARENA_MAX, kArenas);
}

void release_unused(std::span<const context::StoredAsset> assets) {
  for (const auto& a : assets) {
    const auto begin = reinterpret_cast<std::uintptr_t>(a.stream.data());
    drop_pages(begin, begin + a.stream.size());
  }
  malloc_trim(0);
}

}  // namespace qm::desktop::app
