// The demo server as the program `make run` starts: its two first lines, and that a stop and
// continue (Ctrl+Z, then fg) leaves it serving.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "api/api_client.hpp"
#include "tests/support/child.hpp"
#include "tests/support/eventually.hpp"
#include "tests/support/temp_dir.hpp"
#include "testserver/demo/demo.hpp"

namespace {

// The program with its standard output on a pipe and its standard error in a file; killed
// when the test ends.
class Program {
 public:
  // Extra arguments go after the fixed ones. The child writes its output into the pipe and its
  // errors into the file. With errors on disk, a test can leave them unread without the child ever
  // blocking on a full pipe.
  explicit Program(const std::filesystem::path& home, std::vector<std::string> extra = {})
      : errors_(home / "stderr.txt") {
    std::vector<std::string> args{QM_TESTSERVER_PATH, "--demo", "--home", home.string(), "--seconds", "120"};
    args.insert(args.end(), extra.begin(), extra.end());
    int out[2];
    // A failed pipe leaves pid_ at -1 and output_ null, so line() returns an empty string and the
    // destructor has nothing to kill or close.
    if (::pipe2(out, O_CLOEXEC) != 0) return;
    // Both ends of the pipe and this file are close-on-exec, so a program started by exec keeps
    // just the copies placed at 1 and 2.
    int err = ::open(errors_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    pid_ = qm::testing::start_child(args, {{.from = out[1], .to = 1}, {.from = err, .to = 2}});
    if (err >= 0) ::close(err);
    ::close(out[1]);
    // This process has to give up its own write end first. While that stayed open, a read would
    // not meet end of file when the child ends, and line() would hang instead of returning empty.
    output_ = ::fdopen(out[0], "r");
  }
  // SIGKILL also ends a stopped child, and the wait reaps it. Once ended() has reaped the child,
  // its pid may belong to another process, so it must not be signalled again.
  ~Program() {
    if (pid_ > 0 && !exited_) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    if (output_) std::fclose(output_);
  }
  // Blocks until a newline, end of file or 511 characters, so a longer line arrives in pieces. A
  // blank line and end of output both come back as an empty string.
  std::string line() {
    char buffer[512];
    if (!output_ || !std::fgets(buffer, sizeof buffer, output_)) return {};
    std::string s(buffer);
    if (!s.empty() && s.back() == '\n') s.pop_back();
    return s;
  }
  pid_t pid() const { return pid_; }
  // Whether it has ended (reaped once).
  bool ended() {
    // A child can be reaped once; a second waitpid would fail, so the first success is remembered
    // here together with status_.
    if (exited_) return true;
    // With WNOHANG the call returns 0 while the child still runs, so just a match with the pid
    // counts as ended.
    exited_ = ::waitpid(pid_, &status_, WNOHANG) == pid_;
    return exited_;
  }
  // Its exit status once it has ended by itself; -1 otherwise.
  int exit_code() const { return exited_ && WIFEXITED(status_) ? WEXITSTATUS(status_) : -1; }
  // Reads the file anew on each call, so it shows what the child has written so far.
  std::string errors() const {
    std::ifstream in(errors_);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

 private:
  std::filesystem::path errors_;
  pid_t pid_ = -1;
  FILE* output_ = nullptr;
  bool exited_ = false;
  // Holds a meaning once exited_ is true, which is why exit_code() checks that first.
  int status_ = 0;
};

TEST(DemoProgram, PrintsItsAddressAndAccountAndServesOnAfterAStopAndContinue) {
  qm::testing::TempDir home{"qm-demo-program"};
  Program program(home.path);
  // The two initialisers run left to right, so address takes the first line and account the
  // second.
  std::string address = program.line(), account = program.line();
  ASSERT_TRUE(address.starts_with("https://127.0.0.1:")) << address;
  ASSERT_TRUE(account.starts_with("demo account: minji.kim ")) << account;
  // The password is what follows the last space: "demo account: minji.kim abc" gives "abc". The
  // prefix check above guarantees that there is a space.
  std::string password = account.substr(account.rfind(' ') + 1);
  auto client = qm::api::ApiClient::create(address, {}, home.path);
  ASSERT_TRUE(client);
  auto sign_in = [&] {
    return client->post_plain("/auth/login",
                              R"({"login":"minji.kim","password":")" + password + R"(","client":"desktop"})");
  };
  ASSERT_TRUE(sign_in());

  // SIGSTOP cannot be caught or ignored, so the stop is certain. On Linux some blocking calls,
  // epoll_wait among them, can fail with EINTR after a continue even without a handler; a serving
  // loop that ended on that would fail the tries below.
  ASSERT_EQ(::kill(program.pid(), SIGSTOP), 0);
  ASSERT_EQ(::kill(program.pid(), SIGCONT), 0);
  // Still there and answering, twice over, however the continue's wake-up fell.
  for (int i = 0; i < 2; ++i) {
    EXPECT_TRUE(sign_in()) << "after the continue, try " << i;
    EXPECT_FALSE(program.ended());
  }
  ASSERT_EQ(::kill(program.pid(), SIGTERM), 0);
  // The program ends some time after the signal, so this polls. The successful poll also reaps it,
  // and the destructor then sends no kill.
  EXPECT_TRUE(qm::testing::eventually([&] { return program.ended(); }));
}

TEST(DemoProgram, WritesEachGuestsSessionPrivatelyBeforeItIsReady) {
  qm::testing::TempDir home{"qm-demo-guests"};
  auto file = home.path / "guests.txt";
  Program program(home.path, {"--guests", "2", "--guest-token-file", file.string()});
  // Reading the address first fixes the order under test: the file is looked at without any
  // waiting, so it must have been written before this line was printed.
  std::string address = program.line();
  ASSERT_TRUE(address.starts_with("https://127.0.0.1:")) << address << program.errors();
  // there as soon as the address is printed, for the owner alone
  struct stat info {};
  ASSERT_EQ(::stat(file.c_str(), &info), 0);
  // The mask drops the file type bits that st_mode also carries and leaves the permissions.
  EXPECT_EQ(info.st_mode & 0777, 0600);
  std::ifstream in(file);
  std::vector<std::pair<std::string, std::string>> guests;
  for (std::string line; std::getline(in, line);) {
    std::istringstream fields(line);
    std::string id, token, rest;
    fields >> id >> token;
    // A third extraction fails when the line holds exactly two fields.
    EXPECT_FALSE(fields >> rest) << "more than two fields: " << line;
    guests.emplace_back(id, token);
  }
  // Must stop the test on a mismatch, because the next check indexes both entries.
  ASSERT_EQ(guests.size(), 2u);
  EXPECT_NE(guests[0].first, guests[1].first);
  for (const auto& [id, token] : guests) {
    auto client = qm::api::ApiClient::create(address, token, home.path);
    ASSERT_TRUE(client);
    // The server says whose session the token opens, which has to be the id written beside it in
    // the file.
    auto me = client->get_json("GET", "/users/@me", std::nullopt, std::nullopt);
    ASSERT_TRUE(me) << me.error().debug();
    const auto* user = qm::testserver::demo::member(*me, "user");
    ASSERT_NE(user, nullptr);
    EXPECT_EQ(qm::testserver::demo::text(*user, "id"), id);
  }
}

TEST(DemoProgram, RefusesABadGuestCountWithAClearMessage) {
  struct Case {
    std::vector<std::string> args;
    std::string_view message;
  };
  // 0 and 9 sit just outside the accepted range, "two" and "-1" are no valid counts either, and
  // the last two rows give one option without the other.
  const Case cases[] = {
      {{"--guests", "0", "--guest-token-file", "g.txt"}, "--guests takes a number from 1 to 8, not \"0\""},
      {{"--guests", "9", "--guest-token-file", "g.txt"}, "--guests takes a number from 1 to 8, not \"9\""},
      {{"--guests", "two", "--guest-token-file", "g.txt"}, "--guests takes a number from 1 to 8, not \"two\""},
      {{"--guests", "-1", "--guest-token-file", "g.txt"}, "--guests takes a number from 1 to 8, not \"-1\""},
      {{"--guests", "2"}, "--guests and --guest-token-file go together"},
      {{"--guest-token-file", "g.txt"}, "--guests and --guest-token-file go together"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.args[1]);
    qm::testing::TempDir home{"qm-demo-bad-guests"};
    Program program(home.path, c.args);
    // The empty string here is end of file: the program closed its output without printing an
    // address.
    EXPECT_EQ(program.line(), "") << "it started";
    EXPECT_TRUE(qm::testing::eventually([&] { return program.ended(); }));
    // Depends on the poll above having reaped the program; until then exit_code() gives -1.
    EXPECT_EQ(program.exit_code(), 2);
    EXPECT_NE(program.errors().find(c.message), std::string::npos) << program.errors();
    EXPECT_FALSE(std::filesystem::exists(home.path / "g.txt"));
  }
}

}  // namespace
