// qm-probe voice as a guest of the demo: the room asked for with the guest's session, the way the
// window asks for it, on a media server over TLS whose development certificate the probe finds
// where the gateway finds the demo's: joined under the guest's own identity when it is there,
// refused with the reason when the certificate is one it has no reason to trust. Two guests
// call each other as the window calls: one rings, the other answers, both meet in the call's
// room, and the call ends on both sides when one of them leaves.

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "demo_fixture.hpp"
#include "probe/run_probe.hpp"
#include "tests/support/child.hpp"
#include "tests/support/eventually.hpp"
#include "testserver/media/media_server.hpp"
#include "testserver/workspace.hpp"

namespace qm::testserver::demo::testing {
namespace {

using probe::testing::run_probe;
using namespace std::chrono_literals;
using qm::testing::eventually;

// qm-probe running beside the test with HOME at `home`, its standard output going to a file
// that the test reads as it grows; it is killed if the test leaves it running.
class RunningProbe {
 public:
  RunningProbe(const std::string& args, const std::filesystem::path& home)
      : out_(::testing::TempDir() + "qm_probe_out_XXXXXX") {
    int fd = ::mkstemp(out_.data());
    EXPECT_GE(fd, 0) << "cannot create " << out_;
    // a home of its own; the rest of the environment (a sanitizer build's options among it) is
    // the test's, as for every probe the tests run
    std::string command = "HOME=" + home.string() + " exec " + std::string(QM_PROBE) + " " + args + " 2>/dev/null";
    int nothing = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    pid_ = qm::testing::start_child({"/bin/sh", "-c", command}, {{.from = nothing, .to = 0}, {.from = fd, .to = 1}});
    if (nothing >= 0) ::close(nothing);
    ::close(fd);
  }
  ~RunningProbe() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    ::unlink(out_.c_str());
  }
  RunningProbe(const RunningProbe&) = delete;
  RunningProbe& operator=(const RunningProbe&) = delete;

  std::string out() const {
    std::ifstream in(out_, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  bool printed(const std::string& text) const { return out().find(text) != std::string::npos; }
  void stop() const { ::kill(pid_, SIGTERM); }
  // Whether it has ended, with its exit status then.
  std::optional<int> ended() {
    int status = 0;
    if (pid_ > 0 && ::waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    return status_;
  }

 private:
  std::string out_;
  pid_t pid_ = -1;
  std::optional<int> status_;
};

class DemoVoiceProbe : public DemoServer {
 protected:
  void SetUp() override {}
  void TearDown() override {
    stop();
    rooms.reset();
  }
  // The demo with one guest, its voice rooms on a media server over TLS whose certificate goes
  // under `certificates`.
  void start_rooms(const std::filesystem::path& certificates, std::size_t guests = 1) {
    stop();
    rooms.reset();
    auto started = media::MediaServer::start({.tls = media::MediaTls{.base_folder = certificates}});
    ASSERT_TRUE(started) << started.error();
    rooms = std::move(*started);
    ASSERT_TRUE(rooms->add_tone(std::string(workspace::kJunho), "박준호", std::string(workspace::kVoice), 330));
    start(true, {.colleague = false, .clock = false, .media = media_rooms(*rooms), .guests = guests});
  }
  probe::testing::Run probe_as_guest(const std::string& extra = "") {
    return run_probe("voice --server " + server->base_url() + " --session " + demo->guests.at(0).token + " --channel " +
                         std::string(workspace::kVoice) + " --tone 620 --seconds 2" + extra,
                     "", "env HOME=" + home.path.string() + " ");
  }
  std::unique_ptr<media::MediaServer> rooms;
};

TEST_F(DemoVoiceProbe, JoinsAChannelsRoomWithTheGuestsSessionOverTrustedTlsAndIsRefusedAnUntrustedCertificate) {
  struct Case {
    const char* name;
    bool trusted;  // the media server's certificate is where the probe looks
  };
  for (const Case& c : {Case{"trusted", true}, Case{"untrusted", false}}) {
    SCOPED_TRACE(c.name);
    start_rooms(c.trusted ? home.path : home.path / "elsewhere");
    ASSERT_TRUE(rooms->url().starts_with("wss://127.0.0.1:")) << rooms->url();
    auto run = probe_as_guest();
    const auto& guest = demo->guests.at(0);
    if (c.trusted) {
      ASSERT_EQ(run.status, 0) << run.out;
      EXPECT_NE(run.out.find(R"({"event":"joined","room":")" + std::string(workspace::kVoice) + R"(","identity":")" +
                             guest.user_id + "\"}"),
                std::string::npos)
          << run.out;
      EXPECT_NE(run.out.find(R"({"event":"participant","identity":")" + std::string(workspace::kJunho) +
                             R"(","name":"박준호","state":"joined"})"),
                std::string::npos)
          << run.out;
      EXPECT_NE(run.out.find(R"("event":"track","identity":")" + std::string(workspace::kJunho) + "\""),
                std::string::npos)
          << run.out;
    } else {
      EXPECT_EQ(run.status, 1) << run.out;
      EXPECT_TRUE(run.out.starts_with(R"({"error":"the media server's certificate is not trusted: )")) << run.out;
      EXPECT_EQ(run.out.find(R"("event":"joined")"), std::string::npos) << run.out;
    }
  }
}

TEST_F(DemoVoiceProbe, ASessionTheDemoDoesNotKnowGetsNoRoom) {
  start_rooms(home.path);
  auto run = run_probe("voice --server " + server->base_url() + " --session qm-demo-unknown --channel " +
                           std::string(workspace::kVoice) + " --seconds 1",
                       "", "env HOME=" + home.path.string() + " ");
  EXPECT_EQ(run.status, 1) << run.out;
  EXPECT_TRUE(run.out.starts_with(R"({"error":)")) << run.out;
  EXPECT_EQ(run.out.find(R"("event":"joined")"), std::string::npos) << run.out;
}

TEST_F(DemoVoiceProbe, TwoGuestsCallEachOtherAsTheWindowDoesAndTheCallEndsOnBothSidesWhenOneLeaves) {
  start_rooms(home.path, 2);
  const auto& callee = demo->guests.at(0);
  const auto& caller = demo->guests.at(1);
  auto voice = [&](const std::string& session, const std::string& how) {
    return "voice --server " + server->base_url() + " --session " + session + " " + how + " --seconds 120";
  };
  RunningProbe answering(voice(callee.token, "--answer --tone 620"), home.path);
  RunningProbe calling(voice(caller.token, "--call-user " + callee.user_id + " --tone 440"), home.path);
  auto sees = [](const RunningProbe& p, const std::string& identity) {
    return p.printed(R"({"event":"participant","identity":")" + identity + "\"");
  };
  // both meet in the call's room, whoever got there first
  ASSERT_TRUE(eventually([&] { return sees(calling, callee.user_id) && sees(answering, caller.user_id); }, 60s))
      << "calling:\n"
      << calling.out() << "answering:\n"
      << answering.out();

  calling.stop();
  ASSERT_TRUE(eventually([&] { return calling.ended() && answering.ended(); }, 30s)) << "calling:\n"
                                                                                     << calling.out() << "answering:\n"
                                                                                     << answering.out();
  EXPECT_EQ(calling.ended(), 0) << calling.out();
  EXPECT_EQ(answering.ended(), 0) << answering.out();
  const std::string who = R"("caller_id":")" + caller.user_id + R"(","callee_id":")" + callee.user_id + "\"";
  for (const auto* p : {&calling, &answering}) {
    auto out = p->out();
    SCOPED_TRACE(out);
    // the same call on both sides: rung, accepted, joined, left
    for (std::string status : {"ringing", "accepted"})
      EXPECT_NE(out.find(who + R"(,"status":")" + status + "\""), std::string::npos) << status;
    auto joined = out.find(R"({"event":"joined")"), left = out.find(R"({"event":"disconnected")");
    EXPECT_NE(joined, std::string::npos);
    EXPECT_NE(left, std::string::npos);
    EXPECT_LT(joined, left);
  }
  EXPECT_TRUE(calling.printed(R"({"event":"call_over","reason":"stopped"})")) << calling.out();
  // the one left behind ends too: the call's end reached it, or its caller's leaving did
  auto rest = answering.out();
  EXPECT_TRUE(rest.find(R"({"event":"call_over","reason":"the call ended"})") != std::string::npos ||
              rest.find(R"({"event":"call_over","reason":"the other person left"})") != std::string::npos)
      << rest;
  // and the server holds no call of theirs any more: a new one may be placed
  auto as_caller = client(caller.token);
  auto dm = as_caller.open_dm(*wire::Uuid::parse(callee.user_id));
  ASSERT_TRUE(dm) << dm.error().display();
  auto again = as_caller.get_json("POST", "/channels/" + dm->id.to_string() + "/voice/calls", std::nullopt,
                                  wire::Value(wire::Value::Object{}));
  EXPECT_TRUE(again) << again.error().display();
}

}  // namespace
}  // namespace qm::testserver::demo::testing
