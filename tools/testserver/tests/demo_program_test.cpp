// The demo server as the program `make run` starts: its two first lines, and that a stop and
// continue (Ctrl+Z, then fg) leaves it serving.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "api/api_client.hpp"
#include "tests/support/eventually.hpp"
#include "tests/support/temp_dir.hpp"

namespace {

// The program with its standard output on a pipe; killed when the test ends.
class Program {
 public:
  explicit Program(const std::filesystem::path& home) {
    int out[2];
    if (::pipe(out) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(out[1], 1);
      ::close(out[0]);
      ::close(out[1]);
      ::execl(QM_TESTSERVER_PATH, QM_TESTSERVER_PATH, "--demo", "--home", home.c_str(), "--seconds", "120",
              static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(out[1]);
    output_ = ::fdopen(out[0], "r");
  }
  ~Program() {
    if (pid_ > 0 && !exited_) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    if (output_) std::fclose(output_);
  }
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
    if (exited_) return true;
    int status = 0;
    exited_ = ::waitpid(pid_, &status, WNOHANG) == pid_;
    return exited_;
  }

 private:
  pid_t pid_ = -1;
  FILE* output_ = nullptr;
  bool exited_ = false;
};

TEST(DemoProgram, PrintsItsAddressAndAccountAndServesOnAfterAStopAndContinue) {
  qm::testing::TempDir home{"qm-demo-program"};
  Program program(home.path);
  std::string address = program.line(), account = program.line();
  ASSERT_TRUE(address.starts_with("https://127.0.0.1:")) << address;
  ASSERT_TRUE(account.starts_with("demo account: minji.kim ")) << account;
  std::string password = account.substr(account.rfind(' ') + 1);
  auto client = qm::api::ApiClient::create(address, {}, home.path);
  ASSERT_TRUE(client);
  auto sign_in = [&] {
    return client->post_plain("/auth/login",
                              R"({"login":"minji.kim","password":")" + password + R"(","client":"desktop"})");
  };
  ASSERT_TRUE(sign_in());

  ASSERT_EQ(::kill(program.pid(), SIGSTOP), 0);
  ASSERT_EQ(::kill(program.pid(), SIGCONT), 0);
  // Still there and answering, twice over, however the continue's wake-up fell.
  for (int i = 0; i < 2; ++i) {
    EXPECT_TRUE(sign_in()) << "after the continue, try " << i;
    EXPECT_FALSE(program.ended());
  }
  ASSERT_EQ(::kill(program.pid(), SIGTERM), 0);
  EXPECT_TRUE(qm::testing::eventually([&] { return program.ended(); }));
}

}  // namespace
