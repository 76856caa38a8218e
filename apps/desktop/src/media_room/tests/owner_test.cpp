// The window's voice room: joins, what the page is told, the controls acting on the sound
// (checked by frequency), failed joins, and the room ending without us.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <future>
#include <mutex>

#include "fake_portal.hpp"
#include "media_room/owner.hpp"
#include "room.hpp"
#include "server_fixture.hpp"
#include "silent_socket.hpp"
#include "sound_server.hpp"
#include "tests/support/run_on.hpp"
#include "tests/support/temp_dir.hpp"
#include "wire/base64.hpp"
#include "wire/json.hpp"

namespace qm::desktop::media_room {
namespace {

using media::testing::eventually;
using media::testing::Heard;
using media::testing::hears;
using media::testing::silent_at;
using qm::testing::run_on;
using namespace std::chrono_literals;

constexpr double kBotHz = 330.0;

// One window's owner, with what its page was told and what its engine played.
struct Window {
  std::mutex mutex;
  std::vector<MediaEvent> events;
  std::vector<std::string> unreadable;
  Heard heard;
  // how long its capture devices may take to open
  std::chrono::milliseconds open_limit = media::EngineSettings{}.open_limit;
  MediaOwner owner{[this](std::string_view name, std::string json) {
                     std::lock_guard lock(mutex);
                     auto e = wire::from_text<MediaEvent>(json);
                     if (name == kMediaEventName && e)
                       events.push_back(*e);
                     else
                       unreadable.push_back(std::string(name) + " " + json);
                   },
                   [this](media::EngineSettings settings, media::EngineEvents events) {
                     auto recorded = heard.events();
                     events.playback = recorded.playback;
                     settings.play_to_device = false;
                     settings.processing = {false, false, false};
                     settings.open_limit = open_limit;
                     return media::MediaEngine::create(std::move(settings), std::move(events));
                   }};

  std::vector<MediaEvent> seen() {
    std::lock_guard lock(mutex);
    return events;
  }
  // The last event of that kind, if any.
  std::optional<MediaEvent> last(std::string_view kind) {
    auto all = seen();
    for (auto it = all.rbegin(); it != all.rend(); ++it)
      if (it->kind == kind) return *it;
    return std::nullopt;
  }
  // The video frames the page was handed of `identity` ("" for the user's own).
  std::vector<MediaEvent> videos_of(const std::string& identity) {
    std::vector<MediaEvent> out;
    for (auto& e : seen())
      if (e.kind == "video" && e.identity == identity) out.push_back(e);
    return out;
  }
  // The peer as the last peers event describes them.
  std::optional<PeerState> peer(const std::string& identity) {
    auto peers = last("peers");
    if (!peers) return std::nullopt;
    for (const auto& p : *peers->peers)
      if (p.identity == identity) return p;
    return std::nullopt;
  }
};

runtime::Task<std::expected<void, std::string>> join_task(runtime::Runtime& rt, MediaOwner& owner, JoinRequest r) {
  auto joining = owner.join(rt, std::move(r));
  co_return co_await std::move(joining);
}
runtime::Task<bool> leave_task(MediaOwner& owner) {
  co_await owner.leave();
  co_return true;
}
runtime::Task<std::expected<bool, std::string>> mic_task(MediaOwner& owner, bool on) {
  co_return co_await owner.set_microphone(on);
}
runtime::Task<std::expected<void, std::string>> share_task(MediaOwner& owner, std::string source, bool on) {
  auto sharing = owner.share_video(std::move(source), on);
  co_return co_await std::move(sharing);
}
runtime::Task<std::expected<void, std::string>> capture_task(MediaOwner& owner, CaptureChoice choice) {
  auto setting = owner.set_capture(std::move(choice));
  co_return co_await std::move(setting);
}
runtime::Task<std::expected<bool, std::string>> deafen_task(MediaOwner& owner, bool deafened) {
  co_return co_await owner.set_deafened(deafened);
}

// Starts a task on the runtime and hands back its result to come, for a test that acts meanwhile.
template <class T>
std::future<T> start_on(runtime::Runtime& rt, runtime::Task<T> task) {
  std::promise<T> done;
  auto result = done.get_future();
  rt.spawn_detached([](runtime::Task<T> t, std::promise<T> p) -> runtime::Task<> {
    p.set_value(co_await std::move(t));
  }(std::move(task), std::move(done)));
  return result;
}

class Owner : public media::testing::WithMediaServer {
 protected:
  void TearDown() override {
    for (auto& w : windows) run_on(rt, leave_task(w->owner));
  }

  Window& window() { return *windows.emplace_back(std::make_unique<Window>()); }

  std::expected<void, std::string> join(Window& w, const std::string& identity, double hz,
                                        const std::string& room = "room") {
    JoinRequest r{.url = server->url(), .token = server->grant(identity, identity + " name", room), .tone_hz = hz};
    return run_on(rt, join_task(rt, w.owner, std::move(r)));
  }

  std::vector<std::unique_ptr<Window>> windows;
};

TEST_F(Owner, JoinsAndTellsThePageWhoIsThereWhoSpeaksAndPlaysTheirSound) {
  ASSERT_TRUE(server->add_tone("bot", "박준호", "room", kBotHz));
  Window& w = window();
  auto joined = join(w, "me", media::testing::low_hz);
  ASSERT_TRUE(joined) << joined.error();
  EXPECT_TRUE(w.owner.state().joined);
  EXPECT_TRUE(eventually([&] { return hears(w.heard, kBotHz, media::testing::low_hz); }));

  auto first = w.seen();
  ASSERT_FALSE(first.empty());
  EXPECT_EQ(first.front().kind, "joined");
  EXPECT_EQ(first.front().identity, "me");
  EXPECT_EQ(first.front().room, "room");
  EXPECT_TRUE(eventually([&] {
    auto bot = w.peer("bot");
    return bot && bot->name == "박준호" && bot->mic_on;
  }));
  EXPECT_TRUE(eventually([&] {
    auto speaking = w.last("speaking");
    // both tones are loud: the bot and we ourselves speak
    return speaking && *speaking->identities == std::vector<std::string>{"bot", "me"};
  }));

  // the bot leaves: it is gone from the peers
  server->remove("bot", "room");
  EXPECT_TRUE(eventually([&] { return w.last("peers") && !w.peer("bot"); }));

  run_on(rt, leave_task(w.owner));
  auto state = w.owner.state();
  EXPECT_FALSE(state.joined);
  EXPECT_FALSE(state.engine);
  // our own leave is no disconnection for the page, and nothing follows it
  auto told = w.seen().size();
  EXPECT_FALSE(w.last("disconnected"));
  EXPECT_FALSE(eventually([&] { return w.seen().size() != told; }, std::chrono::milliseconds(500)));
  std::lock_guard lock(w.mutex);
  EXPECT_TRUE(w.unreadable.empty()) << w.unreadable.front();
}

TEST_F(Owner, MicrophoneVolumeAndDeafenActOnTheSound) {
  using media::testing::high_hz;
  using media::testing::low_hz;
  Window& a = window();
  Window& b = window();
  ASSERT_TRUE(join(a, "a", low_hz));
  ASSERT_TRUE(join(b, "b", high_hz));
  ASSERT_TRUE(eventually([&] { return hears(b.heard, low_hz, high_hz); })) << "b does not hear a";
  ASSERT_TRUE(eventually([&] { return hears(a.heard, high_hz, low_hz); })) << "a does not hear b";

  // a's microphone off: b hears nothing of a and sees a's microphone off
  auto off = run_on(rt, mic_task(a.owner, false));
  ASSERT_TRUE(off);
  EXPECT_FALSE(*off);
  EXPECT_TRUE(eventually([&] { return silent_at(b.heard, low_hz); }));
  EXPECT_TRUE(eventually([&] { return b.peer("a") && !b.peer("a")->mic_on; }));
  auto on = run_on(rt, mic_task(a.owner, true));
  ASSERT_TRUE(on);
  EXPECT_TRUE(*on);
  EXPECT_TRUE(eventually([&] { return hears(b.heard, low_hz, high_hz); }));
  EXPECT_TRUE(eventually([&] { return b.peer("a") && b.peer("a")->mic_on; }));

  // b's volume for a: silent at 0, heard again at 2; out of range is refused
  ASSERT_TRUE(b.owner.set_volume("a", 0.0));
  EXPECT_TRUE(eventually([&] { return silent_at(b.heard, low_hz); }));
  ASSERT_TRUE(b.owner.set_volume("a", 2.0));
  EXPECT_TRUE(eventually([&] { return hears(b.heard, low_hz, high_hz); }));
  for (double wrong : {-0.1, 2.5}) EXPECT_FALSE(b.owner.set_volume("a", wrong)) << wrong;

  // deafened, b hears nobody and its microphone goes off; undeafened both come back
  auto deaf = run_on(rt, deafen_task(b.owner, true));
  ASSERT_TRUE(deaf);
  EXPECT_FALSE(*deaf);
  EXPECT_TRUE(eventually([&] { return silent_at(b.heard, low_hz); }));
  EXPECT_TRUE(eventually([&] { return silent_at(a.heard, high_hz); }));
  auto back = run_on(rt, deafen_task(b.owner, false));
  ASSERT_TRUE(back);
  EXPECT_TRUE(*back);
  EXPECT_TRUE(eventually([&] { return hears(b.heard, low_hz, high_hz); }));
  EXPECT_TRUE(eventually([&] { return hears(a.heard, high_hz, low_hz); }));
}

// The size a VP8 key frame's header gives, or none for another frame.
std::optional<std::pair<int, int>> keyframe_size(const std::vector<std::uint8_t>& f) {
  if (f.size() < 10 || (f[0] & 1) != 0 || f[3] != 0x9d || f[4] != 0x01 || f[5] != 0x2a) return std::nullopt;
  return std::pair{(f[6] | (f[7] << 8)) & 0x3fff, (f[8] | (f[9] << 8)) & 0x3fff};
}

TEST_F(Owner, ACameraReachesThePageOnlyWhileWatchedStartingFromAKeyFrame) {
  ASSERT_TRUE(server->add_tone("bot", "박준호", "room", kBotHz));
  ASSERT_TRUE(server->add_pattern("bot", "room", 320, 240));
  Window& w = window();
  ASSERT_TRUE(join(w, "me", 440.0));
  EXPECT_TRUE(eventually([&] {
    auto bot = w.peer("bot");
    return bot && bot->camera_on && !bot->screen_on;
  }));
  auto videos = [&] {
    std::vector<MediaEvent> out;
    for (auto& e : w.seen())
      if (e.kind == "video") out.push_back(e);
    return out;
  };
  // not watched: not even received
  EXPECT_FALSE(eventually([&] { return !videos().empty(); }, std::chrono::milliseconds(800)));
  EXPECT_FALSE(w.owner.watch_video("bot", "microphone", true));

  ASSERT_TRUE(w.owner.watch_video("bot", "camera", true));
  ASSERT_TRUE(eventually([&] { return videos().size() >= 5; }));
  auto first = videos().front();
  EXPECT_EQ(first.identity, "bot");
  EXPECT_EQ(first.source, "camera");
  EXPECT_EQ(first.keyframe, true);
  auto bytes = wire::decode_base64(*first.data);
  ASSERT_TRUE(bytes);
  EXPECT_EQ(keyframe_size(std::vector<std::uint8_t>(bytes->begin(), bytes->end())), std::pair(320, 240));
  auto all = videos();
  for (std::size_t i = 1; i < all.size(); ++i) EXPECT_GE(*all[i].timestamp, *all[i - 1].timestamp);

  // no longer watched: the frames stop (one already past the check may still come)
  ASSERT_TRUE(w.owner.watch_video("bot", "camera", false));
  auto told = videos().size();
  EXPECT_FALSE(eventually([&] { return videos().size() > told + 1; }, std::chrono::milliseconds(600)));
}

// The environment's test pattern as the camera, for the length of one test.
struct PatternCamera {
  PatternCamera() { setenv("QM_CAMERA_SOURCE", "pattern", 1); }
  ~PatternCamera() { unsetenv("QM_CAMERA_SOURCE"); }
};

// The user shares the camera: their own tile gets its frames (from a key frame, at the size
// sent), another participant sees it and, once it is stopped, is told so. A camera that cannot
// open is the camera's error.
TEST_F(Owner, ASharedCameraReachesTheUsersOwnTileAndTheOthers) {
  Window& me = window();
  Window& other = window();
  ASSERT_TRUE(join(me, "me", 440.0));
  ASSERT_TRUE(join(other, "other", 880.0));
  {
    PatternCamera pattern;
    auto shared = run_on(rt, share_task(me.owner, "camera", true));
    ASSERT_TRUE(shared) << shared.error();
  }
  ASSERT_TRUE(me.owner.watch_video("", "camera", true));
  ASSERT_TRUE(eventually([&] { return me.videos_of("").size() >= 3; })) << "no frames in the own tile";
  auto first = me.videos_of("").front();
  EXPECT_EQ(first.source, "camera");
  EXPECT_EQ(first.keyframe, true);
  auto bytes = wire::decode_base64(*first.data);
  ASSERT_TRUE(bytes);
  EXPECT_EQ(keyframe_size(std::vector<std::uint8_t>(bytes->begin(), bytes->end())), std::pair(1280, 720));

  ASSERT_TRUE(eventually([&] {
    auto p = other.peer("me");
    return p && p->camera_on && !p->screen_on;
  })) << "the other side was not told of the camera";
  ASSERT_TRUE(other.owner.watch_video("me", "camera", true));
  ASSERT_TRUE(eventually([&] { return other.videos_of("me").size() >= 3; })) << "the other side got no frames";
  EXPECT_EQ(other.videos_of("me").front().keyframe, true);

  ASSERT_TRUE(run_on(rt, share_task(me.owner, "camera", false)));
  EXPECT_TRUE(eventually([&] {
    auto p = other.peer("me");
    return p && !p->camera_on;
  })) << "the other side was not told the camera stopped";
  EXPECT_EQ(run_on(rt, share_task(me.owner, "microphone", true)).error(), "source must be camera or screen");

  ASSERT_TRUE(run_on(rt, capture_task(me.owner, {.camera = "/dev/qm-no-such-camera"})));
  auto failed = run_on(rt, share_task(me.owner, "camera", true));
  ASSERT_FALSE(failed);
  EXPECT_TRUE(failed.error().starts_with("카메라")) << failed.error();
  EXPECT_TRUE(me.owner.state().joined) << "a failed camera leaves the room";
}

TEST_F(Owner, ControlsOutsideARoomAreRefused) {
  Window& w = window();
  EXPECT_EQ(run_on(rt, mic_task(w.owner, true)).error(), kNotInRoom);
  EXPECT_EQ(run_on(rt, deafen_task(w.owner, true)).error(), kNotInRoom);
  EXPECT_EQ(w.owner.set_volume("a", 1.0).error(), kNotInRoom);
  EXPECT_EQ(w.owner.watch_video("a", "camera", true).error(), kNotInRoom);
  EXPECT_EQ(run_on(rt, share_task(w.owner, "camera", true)).error(), kNotInRoom);
  run_on(rt, leave_task(w.owner));  // nothing to leave
  EXPECT_TRUE(w.seen().empty());
}

TEST_F(Owner, AFailedJoinAnswersWhyAndLeavesNothingRunning) {
  struct Case {
    const char* what;
    std::string url;
    std::string token;
    const char* says;
  } cases[] = {
      {"nobody listens", "ws://127.0.0.1:1", server->grant("me", "me", "room"), "cannot reach the media server"},
      {"expired token", server->url(), server->grant("me", "me", "room", std::chrono::seconds(-60)), "refused"},
      {"not a room address", "https://127.0.0.1:1", "qm-secret-token-1234", "not a media room address"},
  };
  for (const auto& c : cases) {
    Window& w = window();
    auto joined = run_on(rt, join_task(rt, w.owner, {.url = c.url, .token = c.token, .tone_hz = 440.0}));
    ASSERT_FALSE(joined) << c.what;
    EXPECT_NE(joined.error().find(c.says), std::string::npos) << c.what << ": " << joined.error();
    EXPECT_EQ(joined.error().find(c.token), std::string::npos) << c.what << ": the token is shown";
    EXPECT_FALSE(w.owner.state().engine) << c.what;
    EXPECT_TRUE(w.seen().empty()) << c.what;
  }
}

// A loopback room over TLS joins when the server's development certificate is where the owner
// looks (the session's folder, as for the gateway), and is refused with the reason otherwise.
TEST_F(Owner, ALoopbackTlsRoomJoinsWithItsDevelopmentCertificateAndNotWithoutIt) {
  auto folder = std::filesystem::path(::testing::TempDir()) / "qm-owner-tls";
  std::filesystem::remove_all(folder);
  auto secure = testserver::media::MediaServer::start({.tls = testserver::media::MediaTls{.base_folder = folder}});
  ASSERT_TRUE(secure) << secure.error();
  ASSERT_TRUE((*secure)->url().starts_with("wss://127.0.0.1:")) << (*secure)->url();
  ASSERT_TRUE((*secure)->add_tone("bot", "박준호", "room", kBotHz));
  struct Case {
    const char* what;
    std::filesystem::path base_folder;
    const char* refusal;  // none: it joins
  } cases[] = {
      {"its certificate trusted", folder, nullptr},
      {"looked for elsewhere", folder / "elsewhere", "the media server's certificate is not trusted: "},
      {"the system's roots only", {}, "the media server's certificate is not trusted: "},
  };
  for (const auto& c : cases) {
    Window& w = window();
    JoinRequest r{.url = (*secure)->url(),
                  .token = (*secure)->grant("me", "me", "room"),
                  .tone_hz = media::testing::low_hz,
                  .base_folder = c.base_folder};
    auto joined = run_on(rt, join_task(rt, w.owner, std::move(r)));
    if (!c.refusal) {
      ASSERT_TRUE(joined) << c.what << ": " << joined.error();
      EXPECT_TRUE(eventually([&] { return hears(w.heard, kBotHz, media::testing::low_hz); })) << c.what;
      run_on(rt, leave_task(w.owner));
      continue;
    }
    ASSERT_FALSE(joined) << c.what;
    EXPECT_TRUE(joined.error().starts_with(c.refusal)) << c.what << ": " << joined.error();
    EXPECT_FALSE(w.owner.state().engine) << c.what;
    EXPECT_TRUE(w.seen().empty()) << c.what;
  }
}

TEST_F(Owner, ARemovalIsToldAndStopsTheEngine) {
  Window& w = window();
  ASSERT_TRUE(join(w, "me", 440.0));
  server->remove("me", "room");
  EXPECT_TRUE(eventually([&] { return w.last("removed").has_value(); }));
  EXPECT_TRUE(eventually([&] { return !w.owner.state().engine; }));
  EXPECT_FALSE(w.last("disconnected"));
}

// A lost connection is told as it happens and as it mends; the room and its engine stay.
TEST_F(Owner, ARestartedServerIsToldAsReconnectingThenReconnected) {
  Window& w = window();
  ASSERT_TRUE(join(w, "me", 440.0));
  ASSERT_TRUE(server->restart());
  EXPECT_TRUE(eventually([&] { return w.last("reconnected").has_value(); }));
  std::vector<std::string> kinds;
  for (const auto& e : w.seen())
    if (e.kind == "reconnecting" || e.kind == "reconnected") kinds.push_back(e.kind);
  EXPECT_EQ(kinds, (std::vector<std::string>{"reconnecting", "reconnected"}));
  EXPECT_FALSE(w.last("disconnected"));
  EXPECT_TRUE(w.owner.state().engine);
}

TEST_F(Owner, AnotherJoinLeavesTheFirstRoom) {
  ASSERT_TRUE(server->add_tone("bot", "bot", "first", kBotHz));
  Window& w = window();
  Window& other = window();
  ASSERT_TRUE(join(w, "me", 440.0, "first"));
  ASSERT_TRUE(eventually([&] { return hears(w.heard, kBotHz, 440.0); }));
  ASSERT_TRUE(join(other, "other", media::testing::high_hz, "first"));
  ASSERT_TRUE(join(w, "me", 440.0, "second"));
  EXPECT_TRUE(eventually([&] { return silent_at(w.heard, kBotHz); }));
  // the second room's join is the last the page heard of rooms; the first room's peers are gone
  auto all = w.seen();
  std::size_t second = 0;
  for (std::size_t i = 0; i < all.size(); ++i)
    if (all[i].kind == "joined") second = i;
  ASSERT_EQ(all[second].room, "second");
  for (std::size_t i = second + 1; i < all.size(); ++i) {
    if (!all[i].peers) continue;
    for (const auto& p : *all[i].peers) EXPECT_NE(p.identity, "other");
  }
  // the first room saw us go
  EXPECT_TRUE(eventually([&] { return other.last("peers") && !other.peer("me"); }));
}

// A Wayland desktop whose portal asks the user for a screen, on a session bus of the test's own,
// and never hears back: the dialog stays open.
struct UnansweredPick {
  // the connection the portal hands out as the screen's stream; closed after the portal
  struct SocketPair {
    std::array<int, 2> fds{-1, -1};
    SocketPair() { EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds.data()), 0); }
    ~SocketPair() {
      for (int fd : fds)
        if (fd >= 0) ::close(fd);
    }
    SocketPair(const SocketPair&) = delete;
    SocketPair& operator=(const SocketPair&) = delete;
  };
  media::testing::SessionBus bus;
  SocketPair pair;
  media::testing::FakePortal portal{bus, pair.fds[1], 57};
  UnansweredPick() {
    portal.answer("Start", media::testing::kNoAnswer);
    ::setenv("WAYLAND_DISPLAY", "qm-test-wayland", 1);
  }
  ~UnansweredPick() { ::unsetenv("WAYLAND_DISPLAY"); }
  UnansweredPick(const UnansweredPick&) = delete;
  UnansweredPick& operator=(const UnansweredPick&) = delete;
};

// On a Wayland desktop the screen to share is picked in the desktop's dialog, which may stay open
// for minutes: a mute and a leave meanwhile go ahead at once, the leave closes the dialog and its
// portal session, and the screen is never shared.
TEST_F(Owner, AMuteOrLeaveDuringTheScreenPickGoesAheadAndTheLeaveCallsThePickOff) {
  UnansweredPick desktop;
  ASSERT_TRUE(desktop.bus.ready()) << "dbus-daemon did not start";
  ASSERT_TRUE(desktop.portal.ready()) << "the stand-in portal did not take its name";
  auto& portal = desktop.portal;

  Window& me = window();
  Window& other = window();
  ASSERT_TRUE(join(me, "me", 440.0));
  ASSERT_TRUE(join(other, "other", media::testing::high_hz));
  auto share = start_on(rt, share_task(me.owner, "screen", true));
  auto picking = [&] {
    for (const auto& call : portal.calls())
      if (call.method == "Start") return true;
    return false;
  };
  ASSERT_TRUE(eventually(picking)) << "the portal was not asked for a screen";

  // while the dialog is open (the pick itself waits up to minutes), the others go ahead
  auto muting = start_on(rt, mic_task(me.owner, false));
  ASSERT_EQ(muting.wait_for(20s), std::future_status::ready) << "the mute waited for the pick";
  EXPECT_EQ(muting.get(), false);
  EXPECT_TRUE(eventually([&] { return other.peer("me") && !other.peer("me")->mic_on; }));

  auto leaving = start_on(rt, leave_task(me.owner));
  ASSERT_EQ(leaving.wait_for(20s), std::future_status::ready) << "the leave waited for the pick";
  ASSERT_EQ(share.wait_for(20s), std::future_status::ready) << "the pick went on after the leave";
  auto shared = share.get();
  ASSERT_FALSE(shared) << "a screen was shared after the leave";
  EXPECT_FALSE(me.owner.state().joined);
  EXPECT_FALSE(me.owner.state().engine);
  EXPECT_EQ(portal.closed_requests().size(), 1u) << "the dialog stayed open";
  EXPECT_EQ(portal.closed_sessions(), portal.created_sessions()) << "the portal session stayed open";
  EXPECT_TRUE(eventually([&] { return other.last("peers") && !other.peer("me"); })) << "the room did not see us go";
  for (const auto& e : other.seen()) {
    if (!e.peers) continue;
    for (const auto& p : *e.peers) EXPECT_FALSE(p.identity == "me" && p.screen_on) << "our screen was told as shared";
  }
}

// While the desktop's dialog for the screen is open, the page asking for the screen again is
// answered at once (the share is still starting) and the camera is shared meanwhile: neither
// waits for the user's pick. Taking the screen back closes the dialog.
TEST_F(Owner, TheScreenAskedAgainDuringItsPickIsAnsweredAtOnceAndTheCameraGoesAhead) {
  UnansweredPick desktop;
  ASSERT_TRUE(desktop.bus.ready()) << "dbus-daemon did not start";
  ASSERT_TRUE(desktop.portal.ready()) << "the stand-in portal did not take its name";
  auto& portal = desktop.portal;
  PatternCamera pattern;

  Window& me = window();
  Window& other = window();
  ASSERT_TRUE(join(me, "me", 440.0));
  ASSERT_TRUE(join(other, "other", media::testing::high_hz));
  auto first = start_on(rt, share_task(me.owner, "screen", true));
  ASSERT_TRUE(eventually([&] {
    return std::ranges::any_of(portal.calls(), [](const auto& call) { return call.method == "Start"; });
  })) << "the portal was not asked for a screen";

  auto again = start_on(rt, share_task(me.owner, "screen", true));
  ASSERT_EQ(again.wait_for(20s), std::future_status::ready) << "the second ask waited for the pick";
  auto refused = again.get();
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), kScreenStarting);

  auto camera = start_on(rt, share_task(me.owner, "camera", true));
  ASSERT_EQ(camera.wait_for(20s), std::future_status::ready) << "the camera waited for the pick";
  auto shared = camera.get();
  EXPECT_TRUE(shared) << shared.error();
  EXPECT_TRUE(eventually([&] {
    auto p = other.peer("me");
    return p && p->camera_on && !p->screen_on;
  })) << "the other side was not told of the camera";
  EXPECT_EQ(first.wait_for(0s), std::future_status::timeout) << "the first share ended before the pick";

  EXPECT_EQ(portal.created_sessions().size(), 1u) << "the second ask opened another dialog";

  // the page takes the screen back: the dialog closes, the share that waited for it ends, and
  // the room goes on without a screen
  auto back = start_on(rt, share_task(me.owner, "screen", false));
  ASSERT_EQ(back.wait_for(20s), std::future_status::ready) << "the screen's off waited for the pick";
  EXPECT_TRUE(back.get());
  ASSERT_EQ(first.wait_for(20s), std::future_status::ready) << "the pick went on after the screen's off";
  auto picked = first.get();
  ASSERT_FALSE(picked) << "a screen was shared after the screen's off";
  EXPECT_TRUE(picked.error().starts_with("화면 공유")) << picked.error();
  EXPECT_EQ(portal.closed_requests().size(), 1u) << "the dialog stayed open";
  EXPECT_EQ(portal.closed_sessions(), portal.created_sessions()) << "the portal session stayed open";
  EXPECT_TRUE(me.owner.state().joined);
  auto seen = other.peer("me");
  EXPECT_TRUE(seen && !seen->screen_on) << "the others were told of a screen";

  // and asked for once more, the screen is picked anew
  auto anew = start_on(rt, share_task(me.owner, "screen", true));
  EXPECT_TRUE(eventually([&] { return portal.created_sessions().size() == 2u; })) << "no dialog for the next ask";
  run_on(rt, leave_task(me.owner));
  ASSERT_EQ(anew.wait_for(20s), std::future_status::ready) << "the pick went on after the leave";
  EXPECT_FALSE(anew.get());
}

// A sound server that takes every connection and never answers: a sound device opened through
// it waits until its client gives up, or until the test lets go.
struct SilentSoundServer {
  qm::testing::TempDir dir{"qm-silent-pulse"};
  media::testing::SilentSocket socket{(dir.path / "native").string()};
  // its PULSE_SERVER value
  std::string address() const { return "unix:" + (dir.path / "native").string(); }
};

// Another microphone chosen in the media settings opens off the room's operations: while the
// new device does not answer, a mute and a leave sent after the change go ahead at once, and
// the change then answers that the room was left.
TEST_F(Owner, AMicrophoneSlowToOpenHoldsUpNeitherAMuteNorALeaveSentMeanwhile) {
  media::testing::SoundServer sound({"module-sine-source source_name=qm_owner_mic frequency=440"});
  ASSERT_TRUE(sound.ready()) << "pulseaudio did not start";
  Window& me = window();
  me.open_limit = std::chrono::minutes(10);
  Window& other = window();
  JoinRequest request{.url = server->url(),
                      .token = server->grant("me", "me name", "room"),
                      .microphone = "qm_owner_mic",
                      .processing = {false, false, false}};
  auto joined = run_on(rt, join_task(rt, me.owner, request));
  ASSERT_TRUE(joined) << joined.error();
  ASSERT_TRUE(join(other, "other", media::testing::high_hz));
  ASSERT_TRUE(eventually([&] { return other.peer("me") && other.peer("me")->mic_on; }))
      << "the other side was not told of our microphone";

  SilentSoundServer silent;
  ASSERT_TRUE(silent.socket.listening()) << "the silent sound server cannot listen";
  const std::string before = std::getenv("PULSE_SERVER");
  ::setenv("PULSE_SERVER", silent.address().c_str(), 1);  // where the next device opens
  auto changing =
      start_on(rt, capture_task(me.owner, {.microphone = "qm_owner_elsewhere", .processing = {false, false, false}}));
  ASSERT_TRUE(eventually([&] { return silent.socket.connected(); })) << "the new microphone did not start to open";
  ::setenv("PULSE_SERVER", before.c_str(), 1);

  auto muting = start_on(rt, mic_task(me.owner, false));
  ASSERT_EQ(muting.wait_for(20s), std::future_status::ready) << "the mute waited for the device";
  EXPECT_EQ(muting.get(), false);
  EXPECT_TRUE(eventually([&] { return other.peer("me") && !other.peer("me")->mic_on; }))
      << "the other side was not told of the mute";
  EXPECT_TRUE(silent.socket.waited_on()) << "the mute was answered only once the device had given up";

  auto leaving = start_on(rt, leave_task(me.owner));
  ASSERT_EQ(leaving.wait_for(20s), std::future_status::ready) << "the leave waited for the device";
  EXPECT_TRUE(silent.socket.waited_on()) << "the leave was answered only once the device had given up";
  EXPECT_FALSE(me.owner.state().joined);
  EXPECT_FALSE(me.owner.state().engine);
  EXPECT_TRUE(eventually([&] { return other.last("peers") && !other.peer("me"); })) << "the room did not see us go";

  silent.socket.release();
  ASSERT_EQ(changing.wait_for(60s), std::future_status::ready) << "the change did not end with its device";
  auto changed = changing.get();
  ASSERT_FALSE(changed) << "a change was applied to a room left";
  EXPECT_EQ(changed.error(), kNotInRoom);
}

}  // namespace
}  // namespace qm::desktop::media_room
