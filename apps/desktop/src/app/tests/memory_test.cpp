#include "app/memory.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace qm::desktop::app {
namespace {

constexpr std::size_t kBytes = 64 * 4096;

// Resident kB of the mapping that starts at `at`, from /proc/self/smaps.
long resident_kb(const void* at) {
  std::ifstream smaps("/proc/self/smaps");
  char head[32];
  std::snprintf(head, sizeof head, "%lx-", reinterpret_cast<unsigned long>(at));
  bool inside = false;
  for (std::string line; std::getline(smaps, line);) {
    const std::string first = line.substr(0, line.find(' '));
    if (!first.ends_with(':'))
      inside = line.starts_with(head);
    else if (inside && first == "Rss:")
      return std::stol(line.substr(4));
  }
  return -1;
}

struct FileMapping {
  std::filesystem::path path;
  int fd = -1;
  unsigned char* bytes = nullptr;

  FileMapping(const std::string& name, int prot) : path(std::filesystem::current_path() / name) {
    std::vector<unsigned char> content(kBytes);
    for (std::size_t i = 0; i < kBytes; ++i) content[i] = static_cast<unsigned char>(i * 7);
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(content.data()), kBytes);
    fd = open(path.c_str(), O_RDONLY);
    fdatasync(fd);
    void* at = mmap(nullptr, kBytes, prot, MAP_PRIVATE, fd, 0);
    bytes = at == MAP_FAILED ? nullptr : static_cast<unsigned char*>(at);
  }
  ~FileMapping() {
    if (bytes) munmap(bytes, kBytes);
    if (fd >= 0) close(fd);
    std::filesystem::remove(path);
  }
  unsigned touch() const {
    unsigned sum = 0;
    for (std::size_t i = 0; i < kBytes; i += 4096) sum += bytes[i];
    return sum;
  }
};

TEST(ReleaseMappedFiles, DropsCleanFilePagesAndKeepsEveryWrittenOne) {
  // A read-only view of a file: its pages go, and read back the same.
  FileMapping clean("release-clean.bin", PROT_READ);
  // A private view written to and then made read-only, as the loader leaves relocated data,
  // and one still writable: their pages exist nowhere else and must stay.
  FileMapping relocated("release-relocated.bin", PROT_READ | PROT_WRITE);
  FileMapping written("release-written.bin", PROT_READ | PROT_WRITE);
  ASSERT_TRUE(clean.bytes && relocated.bytes && written.bytes);
  const unsigned sum = clean.touch();
  std::memset(relocated.bytes, 0xA5, kBytes);
  ASSERT_EQ(mprotect(relocated.bytes, kBytes, PROT_READ), 0);
  std::memset(written.bytes, 0x5A, kBytes);
  ASSERT_EQ(resident_kb(clean.bytes), static_cast<long>(kBytes / 1024));

  EXPECT_GT(release_mapped_files(), 0u);

  EXPECT_LT(resident_kb(clean.bytes), static_cast<long>(kBytes / 1024));
  EXPECT_EQ(clean.touch(), sum);
  for (std::size_t i = 0; i < kBytes; ++i) {
    ASSERT_EQ(relocated.bytes[i], 0xA5) << "relocated byte " << i;
    ASSERT_EQ(written.bytes[i], 0x5A) << "written byte " << i;
  }
}

}  // namespace
}  // namespace qm::desktop::app
