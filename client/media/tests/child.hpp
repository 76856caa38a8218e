#pragma once
// A helper program that a test starts (found on PATH) and stops again.

#include <spawn.h>
#include <sys/types.h>

#include <string>
#include <vector>

namespace qm::media::testing {

// The child's id, or -1 when it cannot start.
pid_t start_child(std::vector<std::string> args, const posix_spawn_file_actions_t* actions = nullptr);
// Asks it to end and waits for it; nothing for -1.
void stop_child(pid_t pid);

}  // namespace qm::media::testing
