// Time-ordered identifiers.

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

#include "wire/uuid_v7.hpp"

namespace qm::wire {
namespace {

// Recovers the millisecond time from an identifier's first six bytes, most significant first, so
// final bytes 01 02 add 0x0102 = 258. The tests use it to hold new identifiers against the system
// clock, then check order and uniqueness with several threads generating at once.
std::uint64_t millis_of(const Uuid& id) {
  std::uint64_t ms = 0;
  for (int i = 0; i < 6; ++i) ms = ms << 8 | id.bytes[i];
  return ms;
}

TEST(UuidV7, VersionVariantAndTime) {
  // Must be read before the identifier is made, so it is a true lower bound; the upper bound
  // allows a second for a slow run.
  auto before =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
          .count();
  Uuid id = new_uuid_v7();
  EXPECT_EQ(id.bytes[6] >> 4, 7);
  EXPECT_EQ(id.bytes[8] >> 6, 2);
  EXPECT_GE(millis_of(id), static_cast<std::uint64_t>(before));
  EXPECT_LE(millis_of(id), static_cast<std::uint64_t>(before) + 1000);
  std::string text = id.to_string();
  EXPECT_EQ(text.size(), 36u);
  // Index 14 is the version digit: 8 digits, a hyphen, 4 digits and a hyphen come before it.
  EXPECT_EQ(text[14], '7');
}

TEST(UuidV7, StrictlyIncreasingAcrossThreads) {
  constexpr int kPerThread = 20000;
  // Sized before any thread starts, so the references they capture stay valid; each thread fills
  // its own vector and needs no lock.
  std::vector<std::vector<Uuid>> got(4);
  std::vector<std::thread> threads;
  threads.reserve(got.size());
  for (auto& out : got)
    threads.emplace_back([&out] {
      for (int i = 0; i < kPerThread; ++i) out.push_back(new_uuid_v7());
    });
  for (auto& t : threads) t.join();
  std::vector<Uuid> all;
  for (const auto& out : got) {
    // Order is checked within each thread, as the vectors don't record how the threads
    // interleaved.
    for (std::size_t i = 1; i < out.size(); ++i) ASSERT_LT(out[i - 1], out[i]);
    all.insert(all.end(), out.begin(), out.end());
  }
  // Sorting puts equal identifiers side by side, so one pass finds a repeat between any two
  // threads.
  std::sort(all.begin(), all.end());
  EXPECT_EQ(std::adjacent_find(all.begin(), all.end()), all.end());
}

}  // namespace
}  // namespace qm::wire
