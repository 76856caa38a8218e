#pragma once
// Runs the qm-probe program (path in QM_PROBE) with arguments and standard input, for tests.

#include <chrono>
#include <string>

#include <gtest/gtest.h>

#include "tests/support/child.hpp"

namespace qm::probe::testing {

struct Run {
  std::string out;
  int status;
};

// Far beyond any probe's run on a loaded machine, and well within ctest's limit for one test:
// a probe that hangs fails its test with what it wrote, instead of holding it until ctest ends it.
inline constexpr std::chrono::seconds kProbeLimit{60};

// `args` as a shell reads them; `as` is put before the program: a command that runs it as
// another user, say. The status is -1 when the probe died of a signal or did not end in time.
inline Run run_probe(const std::string& args, const std::string& input, const std::string& as = "",
                     std::chrono::milliseconds limit = kProbeLimit) {
  auto run = qm::testing::run_child({"/bin/sh", "-c", "exec " + as + std::string(QM_PROBE) + " " + args}, input, limit);
  if (run.overran)
    ADD_FAILURE() << "qm-probe " << args << " had not ended after " << limit.count() << " ms and was killed; it wrote\n"
                  << run.out << "\nand on its error output\n"
                  << run.err;
  return {std::move(run.out), run.status};
}

}  // namespace qm::probe::testing
