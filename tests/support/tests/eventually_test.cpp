// The tests' wait for another thread's work answers whether the condition came true.

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "tests/support/eventually.hpp"

namespace qm::testing {
namespace {

using namespace std::chrono_literals;

TEST(Eventually, AnswersWhetherTheConditionCameTrue) {
  struct Case {
    int true_from;  // the check from which the condition holds; 0: never
    std::chrono::milliseconds limit;
    bool held;
    int checks;  // how many times the condition was asked
  };
  const Case cases[] = {
      {1, 0ms, true, 1},   // true at once: asked once, even with no time at all
      {2, 0ms, true, 2},   // the check after the limit still counts
      {0, 0ms, false, 2},  // never true
      {5, 10s, true, 5},   // keeps asking until it holds
  };
  for (const auto& c : cases) {
    int asked = 0;
    bool held = eventually([&] { return ++asked == c.true_from; }, c.limit);
    EXPECT_EQ(held, c.held) << c.true_from;
    EXPECT_EQ(asked, c.checks) << c.true_from;
  }
}

TEST(Eventually, SeesWhatAnotherThreadDoes) {
  std::atomic<bool> set{false};
  std::thread other([&] { set = true; });
  EXPECT_TRUE(eventually([&] { return set.load(); }));
  other.join();
}

}  // namespace
}  // namespace qm::testing
