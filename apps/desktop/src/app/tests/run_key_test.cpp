#include <gtest/gtest.h>

#include <algorithm>

#include "app/run_key.hpp"

namespace qm::desktop::app {
namespace {

TEST(RunKey, IsDrawnFreshFromTheSystemAndNeverWhenTheSourceFails) {
  auto first = draw_run_key(), second = draw_run_key();
  ASSERT_TRUE(first && second);
  EXPECT_EQ(first->size(), 48u);
  EXPECT_TRUE(std::ranges::all_of(*first, [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }));
  EXPECT_NE(*first, *second);
  // A source that fails after writing something, or without writing anything: no key.
  const RandomFill failing[] = {
      [](std::span<unsigned char> bytes) {
        std::ranges::fill(bytes, 7);
        return false;
      },
      [](std::span<unsigned char>) { return false; },
  };
  for (const auto& fill : failing) EXPECT_EQ(draw_run_key(fill), std::nullopt);
}

}  // namespace
}  // namespace qm::desktop::app
