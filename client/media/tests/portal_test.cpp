// The screen-cast conversation with a stand-in for the desktop's portal on a session bus of the
// test's own: the four calls in order with the session they made, the stream and the PipeWire
// connection handed back, the session closed with the cast, and the errors of a refusal, a
// portal that ends the request, one that never answers, and a desktop without the portal.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <optional>

#include "fake_portal.hpp"
#include "media/portal.hpp"

namespace {

using namespace qm::media;
using namespace qm::media::testing;
using namespace std::chrono_literals;

constexpr std::uint32_t kNode = 57;

class Portal : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(bus.ready()) << "dbus-daemon did not start";
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
  }
  void TearDown() override {
    for (int fd : pair)
      if (fd >= 0) ::close(fd);
  }
  FakePortal& portal() {
    if (!fake) fake.emplace(bus, pair[1], kNode);
    return *fake;
  }

  SessionBus bus;
  int pair[2] = {-1, -1};
  std::optional<FakePortal> fake;
};

TEST_F(Portal, APickedScreenGivesItsStreamAndConnectionAndTheSessionEndsWithTheCast) {
  ASSERT_TRUE(portal().ready()) << "the stand-in portal did not take its name";
  auto cast = pick_screen(10s);
  ASSERT_TRUE(cast) << error_text(cast.error());
  EXPECT_EQ((*cast)->node(), kNode);
  // the descriptor is the portal's end of the connection: what is written at ours arrives there
  ASSERT_EQ(::write(pair[0], "pw", 2), 2);
  char got[2] = {};
  ASSERT_EQ(::read((*cast)->fd(), got, 2), 2);
  EXPECT_EQ(std::string(got, 2), "pw");

  auto calls = portal().calls();
  ASSERT_EQ(calls.size(), 4u);
  const char* order[] = {"CreateSession", "SelectSources", "Start", "OpenPipeWireRemote"};
  auto sessions = portal().created_sessions();
  ASSERT_EQ(sessions.size(), 1u);
  for (std::size_t i = 0; i < calls.size(); ++i) {
    EXPECT_EQ(calls[i].method, order[i]);
    EXPECT_EQ(calls[i].session, i == 0 ? std::string() : sessions[0]) << order[i];
  }
  // a monitor or a window, one of them
  EXPECT_NE(calls[1].options.find("'types': <uint32 3>"), std::string::npos) << calls[1].options;
  EXPECT_NE(calls[1].options.find("'multiple': <false>"), std::string::npos) << calls[1].options;
  EXPECT_TRUE(portal().closed_sessions().empty()) << "closed while the share goes on";

  cast->reset();
  EXPECT_EQ(portal().closed_sessions(), sessions) << "the session outlived the cast";
}

TEST_F(Portal, ARefusalOrAFailedRequestIsTheScreenShareErrorAndClosesTheSession) {
  struct Case {
    const char* method;
    std::uint32_t code;
    Failure failure;
    const char* text;  // how the error reads
    std::size_t calls;
  } cases[] = {
      {"Start", 1, Failure::Denied, "화면 공유 권한이 거부되었습니다.", 3},
      {"SelectSources", 1, Failure::Denied, "화면 공유 권한이 거부되었습니다.", 2},
      {"SelectSources", 2, Failure::Other, "화면 공유를 켤 수 없습니다: ", 2},
      {"Start", kNoAnswer, Failure::Denied, "화면 공유 권한이 거부되었습니다.", 3},
  };
  ASSERT_TRUE(portal().ready());
  std::size_t before = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.method) + " " + std::to_string(c.code));
    portal().answer("SelectSources", 0);
    portal().answer("Start", 0);
    portal().answer(c.method, c.code);
    auto cast = pick_screen(c.code == kNoAnswer ? 500ms : 10s);
    ASSERT_FALSE(cast);
    EXPECT_EQ(cast.error().device, DeviceWord::Screen);
    EXPECT_EQ(cast.error().failure, c.failure);
    EXPECT_TRUE(error_text(cast.error()).starts_with(c.text)) << error_text(cast.error());
    auto calls = portal().calls();
    ASSERT_EQ(calls.size() - before, c.calls);
    before = calls.size();
    EXPECT_EQ(calls.back().method, c.method);
    EXPECT_EQ(portal().closed_sessions().back(), portal().created_sessions().back()) << "the session was left open";
    EXPECT_EQ(portal().closed_requests().size(), c.code == kNoAnswer ? 1u : 0u) << "an unanswered request stays open";
  }
}

TEST_F(Portal, ADesktopWithoutThePortalIsAMissingScreen) {
  auto cast = pick_screen(10s);
  ASSERT_FALSE(cast);
  EXPECT_EQ(cast.error().failure, Failure::Missing);
  EXPECT_EQ(error_text(cast.error()), "화면 공유 장치를 찾을 수 없습니다.");
}

TEST(PortalScreen, OnlyAWaylandSessionWithNoDisplayNamedAsksThePortal) {
  ::setenv("WAYLAND_DISPLAY", "wayland-0", 1);
  EXPECT_TRUE(portal_screen(""));
  EXPECT_FALSE(portal_screen(":5"));
  ::unsetenv("WAYLAND_DISPLAY");
  EXPECT_FALSE(portal_screen(""));
}

}  // namespace
