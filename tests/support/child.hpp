#pragma once
// A helper program a test starts (a sound server, a display, a bus, the program under test) and
// stops again. The child ends with the thread that started it: a test process that crashes
// takes its children with it, so that none is left holding the test runner's output pipe open.
// Start children from the test's own thread (the one the test body runs on), never from a
// thread that ends before the child should.
//
//   pid_t pid = start_child({"Xvfb", "-displayfd", "3"}, {{.from = pipe_end, .to = 3}});
//   stop_child(pid);
//
//   ChildRun run = run_child({"sh", "-c", "exec qm-probe ..."}, "input", 60s);

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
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

// Called in a child just forked: the parent's death (its forking thread's end) kills the child.
// A change of the child's user or group clears that request, so it comes after any such change.
// False when the parent is already gone (it is not told then), and the child should end.
inline bool end_with_parent(pid_t parent) { return ::prctl(PR_SET_PDEATHSIG, SIGKILL) == 0 && ::getppid() == parent; }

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
  if (!end_with_parent(parent)) ::_exit(127);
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

// What a program run to its end wrote, and how it ended.
struct ChildRun {
  std::string out;       // its standard output
  std::string err;       // its standard error
  int status = -1;       // its exit status; -1 when it did not start, died of a signal or overran
  bool overran = false;  // still running (or its output still open) at the deadline, and killed then
};

// Runs a program with `input` as its standard input until it has ended and its output and
// error are closed, collecting both. One that is still at it `limit` after its start is killed,
// so that a program that hangs costs its test that long and leaves what it wrote so far.
inline ChildRun run_child(const std::vector<std::string>& args, std::string_view input,
                          std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  ChildRun run;
  // the input from memory: the program may read it or not, and never blocks the test
  const int in = ::memfd_create("qm-child-input", MFD_CLOEXEC);
  int out[2] = {-1, -1}, err[2] = {-1, -1};
  bool ready = in >= 0 && ::pipe2(out, O_CLOEXEC) == 0 && ::pipe2(err, O_CLOEXEC) == 0;
  for (std::size_t done = 0; ready && done < input.size();) {
    auto n = ::write(in, input.data() + done, input.size() - done);
    if (n < 0 && errno == EINTR) continue;
    ready = n > 0;
    done += n > 0 ? static_cast<std::size_t>(n) : 0;
  }
  ready = ready && ::lseek(in, 0, SEEK_SET) == 0;
  const pid_t pid =
      ready ? start_child(args, {{.from = in, .to = 0}, {.from = out[1], .to = 1}, {.from = err[1], .to = 2}}) : -1;
  for (int fd : {in, out[1], err[1]})
    if (fd >= 0) ::close(fd);
  if (pid < 0) {
    for (int fd : {out[0], err[0]})
      if (fd >= 0) ::close(fd);
    return run;
  }
  // Its end is watched as a descriptor beside the two pipes; where that is not offered, it is
  // waited for once both pipes have closed.
  const int end = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0U));
  pollfd watched[3] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}, {end, POLLIN, 0}};
  std::string* into[2] = {&run.out, &run.err};
  // poll skips an entry whose descriptor is negative: each is set so once its part is over
  while (watched[0].fd >= 0 || watched[1].fd >= 0 || watched[2].fd >= 0) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      run.overran = true;
      break;
    }
    const int n = ::poll(watched, 3, static_cast<int>(std::min<std::chrono::milliseconds::rep>(left.count(), INT_MAX)));
    if (n < 0 && errno != EINTR) {  // it cannot be watched: ended as one that overran
      run.overran = true;
      break;
    }
    for (int i = 0; n > 0 && i < 2; ++i) {
      if (watched[i].fd < 0 || watched[i].revents == 0) continue;
      char buffer[4096];
      auto got = ::read(watched[i].fd, buffer, sizeof buffer);
      if (got > 0) {
        into[i]->append(buffer, static_cast<std::size_t>(got));
      } else if (got == 0 || errno != EINTR) {
        ::close(watched[i].fd);
        watched[i].fd = -1;
      }
    }
    if (n > 0 && watched[2].fd >= 0 && watched[2].revents != 0) watched[2].fd = -1;
  }
  if (run.overran) ::kill(pid, SIGKILL);
  for (int i = 0; i < 2; ++i)
    if (watched[i].fd >= 0) ::close(watched[i].fd);
  if (end >= 0) ::close(end);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (!run.overran && WIFEXITED(status)) run.status = WEXITSTATUS(status);
  return run;
}

}  // namespace qm::testing
