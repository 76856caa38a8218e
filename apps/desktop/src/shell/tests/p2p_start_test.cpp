// The network preparation for direct transfers: once per executable path, remembered in the
// marker file, and tried again after a failure.

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "shell/p2p_start.hpp"
#include "tests/support/temp_dir.hpp"

namespace qm::desktop::shell {
namespace {

namespace fs = std::filesystem;

// A missing file reads as an empty string, so absence has to be checked separately.
std::string read_all(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

TEST(P2pStart, OncePerExecutablePathAndAgainAfterAFailure) {
  qm::testing::TempDir root{"qm-p2p-start"};
  // Neither "data" nor the folder below it exists, so the preparation has to create both before it
  // can write the marker.
  const fs::path folder = root.path / "data" / "com.quillmere.vedov";  // not there yet
  const fs::path marker = folder / "p2p-start";
  int opened = 0;
  bool binds = true;
  // Takes the place of the real sockets: counts each call and answers with the current step's
  // result.
  auto sockets = [&] {
    ++opened;
    return binds;
  };
  // The steps share one marker and depend on their order. The failed fifth step, for example, must
  // leave the path written by the fourth. In the last one, the byte FF cannot occur in UTF-8 and
  // becomes EF BF BD, the encoding of U+FFFD.
  struct Step {
    const char* what;
    fs::path executable;
    bool binds;
    bool opens;
    std::string marker;  // after the step; empty: no marker
  } steps[] = {
      {"a failed bind writes no marker", "/usr/bin/qm-desktop", false, true, ""},
      {"the first start that binds writes the path", "/usr/bin/qm-desktop", true, true, "/usr/bin/qm-desktop"},
      {"a second start from the same path opens nothing", "/usr/bin/qm-desktop", true, false, "/usr/bin/qm-desktop"},
      {"a moved executable opens again and replaces the marker", "/opt/vedov/qm-desktop", true, true,
       "/opt/vedov/qm-desktop"},
      {"a failure keeps the marker as it was", "/home/u/qm-desktop", false, true, "/opt/vedov/qm-desktop"},
      {"a path that is not UTF-8 is written with U+FFFD", "/tmp/q\xFFm", true, true, "/tmp/q\xEF\xBF\xBDm"},
  };
  for (const auto& s : steps) {
    binds = s.binds;
    const int before = opened;
    // The result tells whether the sockets were tried, not whether they bound: the first step
    // returns true although its bind fails.
    EXPECT_EQ(prepare_p2p_start(folder, s.executable, sockets), s.opens) << s.what;
    EXPECT_EQ(opened - before, s.opens ? 1 : 0) << s.what;
    if (s.marker.empty())
      EXPECT_FALSE(fs::exists(marker)) << s.what;
    else
      EXPECT_EQ(read_all(marker), s.marker) << s.what;
  }
}

TEST(P2pStart, BindsBothSocketsOnThisMachine) {
  EXPECT_TRUE(open_p2p_sockets());
  qm::testing::TempDir root{"qm-p2p-start"};
  // With no executable or socket function given, the defaults apply, so the marker must name the
  // running test program itself.
  prepare_p2p_start(root.path / "fresh");
  EXPECT_EQ(read_all(root.path / "fresh" / "p2p-start"), fs::canonical("/proc/self/exe").string());
}

}  // namespace
}  // namespace qm::desktop::shell
