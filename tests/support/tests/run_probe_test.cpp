// The probe runner of the tests, here with a shell in the probe's place: a probe that hangs
// fails its test with what it wrote so far, and one that ends answers its output and status.
#include "probe/run_probe.hpp"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

namespace qm::probe::testing {
namespace {

using namespace std::chrono_literals;

TEST(RunProbe, AnswersWhatTheProbeWroteAndItsStatus) {
  auto run = run_probe("-c 'read line; echo \"got $line\"; echo noise >&2; exit 4'", "input\n");
  EXPECT_EQ(run.out, "got input\n");
  EXPECT_EQ(run.status, 4);
}

TEST(RunProbe, AProbeThatHangsIsKilledAtItsDeadlineAndFailsTheTestWithItsOutput) {
  static qm::probe::testing::Run hung;  // static: the check of a failure reaches no other of the test's variables
  EXPECT_NONFATAL_FAILURE(hung = run_probe("-c 'echo so far; echo the error >&2; exec sleep 300'", "", "", 3s),
                          "so far\n\nand on its error output\nthe error\n");
  EXPECT_EQ(hung.out, "so far\n");
  EXPECT_EQ(hung.status, -1);
}

}  // namespace
}  // namespace qm::probe::testing
