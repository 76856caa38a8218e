/*
 * Spawns a program with the test's own environment and later ends it with SIGTERM, waiting so that
 * no zombie remains.
 */
#include "child.hpp"

#include <signal.h>
#include <sys/wait.h>

extern char** environ;

namespace qm::media::testing {

pid_t start_child(std::vector<std::string> args, const posix_spawn_file_actions_t* actions) {
  std::vector<char*> argv;
  argv.reserve(args.size() + 1);
  for (auto& a : args) argv.push_back(a.data());
  // posix_spawnp finds the end of the arguments by this null; the other pointers reach into args,
  // which outlives the call.
  argv.push_back(nullptr);
  pid_t pid = -1;
  if (args.empty() || ::posix_spawnp(&pid, argv[0], actions, nullptr, argv.data(), environ) != 0) return -1;
  return pid;
}

void stop_child(pid_t pid) {
  if (pid <= 0) return;
  ::kill(pid, SIGTERM);
  int status = 0;
  ::waitpid(pid, &status, 0);
}

}  // namespace qm::media::testing
