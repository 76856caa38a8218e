#pragma once
// A PipeWire daemon of the test's own (its socket in the test's folder) with one video stream
// on it: a test pattern of the given size, offered as a screen would be. It has no session
// manager, so a reader's stream is linked to it by the test (link_reader).

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <string>

#include "tests/support/temp_dir.hpp"

namespace qm::media::testing {

class PipeWire {
 public:
  PipeWire(int width, int height);
  ~PipeWire();
  PipeWire(const PipeWire&) = delete;
  PipeWire& operator=(const PipeWire&) = delete;

  // The pattern's node once it is there; 0 before, or when the daemon did not start.
  std::uint32_t node() const { return node_; }
  // A new connection to the daemon (the caller's to close), as the portal hands one out; -1
  // when it cannot connect.
  int connect() const;
  // Links the pattern to the first input port of another client, waiting for one up to `limit`;
  // false when none came.
  bool link_reader(std::chrono::milliseconds limit) const;

 private:
  // What a PipeWire tool prints, run against this daemon.
  std::string tool(const std::string& command) const;

  qm::testing::TempDir dir_{"qm-media-pipewire"};
  pid_t daemon_ = -1, pattern_ = -1;
  std::uint32_t node_ = 0;
};

}  // namespace qm::media::testing
