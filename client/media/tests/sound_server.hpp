#pragma once
// A sound server of the test's own: PulseAudio with no configuration but the modules given,
// listening on a socket in the test's folder, which PULSE_SERVER then names for this process.
// Stopped (and its folder removed) with the object.

#include <sys/types.h>

#include <string>
#include <vector>

#include "tests/support/temp_dir.hpp"

namespace qm::media::testing {

class SoundServer {
 public:
  // `modules`: "module-sine-source source_name=a frequency=440" and the like.
  explicit SoundServer(const std::vector<std::string>& modules);
  ~SoundServer();
  SoundServer(const SoundServer&) = delete;
  SoundServer& operator=(const SoundServer&) = delete;

  // True once the server answers on its socket.
  bool ready() const { return ready_; }

 private:
  qm::testing::TempDir dir_{"qm-media-pulse"};
  pid_t pid_ = -1;
  bool ready_ = false;
};

}  // namespace qm::media::testing
