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

}  // namespace

void release_pages(std::span<const unsigned char> bytes) {
  const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
  const auto begin = (reinterpret_cast<std::uintptr_t>(bytes.data()) + page - 1) & ~(page - 1);
  const auto end = (reinterpret_cast<std::uintptr_t>(bytes.data()) + bytes.size()) & ~(page - 1);
  // Read-only, never written pages: dropping them only means reading them again.
  if (end > begin) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_DONTNEED);
}

void tune_allocator() {
  mallopt(M_MMAP_THRESHOLD, kMapFrom);
  mallopt(M_ARENA_MAX, kArenas);
}

void release_unused() { malloc_trim(0); }

}  // namespace qm::desktop::app
