// The tests' helper programs: they end with a test process that crashes, and get exactly the
// descriptors and environment they are given.
#include "tests/support/child.hpp"
#include "tests/support/unprivileged.hpp"

#include <gtest/gtest.h>
#include <poll.h>

#include <string>

namespace qm::testing {
namespace {

using namespace std::chrono_literals;

// Everything written to `fd` until every writer is gone; nullopt when a writer is still there
// after `limit_ms` (a bound for a broken helper, not a measure of speed).
std::optional<std::string> read_to_end(int fd, int limit_ms = 60'000) {
  std::string out;
  pollfd wait{fd, POLLIN, 0};
  while (::poll(&wait, 1, limit_ms) == 1) {
    char buffer[256];
    auto n = ::read(fd, buffer, sizeof buffer);
    if (n <= 0) return out;
    out.append(buffer, static_cast<std::size_t>(n));
  }
  return std::nullopt;
}

struct Pipe {
  int fds[2] = {-1, -1};
  Pipe() { EXPECT_EQ(::pipe2(fds, O_CLOEXEC), 0); }
  ~Pipe() {
    close_read();
    close_write();
  }
  Pipe(const Pipe&) = delete;
  Pipe& operator=(const Pipe&) = delete;
  int read_end() const { return fds[0]; }
  int write_end() const { return fds[1]; }
  void close_read() { close(0); }
  void close_write() { close(1); }

 private:
  void close(int i) {
    if (fds[i] >= 0) ::close(fds[i]);
    fds[i] = -1;
  }
};

// A test process (here a child of the test) that starts a long-lived helper with the test
// runner's pipe as its output, then crashes: the helper goes with it and the pipe reaches its
// end, as a runner waiting for the test's output needs. Each way a test starts a helper: a
// program, and a check run as another user (whose change of user must not undo the tie).
TEST(Child, EndsWhenTheProcessThatStartedItCrashes) {
  // Each starts a helper that holds `output` open and sends its id to `told`, and then waits.
  const struct {
    const char* what;
    void (*start)(int output, int told);
  } starts[] = {
      {"a program",
       [](int output, int told) {
         pid_t helper = start_child({"sleep", "300"}, {{.from = output, .to = 1}});
         if (helper <= 0) ::_exit(2);
         if (::write(told, &helper, sizeof helper) != sizeof helper) ::_exit(3);
         ::pause();
       }},
      {"an unprivileged check",
       [](int, int told) {
         run_unprivileged([told] {
           pid_t helper = ::getpid();
           if (::write(told, &helper, sizeof helper) != sizeof helper) return 3;
           ::pause();
           return 0;
         });
       }},
  };
  for (const auto& start : starts) {
    SCOPED_TRACE(start.what);
    Pipe output;  // what the runner reads
    Pipe told;    // the helper's id, to clean up after a helper that outlived its parent
    const pid_t crashing = ::fork();
    ASSERT_GE(crashing, 0);
    if (crashing == 0) {
      start.start(output.write_end(), told.write_end());
      ::_exit(4);
    }
    output.close_write();
    told.close_write();
    pid_t helper = -1;
    ASSERT_EQ(::read(told.read_end(), &helper, sizeof helper), static_cast<ssize_t>(sizeof helper))
        << "the helper did not start";
    ::kill(crashing, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(crashing, &status, 0), crashing);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    auto rest = read_to_end(output.read_end());
    if (!rest) ::kill(helper, SIGKILL);
    EXPECT_TRUE(rest.has_value()) << "the helper outlived the crashed process and held its pipe open";
  }
}

// Descriptors handed on land where asked even when one's source is another's target; nothing
// else of the test's reaches the child, and a given environment replaces the test's.
TEST(Child, GetsTheDescriptorsAndEnvironmentItIsGiven) {
  // the two sources at 60 and 61, each where the other is to go, and one open in the test and
  // inheritable, but not handed on, at 62
  Pipe first, second;
  for (int fd : {60, 61, 62}) ASSERT_EQ(::fcntl(fd, F_GETFD), -1) << fd << " is taken";
  ASSERT_EQ(::dup2(first.write_end(), 60), 60);
  ASSERT_EQ(::dup2(second.write_end(), 61), 61);
  int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  ASSERT_EQ(::dup2(null, 62), 62);
  ::close(null);
  std::string script =
      "echo one >&61; echo two >&60; echo \"$QM_GIVEN$HOME\" >&61; if (: >&62) 2>/dev/null; then echo leaked >&60; fi";
  pid_t pid = start_child({"bash", "-c", script}, {{.from = 60, .to = 61}, {.from = 61, .to = 60}},
                          std::vector<std::string>{"QM_GIVEN=given", "PATH=/usr/bin:/bin"});
  for (int fd : {60, 61, 62}) ::close(fd);
  first.close_write();
  second.close_write();
  ASSERT_GT(pid, 0);
  EXPECT_EQ(read_to_end(first.read_end()), "one\ngiven\n");
  EXPECT_EQ(read_to_end(second.read_end()), "two\n");
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

// A program run to its end: what it wrote on both outputs and its status; one that is still at
// it at the deadline (writing or not, its outputs open or closed) is killed and answers what it
// wrote so far. The limit of the hanging cases is what they must reach; the others' is a bound.
TEST(Child, RunsAProgramToItsEndOrItsDeadline) {
  const std::string mebibyte(1 << 20, 'x');
  const struct {
    const char* what;
    std::vector<std::string> args;
    std::string input;
    std::chrono::milliseconds limit;
    ChildRun expected;
  } cases[] = {
      {"reads its input and fails", {"sh", "-c", "cat; echo bad >&2; exit 3"}, "given\n", 60s, {"given\n", "bad\n", 3}},
      // more than a pipe holds on each output, the error output first, and input it never reads
      {"writes much to both outputs",
       {"sh", "-c", "head -c 300000 /dev/zero | tr '\\0' e >&2; head -c 5; head -c 200000 /dev/zero | tr '\\0' o"},
       mebibyte,
       60s,
       {"xxxxx" + std::string(200000, 'o'), std::string(300000, 'e'), 0}},
      {"ignores its input", {"true"}, mebibyte, 60s, {"", "", 0}},
      {"hangs after a line",
       {"sh", "-c", "echo so far; echo and here >&2; exec sleep 300"},
       "",
       3s,
       {"so far\n", "and here\n", -1, true}},
      {"closes its outputs and hangs",
       {"sh", "-c", "echo before; exec sleep 300 >&- 2>&-"},
       "",
       3s,
       {"before\n", "", -1, true}},
      {"dies of a signal", {"sh", "-c", "echo up; kill -9 $$"}, "", 60s, {"up\n", "", -1}},
      {"is not there", {"qm-no-such-program-here"}, "", 60s, {"", "", -1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto run = run_child(c.args, c.input, c.limit);
    EXPECT_EQ(run.out, c.expected.out);
    EXPECT_EQ(run.err, c.expected.err);
    EXPECT_EQ(run.status, c.expected.status);
    EXPECT_EQ(run.overran, c.expected.overran);
  }
}

TEST(Child, AProgramThatIsNotThereDoesNotStart) {
  EXPECT_EQ(start_child({"qm-no-such-program-here"}), -1);
  EXPECT_EQ(start_child({}), -1);
}

}  // namespace
}  // namespace qm::testing
