#include "app/memory.hpp"

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>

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

std::size_t release_mapped_files() {
  std::ifstream maps("/proc/self/maps");
  std::size_t handed = 0;
  for (std::string line; std::getline(maps, line);) {
    // start-end perms offset dev inode path
    unsigned long begin = 0, end = 0;
    char perms[5] = {};
    int path_at = 0;
    if (std::sscanf(line.c_str(), "%lx-%lx %4s %*s %*s %*s %n", &begin, &end, perms, &path_at) < 3) continue;
    const bool file = path_at > 0 && static_cast<std::size_t>(path_at) < line.size() && line[path_at] == '/';
    // Writable mappings stay as they are; reclaim keeps every page of the rest that is not a
    // clean copy of its file (it would have to be swapped, and is left where there is none).
    if (perms[1] == 'w' || !file) continue;
    if (madvise(reinterpret_cast<void*>(begin), end - begin, MADV_PAGEOUT) == 0) ++handed;
  }
  return handed;
}

}  // namespace qm::desktop::app
