#pragma once
// A helper program a test starts (a sound server, a display, a bus, the program under test) and
// stops again. The child ends with the thread that started it: a test process that crashes
// takes its children with it, so that none is left holding the test runner's output pipe open.
// Start children from the test's own thread (the one the test body runs on), never from a
// thread that ends before the child should.
//
//   pid_t pid = start_child({"Xvfb", "-displayfd", "3"}, {{.from = pipe_end, .to = 3}});
//   stop_child(pid);

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

extern char** environ;  // NOLINT(readability-redundant-declaration): unistd.h declares it only with _GNU_SOURCE

namespace qm::testing {

// A descriptor of the test's that the child gets as `to`. Beyond standard input, output and
// error, the child keeps only these.
struct ChildFd {
  int from = -1;
  int to = -1;
};

inline constexpr std::size_t kMaxChildFds = 8;

// The program's path: as given when it names a folder, else the first executable on PATH.
inline std::optional<std::string> find_program(const std::string& name) {
  if (name.find('/') != std::string::npos) return name;
  const char* path = std::getenv("PATH");
  std::string_view rest = path ? path : "/usr/bin:/bin";
  while (!rest.empty()) {
    auto colon = rest.find(':');
    std::string dir(rest.substr(0, colon));
    rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
    std::string candidate = (dir.empty() ? std::string(".") : dir) + "/" + name;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return std::nullopt;
}

// The child's id, or -1 when it cannot start (at most kMaxChildFds descriptors). `env`: its whole environment instead
// of the test's.
inline pid_t start_child(const std::vector<std::string>& args, const std::vector<ChildFd>& fds = {},
                         const std::optional<std::vector<std::string>>& env = std::nullopt) {
  if (args.empty() || fds.size() > kMaxChildFds) return -1;
  auto program = find_program(args[0]);
  if (!program) return -1;
  // everything the child needs is made before the fork: between fork and exec it calls only
  // what is safe in the child of a process with threads
  std::vector<char*> argv;
  argv.reserve(args.size() + 1);
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  std::vector<char*> envp;
  if (env) {
    envp.reserve(env->size() + 1);
    for (const auto& e : *env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
  }
  char* const* child_env = env ? envp.data() : environ;
  int highest = 2;
  for (const auto& fd : fds) highest = std::max(highest, fd.to);
  const pid_t parent = ::getpid();
  const pid_t pid = ::fork();
  if (pid != 0) return pid;
  // The parent's death (its starting thread's end) kills the child; a parent already gone
  // before the request took effect is not told, so that is checked once it holds.
  if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || ::getppid() != parent) ::_exit(127);
  // each descriptor first above every target, so that one moved in does not overwrite the
  // source of another; then into place, and the rest closed
  int held[kMaxChildFds];
  const int count = static_cast<int>(fds.size());
  for (int i = 0; i < count; ++i) {
    held[i] = ::fcntl(fds[static_cast<std::size_t>(i)].from, F_DUPFD, highest + 1);
    if (held[i] < 0) ::_exit(127);
  }
  for (int i = 0; i < count; ++i)
    if (::dup2(held[i], fds[static_cast<std::size_t>(i)].to) < 0) ::_exit(127);
  ::syscall(SYS_close_range, static_cast<unsigned>(highest + 1), UINT_MAX, 0U);
  ::execve(program->c_str(), argv.data(), child_env);
  ::_exit(127);
}

// Asks it to end and waits for it; nothing for -1.
inline void stop_child(pid_t pid) {
  if (pid <= 0) return;
  ::kill(pid, SIGTERM);
  int status = 0;
  ::waitpid(pid, &status, 0);
}

}  // namespace qm::testing
