#pragma once
// What qm-desktop does without a display: version, build information and the embedded assets.

#include <optional>
#include <string>
#include <vector>

namespace qm::desktop::app {

struct Options {
  std::optional<std::string> server;  // --server URL: the default server of this run
  bool automation = false;            // --automation: a WebDriver session may drive the window (tests)
};

// Runs a headless flag and answers the exit code, or none when the window should start.
// `options` receives the flags that shape a windowed run.
std::optional<int> run_headless(const std::vector<std::string>& args, Options& options);

}  // namespace qm::desktop::app
