/*
 * Runs PulseAudio as a child process: the constructor sets the environment, starts the server with
 * one "-L" pair per module, then polls for its socket file, and the destructor stops it. The
 * environment variables belong to the whole process and are not restored afterwards.
 */
#include "sound_server.hpp"

#include "tests/support/child.hpp"

#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <thread>

namespace qm::media::testing {

SoundServer::SoundServer(const std::vector<std::string>& modules) {
  auto socket = dir_.path / "native";
  // The server keeps its runtime and state files under the test's folder, not the user's.
  ::setenv("HOME", dir_.path.c_str(), 1);
  ::setenv("PULSE_RUNTIME_PATH", (dir_.path / "run").c_str(), 1);
  ::setenv("PULSE_STATE_PATH", (dir_.path / "state").c_str(), 1);
  std::vector<std::string> args{"pulseaudio",
                                "-n",
                                "--daemonize=no",
                                "--exit-idle-time=-1",
                                "--disallow-exit",
                                "--log-target=stderr",
                                "--log-level=error",
                                "-L",
                                "module-native-protocol-unix auth-anonymous=1 socket=" + socket.string()};
  // Two entries per module: two modules bring the nine fixed arguments to 13.
  args.reserve(args.size() + 2 * modules.size());
  for (const auto& module : modules) {
    args.push_back("-L");
    args.push_back(module);
  }
  pid_ = qm::testing::start_child(args);
  // Without a child, PULSE_SERVER is left as it was and ready_ stays false.
  if (pid_ <= 0) return;
  ::setenv("PULSE_SERVER", ("unix:" + socket.string()).c_str(), 1);
  // Up to 100 tries 50 ms apart, so about five seconds before giving up with ready_ false.
  for (int i = 0; i < 100 && !ready_; ++i) {
    std::error_code ec;
    ready_ = std::filesystem::exists(socket, ec);
    if (!ready_) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

// The body runs before dir_ is destroyed, so the server stops before its folder goes.
SoundServer::~SoundServer() { qm::testing::stop_child(pid_); }

}  // namespace qm::media::testing
