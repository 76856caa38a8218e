// The stored session against a real Secret Service (run under scripts/with-keyring.sh).

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <fstream>

#include "shell/session_store.hpp"
#include "tests/support/temp_dir.hpp"

namespace qm::desktop::shell {
namespace {

namespace fs = std::filesystem;

// The members are initialised in this order and build on each other: the folder needs root, and
// the store needs the folder. The separate credential store uses the same application id as the
// session store's default, so it sees the same accounts.
struct Store : ::testing::Test {
  qm::testing::TempDir root{"qm-store"};
  fs::path folder = root.path / "data" / "app";
  SessionStore store{folder};
  platform::CredentialStore credentials{std::string(kAppIdentifier)};

  // Gives an empty string for a missing file too; tests that care about the difference use
  // exists().
  std::string read(std::string_view name) const {
    std::ifstream in(folder / name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  // Creates the folder first, since a test may write before anything was saved. The stream is a
  // temporary, so the file is closed when the statement ends and the store then reads complete
  // content.
  void write(std::string_view name, std::string_view content) const {
    fs::create_directories(folder);
    std::ofstream(folder / name, std::ios::binary) << content;
  }
  bool exists(std::string_view name) const { return fs::exists(folder / name); }
  // The account named by "session.id".
  std::string account() const {
    // Two layers are checked: whether reading worked, and whether there was an id. EXPECT is used
    // because ASSERT cannot return from a function that has a result.
    auto id = store.read_session_file();
    EXPECT_TRUE(id && *id);
    return id && *id ? (*id)->to_string() : "";
  }
  // None means that the account holds no secret; a read that fails also fails the test.
  std::optional<std::string> secret(const std::string& account) const {
    auto s = credentials.read(account);
    EXPECT_TRUE(s);
    return s ? *s : std::nullopt;
  }
  static unsigned mode(const fs::path& p) {
    struct stat st {};
    ::stat(p.c_str(), &st);
    // Drops the file type and keeps the permission bits.
    return st.st_mode & 0777;
  }
};

TEST_F(Store, ASavedSessionLoadsBackUnderTheIdInTheFile) {
  ASSERT_TRUE(store.save_session("https://chat.quillmere.test", "tok-1", true));
  auto loaded = store.load_stored_session();
  ASSERT_TRUE(loaded && *loaded);
  EXPECT_EQ((*loaded)->server_url, "https://chat.quillmere.test");
  EXPECT_EQ((*loaded)->token.reveal(), "tok-1");
  EXPECT_EQ(read("session.id").size(), 16u);
  std::string id = account();
  EXPECT_EQ(id.size(), 36u);
  // In the text form, eight digits, a dash, four digits and another dash come first, so index 14
  // is the version digit.
  EXPECT_EQ(id[14], '7') << "a version-7 id";
  EXPECT_EQ(secret(id), R"({"server_url":"https://chat.quillmere.test","token":"tok-1"})");
  EXPECT_EQ(read("last_server"), "https://chat.quillmere.test");
  EXPECT_EQ(mode(folder), 0700u);
  EXPECT_EQ(mode(folder / "session.id"), 0600u);
  EXPECT_EQ(mode(folder / "last_server"), 0600u);
  // The token must not end up in the data folder; the file holds nothing but the id.
  EXPECT_EQ(read("session.id").find("tok-1"), std::string::npos);
}

TEST_F(Store, EachSaveReplacesTheStoredSession) {
  ASSERT_TRUE(store.save_session("https://a.test", "tok-a", true));
  std::string first = account();
  // The new session gets a fresh id, so the old credential would stay behind under its own account
  // if saving did not clear it first.
  ASSERT_TRUE(store.save_session("https://b.test", "tok-b", true));
  std::string second = account();
  EXPECT_NE(first, second);
  EXPECT_EQ(secret(first), std::nullopt) << "the first credential is gone";
  EXPECT_TRUE(secret(second));

  // Without automatic sign-in the earlier session is still cleared, and only the last server is
  // written.
  ASSERT_TRUE(store.save_session("https://c.test", "tok-c", false));
  EXPECT_FALSE(exists("session.id"));
  EXPECT_EQ(secret(second), std::nullopt);
  EXPECT_EQ(read("last_server"), "https://c.test");
  auto loaded = store.load_stored_session();
  ASSERT_TRUE(loaded);
  EXPECT_EQ(*loaded, std::nullopt);
}

TEST_F(Store, IdsThatNameNoSessionCountAsNone) {
  // Lengths of 15, 17 and 0 bytes, around the 16 that an id must have.
  const std::string_view bad_ids[] = {std::string_view("0123456789abcde", 15), "0123456789abcdefg", ""};
  for (auto bad : bad_ids) {
    // Both files are written again for each case because the load deletes them.
    write("session.id", bad);
    write("session.json", R"({"token":"old"})");
    auto loaded = store.load_stored_session();
    ASSERT_TRUE(loaded) << loaded.error();
    EXPECT_EQ(*loaded, std::nullopt) << bad.size();
    EXPECT_FALSE(exists("session.id")) << bad.size();
    EXPECT_FALSE(exists("session.json"));
  }
  // An id whose credential vanished: forgotten on load; clearing then succeeds.
  write("session.id", "0123456789abcdef");
  // These 16 bytes pass as an id, but no credential was ever stored under it.
  auto loaded = store.load_stored_session();
  ASSERT_TRUE(loaded);
  EXPECT_EQ(*loaded, std::nullopt);
  EXPECT_FALSE(exists("session.id"));
  write("session.json", "{}");
  // No id is left at this point, and clearing nothing still counts as success.
  EXPECT_TRUE(store.clear_stored_session());
  EXPECT_FALSE(exists("session.json")) << "clearing reads the id, which deletes the old file";
}

TEST_F(Store, ASecretThatIsNoStoredSessionIsAnErrorAndNothingIsDeleted) {
  ASSERT_TRUE(store.save_session("https://a.test", "tok-a", true));
  std::string id = account();
  // Overwrites the secret under the same account with JSON that lacks its closing brace, so the id
  // still leads to it but it cannot be parsed.
  ASSERT_TRUE(credentials.write(id, R"({"server_url":"https://a.test","token":"leaked-secret-77")"));
  auto loaded = store.load_stored_session();
  ASSERT_FALSE(loaded);
  // The error text may end up where others can read it, so it must not quote the secret.
  EXPECT_EQ(loaded.error().find("leaked-secret-77"), std::string::npos) << loaded.error();
  EXPECT_TRUE(exists("session.id"));
  EXPECT_TRUE(secret(id));
}

TEST_F(Store, LastServerIsTheFileUnchangedOrNone) {
  EXPECT_EQ(store.last_server(), std::nullopt);
  write("last_server", " https://a.test/ \n");
  // Spaces, the trailing slash and the newline all come back, because the address is not trimmed
  // or normalised.
  EXPECT_EQ(store.last_server(), " https://a.test/ \n");
  write("last_server", "\xff\xfe");
  EXPECT_EQ(store.last_server(), std::nullopt) << "not UTF-8";
  // A last_server that cannot be written (a folder in its place, which no user can replace
  // with a file) does not fail the save.
  fs::remove(folder / "last_server");
  // The inner folder keeps "last_server" from being empty, so it cannot simply be removed to make
  // room for the file.
  fs::create_directories(folder / "last_server" / "held");
  auto saved = store.save_session("https://new.test", "tok", false);
  EXPECT_TRUE(saved) << saved.error();
  EXPECT_TRUE(fs::is_directory(folder / "last_server"));
}

TEST_F(Store, AFolderThatCannotBeFoundFailsEveryOperationButLastServer) {
  SessionStore lost(std::unexpected(std::string("no data folder")));
  EXPECT_EQ(lost.save_session("https://a.test", "t", true).error(), "no data folder");
  EXPECT_EQ(lost.load_stored_session().error(), "no data folder");
  EXPECT_EQ(lost.clear_stored_session().error(), "no data folder");
  // last_server() has no way to report an error, so a lost folder looks the same as no server.
  EXPECT_EQ(lost.last_server(), std::nullopt);
}

TEST_F(Store, AnIdThatCannotBeReadFailsTheSaveAndWritesNothing) {
  fs::create_directories(folder / "session.id");  // a folder where the file should be
  fs::create_directories(folder / "session.id" / "x");
  // Saving clears the old session first, and that needs the id. The save stops there, before the
  // last server is recorded, which the missing file below confirms.
  auto saved = store.save_session("https://a.test", "tok-a", true);
  ASSERT_FALSE(saved);
  EXPECT_FALSE(exists("last_server"));
}

}  // namespace
}  // namespace qm::desktop::shell
