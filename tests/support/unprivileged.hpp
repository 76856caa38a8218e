#pragma once
// Runs a check in a child process as a user without privileges ("nobody" when the test runs
// as root, who may write any file, else the test's own user), so that what the system refuses
// to such a user is refused in the test too. The child runs only `body`, which should make
// plain system calls: the parent's other threads do not exist in it. Like the helpers of
// child.hpp, the child ends with the thread that started it, so a test that crashes while the
// check runs leaves nothing behind.

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

#include "tests/support/child.hpp"

namespace qm::testing {

inline constexpr uid_t kNobody = 65534;

// The child's exit status (body's answer), or -1 when it could not run or died.
inline int run_unprivileged(const std::function<int()>& body) {
  const pid_t parent = ::getpid();
  pid_t pid = ::fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    if (::geteuid() == 0 && (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0))
      ::_exit(125);
    // after the change of user, which would clear it
    if (!end_with_parent(parent)) ::_exit(125);
    ::_exit(body());
  }
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace qm::testing
