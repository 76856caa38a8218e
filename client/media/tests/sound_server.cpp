#include "sound_server.hpp"

#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <thread>

extern char** environ;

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
  for (const auto& module : modules) {
    args.push_back("-L");
    args.push_back(module);
  }
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  if (::posix_spawnp(&pid_, "pulseaudio", nullptr, nullptr, argv.data(), environ) != 0) {
    pid_ = -1;
    return;
  }
  ::setenv("PULSE_SERVER", ("unix:" + socket.string()).c_str(), 1);
  for (int i = 0; i < 100 && !ready_; ++i) {
    std::error_code ec;
    ready_ = std::filesystem::exists(socket, ec);
    if (!ready_) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

SoundServer::~SoundServer() {
  if (pid_ <= 0) return;
  ::kill(pid_, SIGTERM);
  int status = 0;
  ::waitpid(pid_, &status, 0);
}

}  // namespace qm::media::testing
