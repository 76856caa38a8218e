#pragma once
// Every duration the gateway client waits for, in one value, so that a test can run the
// whole connection life on a small scale.

#include <chrono>
#include <filesystem>

namespace qm::gateway {

struct Timing {
  // Limit on one connection attempt, from its start to the end of the handshake.
  std::chrono::milliseconds connect_timeout{10'000};
  // A heartbeat goes out this long after a session starts, then at the same period.
  std::chrono::milliseconds heartbeat{30'000};
  // A session is given up at a tick when strictly more than this has passed since the last
  // message arrived.
  std::chrono::milliseconds dead_after{60'000};
  // The first wait before reconnecting; doubled after each wait that ran to its end, up to
  // the ceiling.
  std::chrono::milliseconds initial_backoff{1'000};
  std::chrono::milliseconds max_backoff{30'000};
};

struct Settings {
  Timing timing;
  // Where a loopback server's development certificate is looked for (see
  // api/dev_certificate.hpp); empty: trust the system's roots only.
  std::filesystem::path base_folder;
};

}  // namespace qm::gateway
