// Random identifiers: their version and variant bits, and no repeats.

#include <gtest/gtest.h>

#include <array>
#include <set>

#include "wire/random.hpp"

namespace qm::wire {
namespace {

TEST(Random, UuidV4HasItsVersionAndVariantAndDoesNotRepeat) {
  std::set<std::string> seen;
  for (int i = 0; i < 1000; ++i) {
    Uuid id = new_uuid_v4();
    ASSERT_EQ(id.bytes[6] >> 4, 4) << id.to_string();
    ASSERT_EQ(id.bytes[8] >> 6, 2) << id.to_string();
    seen.insert(id.to_string());
  }
  EXPECT_EQ(seen.size(), 1000u);
}

TEST(Random, FillsEveryByteAsked) {
  // 64 zero bytes after a fill would be a fill that did not happen (odds of 2^-512).
  std::array<std::uint8_t, 65> bytes{};
  fill_random(std::span(bytes).first(64));
  EXPECT_NE(std::set<std::uint8_t>(bytes.begin(), bytes.begin() + 64), std::set<std::uint8_t>{0});
  EXPECT_EQ(bytes[64], 0) << "past the span";
  fill_random({});  // nothing asked: nothing to do
}

}  // namespace
}  // namespace qm::wire
