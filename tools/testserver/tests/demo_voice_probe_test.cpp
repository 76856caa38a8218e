// qm-probe voice as a guest of the demo: the room asked for with the guest's session, the way the
// window asks for it, on a media server over TLS whose development certificate the probe finds
// where the gateway finds the demo's: joined under the guest's own identity when it is there,
// refused with the reason when the certificate is one it has no reason to trust.

#include "demo_fixture.hpp"
#include "probe/run_probe.hpp"
#include "testserver/media/media_server.hpp"
#include "testserver/workspace.hpp"

namespace qm::testserver::demo::testing {
namespace {

using probe::testing::run_probe;

class DemoVoiceProbe : public DemoServer {
 protected:
  void SetUp() override {}
  void TearDown() override {
    stop();
    rooms.reset();
  }
  // The demo with one guest, its voice rooms on a media server over TLS whose certificate goes
  // under `certificates`.
  void start_rooms(const std::filesystem::path& certificates) {
    stop();
    rooms.reset();
    auto started = media::MediaServer::start({.tls = media::MediaTls{.base_folder = certificates}});
    ASSERT_TRUE(started) << started.error();
    rooms = std::move(*started);
    ASSERT_TRUE(rooms->add_tone(std::string(workspace::kJunho), "박준호", std::string(workspace::kVoice), 330));
    start(true, {.colleague = false, .clock = false, .media = media_rooms(*rooms), .guests = 1});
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

}  // namespace
}  // namespace qm::testserver::demo::testing
