// The stored session when the Secret Service cannot be reached: one answer for every failure,
// and nothing written in its place.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>

#include "shell/session_store.hpp"
#include "tests/support/temp_dir.hpp"

namespace qm::desktop::shell {
namespace {

namespace fs = std::filesystem;

TEST(UnavailableStore, FailsWithOneTextAndWritesNoSecret) {
  ASSERT_EQ(setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent", 1), 0);
  qm::testing::TempDir home("qm-store");
  const fs::path& root = home.path;
  SessionStore store(root);

  auto saved = store.save_session("https://a.test", "tok-unavailable", true);
  ASSERT_FALSE(saved);
  EXPECT_EQ(saved.error(), "automatic login credential store unavailable");
  EXPECT_FALSE(fs::exists(root / "session.id"));
  EXPECT_FALSE(fs::exists(root / "last_server")) << "a failed save writes nothing";

  // A stored id whose credential cannot be reached.
  std::ofstream(root / "session.id", std::ios::binary) << "0123456789abcdef";
  EXPECT_EQ(store.load_stored_session().error(), "automatic login credential store unavailable");
  EXPECT_EQ(store.clear_stored_session().error(), "automatic login credential store unavailable");
  EXPECT_FALSE(fs::exists(root / "session.id")) << "the id goes before the credential";

  // Without automatic login nothing needs the store.
  EXPECT_TRUE(store.save_session("https://b.test", "tok-unavailable", false));
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    std::ifstream in(entry.path(), std::ios::binary);
    std::string content((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(content.find("tok-unavailable"), std::string::npos) << entry.path();
  }
  fs::remove_all(root);
}

}  // namespace
}  // namespace qm::desktop::shell
