#pragma once
// Runs the qm-probe program (path in QM_PROBE) with arguments and standard input, for tests.

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include <gtest/gtest.h>

namespace qm::probe::testing {

struct Run {
  std::string out;
  int status;
};

// `as` is put before the program: a command that runs it as another user, say.
inline Run run_probe(const std::string& args, const std::string& input, const std::string& as = "") {
  // A file of its own: tests of several programs run at once under `ctest -j`.
  std::string in_path = ::testing::TempDir() + "qm_probe_input_XXXXXX";
  int fd = ::mkstemp(in_path.data());
  EXPECT_GE(fd, 0) << "cannot create " << in_path;
  if (fd < 0) return {"", -1};
  FILE* f = ::fdopen(fd, "wb");
  std::fwrite(input.data(), 1, input.size(), f);
  std::fclose(f);
  std::string cmd = as + std::string(QM_PROBE) + " " + args + " < " + in_path + " 2>/dev/null";
  FILE* p = popen(cmd.c_str(), "r");
  Run r;
  char buf[4096];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
  int st = pclose(p);
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  ::unlink(in_path.c_str());
  return r;
}

}  // namespace qm::probe::testing
