// Native participants in a room of the test media server, in process and through qm-probe voice:
// what each hears (checked by frequency), the events of the room, mute, and the joins that fail.
#include "gateway/beast_websocket.hpp"
// (first: the WebSocket headers with the project's random source)

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <optional>
#include <thread>

#include "display.hpp"
#include "fake_portal.hpp"
#include "media/room.hpp"
#include "media_protocol/signal.hpp"
#include "pipewire.hpp"
#include "probe/run_probe.hpp"
#include "room.hpp"
#include "runtime/log.hpp"
#include "server_fixture.hpp"
#include "silent_socket.hpp"
#include "sound_server.hpp"
#include "tests/support/run_on.hpp"
#include "testserver/media/media_server.hpp"

namespace {

using namespace qm::media;
using namespace qm::media::testing;
using qm::probe::testing::run_probe;

constexpr double server_hz = 330.0;

// Every room event one participant was handed.
struct Events {
  std::mutex mutex;
  std::vector<RoomEvent> seen;
  std::function<void(RoomEvent)> sink() {
    return [this](RoomEvent e) {
      std::lock_guard lock(mutex);
      seen.push_back(std::move(e));
    };
  }
  template <class E>
  std::vector<E> all() {
    std::lock_guard lock(mutex);
    std::vector<E> out;
    for (const auto& e : seen)
      if (auto* x = std::get_if<E>(&e)) out.push_back(*x);
    return out;
  }
};

struct Member {
  Heard heard;
  Events events;
  std::shared_ptr<MediaEngine> engine;
  std::shared_ptr<RoomSession> session;
};

using Joined = std::expected<std::shared_ptr<RoomSession>, std::string>;

qm::runtime::Task<Joined> join_task(qm::runtime::Runtime& rt, std::shared_ptr<MediaEngine> engine, RoomOptions options,
                                    std::function<void(RoomEvent)> sink) {
  // made apart from its co_await: g++ 12 destroys a temporary of a co_await expression twice
  auto joining = RoomSession::join(rt, std::move(engine), std::move(options), std::move(sink));
  co_return co_await std::move(joining);
}

qm::runtime::Task<bool> leave_task(std::shared_ptr<RoomSession> session) {
  co_await session->leave();
  co_return true;
}

qm::runtime::Task<bool> mute_task(std::shared_ptr<RoomSession> session, bool muted) {
  co_await session->set_muted(muted);
  co_return true;
}

// An unmute and, before the session's own work can run, a deafen: what the page's controls do
// in quick succession.
qm::runtime::Task<bool> unmute_then_deafen(std::shared_ptr<RoomSession> session, std::shared_ptr<MediaEngine> engine) {
  co_await session->set_muted(false);
  engine->set_deafened(true);
  co_return true;
}

class MediaRoom : public WithMediaServer {
 protected:
  void TearDown() override {
    for (auto& m : members) {
      if (m->session) qm::testing::run_on(rt, leave_task(m->session));
      if (m->engine) m->engine->stop();
    }
  }

  // A native participant publishing a tone of `hz`; the join's error when it fails.
  Joined join(Member& m, const std::string& identity, double hz, std::optional<VideoSource> camera = std::nullopt) {
    if (!m.engine) return std::unexpected("no engine");
    return join_with(m, {.url = server->url(),
                         .token = server->grant(identity, identity + " name", "room"),
                         .microphone = {.device = "", .tone_hz = hz},
                         .camera = std::move(camera)});
  }

  Joined join_with(Member& m, RoomOptions options) {
    if (!m.engine) return std::unexpected("no engine");
    auto joined = qm::testing::run_on(rt, join_task(rt, m.engine, std::move(options), m.events.sink()));
    if (joined) m.session = *joined;
    return joined;
  }

  // A second server, over TLS, whose certificate for `names` is where clients look under
  // `folder`; it outlives the sessions the test leaves in TearDown.
  qm::testserver::media::MediaServer* tls_server(const std::filesystem::path& folder,
                                                 std::string names = "DNS:localhost,IP:127.0.0.1") {
    auto started = qm::testserver::media::MediaServer::start(
        {.tls = qm::testserver::media::MediaTls{.base_folder = folder, .names = std::move(names)}});
    EXPECT_TRUE(started) << started.error();
    if (!started) return nullptr;
    return secure_servers.emplace_back(std::move(*started)).get();
  }

  // A participant with an engine that plays to no device (unless `settings` say), not yet in a room.
  Member& member(EngineSettings settings = Room::quiet()) {
    auto& m = *members.emplace_back(std::make_unique<Member>());
    if (auto e = MediaEngine::create(std::move(settings), m.heard.events())) m.engine = *e;
    return m;
  }

  // An X display of the test's own, started at the first call; it outlives the members' engines,
  // whose screen capture would end the process with the display gone.
  const std::string& display() {
    if (!screen) screen.emplace();
    return screen->name();
  }

  std::optional<Display> screen;

  std::vector<std::unique_ptr<qm::testserver::media::MediaServer>> secure_servers;
  std::vector<std::unique_ptr<Member>> members;
};

// Rooms with a display to share, started after the media server: Xvfb holds none of the
// test's sockets, so a restarted server takes its port again.
class MediaRoomWithScreen : public MediaRoom {
 protected:
  void SetUp() override {
    MediaRoom::SetUp();
    ASSERT_FALSE(display().empty()) << "Xvfb did not start";
  }
};

// The samples of a 48 kHz mono 16-bit WAV file; none when it is not one.
std::vector<std::int16_t> read_wav(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto u32 = [&](std::size_t at) {
    return std::uint32_t(std::uint8_t(bytes[at])) | std::uint32_t(std::uint8_t(bytes[at + 1])) << 8 |
           std::uint32_t(std::uint8_t(bytes[at + 2])) << 16 | std::uint32_t(std::uint8_t(bytes[at + 3])) << 24;
  };
  if (bytes.size() < 44 || bytes.compare(0, 4, "RIFF") || bytes.compare(8, 8, "WAVEfmt ") || u32(24) != 48'000 ||
      bytes.compare(36, 4, "data") || u32(40) != bytes.size() - 44 || bytes[22] != 1 || bytes[34] != 16)
    return {};
  std::vector<std::int16_t> samples((bytes.size() - 44) / 2);
  for (std::size_t i = 0; i < samples.size(); ++i)
    samples[i] = static_cast<std::int16_t>(std::uint8_t(bytes[44 + 2 * i]) | std::uint8_t(bytes[45 + 2 * i]) << 8);
  return samples;
}

bool has_track_of(Events& events, const std::string& identity) {
  for (const auto& t : events.all<room_event::Track>())
    if (t.identity == identity && t.subscribed && t.kind == TrackKind::Audio) return true;
  return false;
}

// What the room last told of `identity` in its events of kind E, as `read` takes it from the
// event; none before it told anything of them.
template <class E>
std::optional<bool> last_told(Events& events, const std::string& identity, const std::function<bool(const E&)>& read) {
  auto all = events.all<E>();
  for (auto it = all.rbegin(); it != all.rend(); ++it)
    if (it->identity == identity) return read(*it);
  return std::nullopt;
}

// Whether the room last said `identity` speaks.
std::optional<bool> last_told_speaking(Events& events, const std::string& identity) {
  return last_told<room_event::Speaking>(events, identity, &room_event::Speaking::speaking);
}

// Whether the room last told `identity`'s microphone as on.
std::optional<bool> last_told_microphone(Events& events, const std::string& identity) {
  return last_told<room_event::MicrophoneState>(events, identity, &room_event::MicrophoneState::on);
}

TEST_F(MediaRoom, NativeParticipantsHearTheServersToneAndEachOther) {
  ASSERT_TRUE(server->add_tone("tone", "tone", "room", server_hz));
  Member& first = member();
  Member& second = member();
  auto a = join(first, "u-1", low_hz);
  ASSERT_TRUE(a) << a.error();
  EXPECT_TRUE((*a)->connected());
  EXPECT_TRUE(eventually([&] { return hears(first.heard, server_hz, low_hz); })) << "the first hears no server tone";

  auto b = join(second, "u-2", high_hz);
  ASSERT_TRUE(b) << b.error();
  EXPECT_TRUE(eventually([&] { return hears(second.heard, server_hz, 500.0); })) << "the second hears no server tone";
  EXPECT_TRUE(eventually([&] { return hears(second.heard, low_hz, 500.0); })) << "the second does not hear the first";
  EXPECT_TRUE(eventually([&] { return hears(first.heard, high_hz, 500.0); })) << "the first does not hear the second";

  // what each was told: the join, the others with their tracks
  auto joined = first.events.all<room_event::Joined>();
  ASSERT_EQ(joined.size(), 1u);
  EXPECT_EQ(joined[0].room, "room");
  EXPECT_EQ(joined[0].identity, "u-1");
  EXPECT_TRUE(has_track_of(first.events, "tone"));
  EXPECT_TRUE(has_track_of(first.events, "u-2"));
  EXPECT_TRUE(has_track_of(second.events, "u-1"));
  auto came = first.events.all<room_event::Participant>();
  ASSERT_GE(came.size(), 2u);
  EXPECT_EQ(came[0].identity, "tone");
  EXPECT_EQ(came[1].identity, "u-2");
  EXPECT_EQ(came[1].name, "u-2 name");
  EXPECT_TRUE(came[1].present);

  // the second leaves: the first is told, and its track ends
  qm::testing::run_on(rt, leave_task(second.session));
  EXPECT_TRUE(eventually([&] {
    for (const auto& p : first.events.all<room_event::Participant>())
      if (p.identity == "u-2" && !p.present) return true;
    return false;
  }));
  bool ended = false;
  for (const auto& t : first.events.all<room_event::Track>()) ended |= t.identity == "u-2" && !t.subscribed;
  EXPECT_TRUE(ended);
  EXPECT_FALSE(second.session->connected());
  auto gone = second.events.all<room_event::Disconnected>();
  ASSERT_EQ(gone.size(), 1u);
  EXPECT_EQ(gone[0].reason, "");
  EXPECT_TRUE(eventually([&] { return silent_at(first.heard, high_hz); }));
}

TEST_F(MediaRoom, MutingSilencesTheOtherSideAndUnmutingRestoresIt) {
  Member& speaker = member();
  Member& listener = member();
  ASSERT_TRUE(join(speaker, "speaker", high_hz));
  ASSERT_TRUE(join(listener, "listener", low_hz));
  ASSERT_TRUE(eventually([&] { return hears(listener.heard, high_hz, low_hz); }));
  // the room names the speaker as speaking
  auto speaking = [&](bool now) { return last_told_speaking(listener.events, "speaker") == now; };
  EXPECT_TRUE(eventually([&] { return speaking(true); }));

  qm::testing::run_on(rt, mute_task(speaker.session, true));
  EXPECT_TRUE(eventually([&] { return silent_at(listener.heard, high_hz); })) << "still heard while muted";
  EXPECT_TRUE(eventually([&] { return speaking(false); })) << "the room was not told of the mute";

  qm::testing::run_on(rt, mute_task(speaker.session, false));
  EXPECT_TRUE(eventually([&] { return hears(listener.heard, high_hz, low_hz); })) << "not heard again";
  EXPECT_TRUE(eventually([&] { return speaking(true); }));

  // deafening right after an unmute holds: the unmute reaching the room later undoes nothing
  qm::testing::run_on(rt, mute_task(speaker.session, true));
  ASSERT_TRUE(eventually([&] { return speaking(false); }));
  qm::testing::run_on(rt, unmute_then_deafen(speaker.session, speaker.engine));
  EXPECT_TRUE(eventually([&] { return silent_at(listener.heard, high_hz); })) << "heard while deafened";
  EXPECT_TRUE(speaker.engine->controls().deafened());
  EXPECT_FALSE(speaker.engine->controls().microphone());
}

// A participant who joins muted and unmutes at once, before the room has answered for the
// microphone (as the window turns it on right after a call's join), is shown to the others with
// the microphone on; one muted again at once is shown muted.
TEST_F(MediaRoom, AMicrophoneSwitchedBeforeTheRoomTookItIsToldToTheOthers) {
  Member& listener = member();
  ASSERT_TRUE(join(listener, "listener", low_hz));
  for (bool unmuted : {true, false}) {
    SCOPED_TRACE(unmuted ? "unmuted at once" : "muted again at once");
    Member& speaker = member();
    const std::string identity = unmuted ? "unmuted" : "muted";
    auto joined = join_with(speaker, {.url = server->url(),
                                      .token = server->grant(identity, identity, "room"),
                                      .microphone = {.device = "", .tone_hz = high_hz},
                                      .muted = unmuted});
    ASSERT_TRUE(joined) << joined.error();
    qm::testing::run_on(rt, mute_task(*joined, !unmuted));
    // once the others have the track, they are told the microphone as it is now
    ASSERT_TRUE(eventually([&] { return has_track_of(listener.events, identity); }));
    EXPECT_TRUE(eventually([&] { return last_told_microphone(listener.events, identity) == unmuted; }))
        << "the others were told the microphone as it was at the join";
    if (unmuted) {
      EXPECT_TRUE(eventually([&] { return last_told_speaking(listener.events, identity) == true; }));
    }
    qm::testing::run_on(rt, leave_task(speaker.session));
  }
}

// The room tells of speakers as they start and stop: one who joins while another speaks is
// told at once, not at the next change.
TEST_F(MediaRoom, AJoinerIsToldWhoSpeaksAlready) {
  ASSERT_TRUE(server->add_tone("tone", "tone", "room", server_hz));
  Member& first = member();
  Member& second = member();
  ASSERT_TRUE(join(first, "u-1", low_hz));
  ASSERT_TRUE(eventually([&] { return last_told_speaking(first.events, "tone") == true; }));
  ASSERT_TRUE(join(second, "u-2", high_hz));
  EXPECT_TRUE(eventually([&] { return last_told_speaking(second.events, "tone") == true; }))
      << "the joiner was not told the tone speaks";
}

TEST_F(MediaRoom, ACameraPatternCrossesToTheOtherParticipantWithItsSize) {
  Member& sender = member();
  Member& viewer = member();
  ASSERT_TRUE(join(sender, "sender", high_hz, VideoSource{VideoKind::Pattern, "", 320, 240, 15}));
  ASSERT_TRUE(join(viewer, "viewer", low_hz));
  ASSERT_TRUE(eventually([&] { return viewer.heard.frames_so_far() >= 3; })) << "no frames arrived";
  auto frame = viewer.heard.latest_frame();
  ASSERT_TRUE(frame);
  EXPECT_EQ(frame->width, 320);
  EXPECT_EQ(frame->height, 240);
  EXPECT_EQ(frame->rgba.size(), 320u * 240u * 4u);
  // the frames come on the sender's video track as the room named it
  std::string video_mid;
  for (const auto& t : viewer.events.all<room_event::Track>())
    if (t.identity == "sender" && t.kind == TrackKind::Video && t.subscribed) video_mid = t.mid;
  EXPECT_EQ(frame->mid, video_mid);
  // the sound beside it (its own track, which may start a little later)
  EXPECT_TRUE(eventually([&] { return hears(viewer.heard, high_hz, low_hz); }));
}

qm::runtime::Task<std::expected<void, DeviceError>> share_task(std::shared_ptr<RoomSession> session, bool screen,
                                                               std::optional<VideoSource> source) {
  auto sharing = session->set_video(screen, std::move(source));
  co_return co_await std::move(sharing);
}

// Whether the room last told `identity`'s camera (or screen share) as on; none before it told.
std::optional<bool> last_told_video(Events& events, const std::string& identity, bool screen) {
  return last_told<room_event::MicrophoneState>(
      events, identity, screen ? &room_event::MicrophoneState::screen : &room_event::MicrophoneState::camera);
}

// A camera turned on in the middle of a call reaches the other participant (a new track, a new
// offer), stops when turned off (the device closes, the track is muted) and comes back when on
// again; the sender's own frames are there for its preview, a key frame when asked.
TEST_F(MediaRoom, ACameraTurnedOnMidCallReachesTheOtherAndStopsWhenTurnedOff) {
  Member& sender = member();
  Member& viewer = member();
  ASSERT_TRUE(join(sender, "sender", high_hz));
  ASSERT_TRUE(join(viewer, "viewer", low_hz));
  ASSERT_TRUE(eventually([&] { return hears(viewer.heard, high_hz, low_hz); })) << "the call is not up";
  EXPECT_EQ(viewer.heard.frames_so_far(), 0u);

  const VideoSource pattern{VideoKind::Pattern, "", 320, 240, 15};
  auto on = qm::testing::run_on(rt, share_task(sender.session, false, pattern));
  ASSERT_TRUE(on) << error_text(on.error());
  ASSERT_TRUE(eventually([&] { return viewer.heard.frames_so_far() >= 3; })) << "no frames after the camera came on";
  auto frame = viewer.heard.latest_frame();
  ASSERT_TRUE(frame);
  EXPECT_EQ(frame->width, 320);
  EXPECT_EQ(frame->height, 240);
  EXPECT_TRUE(eventually([&] { return last_told_video(viewer.events, "sender", false) == true; }));
  EXPECT_NE(last_told_video(viewer.events, "sender", true), true) << "the camera was told as a screen share";
  // the sound goes on beside the new track
  EXPECT_TRUE(eventually([&] { return hears(viewer.heard, high_hz, low_hz); }));

  // The encoder makes a key frame every 60 frames, and when the viewer's decoder asks at the
  // start; once the stream runs on its own, asked for one it makes one within the next few.
  EXPECT_FALSE(sender.heard.own_so_far().empty()) << "no frames of the sender's own camera for its preview";
  auto keys_in = [&](std::size_t from, std::size_t count) {
    auto own = sender.heard.own_so_far();
    return std::count(own.begin() + static_cast<std::ptrdiff_t>(from),
                      own.begin() + static_cast<std::ptrdiff_t>(from + count), true);
  };
  ASSERT_TRUE(eventually([&] {
    auto n = sender.heard.own_so_far().size();
    return n >= 20 && keys_in(n - 20, 20) == 0;
  })) << "key frames all along";
  auto asked_at = sender.heard.own_so_far().size();
  sender.engine->request_own_keyframe(VideoKind::Pattern);
  ASSERT_TRUE(eventually([&] { return sender.heard.own_so_far().size() >= asked_at + 4; }));
  EXPECT_GT(keys_in(asked_at, 4), 0) << "no key frame after asking for one";

  auto off = qm::testing::run_on(rt, share_task(sender.session, false, std::nullopt));
  ASSERT_TRUE(off);
  ASSERT_TRUE(eventually([&] { return last_told_video(viewer.events, "sender", false) == false; }))
      << "the camera was not told as off";
  // a second of the call later, no more than what was on its way when it was told
  auto frames_off = viewer.heard.frames_so_far();
  auto played = viewer.heard.played_so_far();
  ASSERT_TRUE(eventually([&] { return viewer.heard.played_so_far() >= played + sample_rate; }));
  EXPECT_LE(viewer.heard.frames_so_far(), frames_off + 3) << "frames still arrive with the camera off";

  auto again = qm::testing::run_on(rt, share_task(sender.session, false, pattern));
  ASSERT_TRUE(again) << error_text(again.error());
  auto frames_again = viewer.heard.frames_so_far();
  EXPECT_TRUE(eventually([&] { return viewer.heard.frames_so_far() >= frames_again + 5; }))
      << "no frames after the camera came on again";
  EXPECT_TRUE(eventually([&] { return last_told_video(viewer.events, "sender", false) == true; }));
}

// A camera that cannot open is the user's camera error; nothing was added to the call, so a
// screen share (of a display of the test's own) turned on after it reaches the other side, told
// as a screen share.
TEST_F(MediaRoomWithScreen, ACameraThatFailsIsTheCameraErrorAndLeavesTheCallAsItWas) {
  Member& sender = member();
  Member& viewer = member();
  ASSERT_TRUE(join(sender, "sender", high_hz));
  ASSERT_TRUE(join(viewer, "viewer", low_hz));
  auto failed = qm::testing::run_on(
      rt, share_task(sender.session, false, VideoSource{VideoKind::Camera, "/dev/qm-no-such-camera", 320, 240, 15}));
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().device, DeviceWord::Camera);
  EXPECT_TRUE(error_text(failed.error()).starts_with("카메라")) << error_text(failed.error());

  // a pattern is no screen: refused before anything opens
  auto wrong = qm::testing::run_on(rt, share_task(sender.session, true, VideoSource{VideoKind::Pattern}));
  ASSERT_FALSE(wrong);
  EXPECT_EQ(wrong.error().device, DeviceWord::Screen);
  auto on = qm::testing::run_on(
      rt, share_task(sender.session, true, VideoSource{VideoKind::Screen, display(), 320, 240, 15}));
  ASSERT_TRUE(on) << error_text(on.error());
  EXPECT_TRUE(eventually([&] { return viewer.heard.frames_so_far() >= 3; })) << "no frames of the screen share";
  EXPECT_TRUE(eventually([&] { return last_told_video(viewer.events, "sender", true) == true; }));
  EXPECT_NE(last_told_video(viewer.events, "sender", false), true) << "the failed camera was told as on";
  EXPECT_TRUE(eventually([&] { return hears(viewer.heard, high_hz, low_hz); }));
}

// An X display that takes connections and never answers them: a screen opened on it hangs in
// its opening until the test lets go, whatever the engine's limit.
class SilentDisplay {
 public:
  SilentDisplay() {
    for (int n = 4100; n < 4200 && !socket_; ++n) {
      // the abstract name a client of display :n tries first
      socket_.emplace(std::string(1, '\0') + "/tmp/.X11-unix/X" + std::to_string(n));
      if (socket_->listening())
        name_ = ":" + std::to_string(n);
      else
        socket_.reset();
    }
  }

  const std::string& name() const { return name_; }
  // Whether a client has connected by now.
  bool connected() { return socket_ && socket_->connected(); }
  // Ends every connection: an opening that waits for the display fails.
  void release() {
    if (socket_) socket_->release();
  }

 private:
  std::optional<SilentSocket> socket_;
  std::string name_;
};

// A device that takes long to open opens off the session's strand: while the sharer's screen
// waits for a display that does not answer, the room's news still reaches the sharer, and the
// share answers once the opening ends.
TEST_F(MediaRoom, WhileADeviceOpensTheRoomsNewsStillReachesTheSession) {
  SilentDisplay silent;
  ASSERT_FALSE(silent.name().empty()) << "no display name was free";
  EngineSettings patient = Room::quiet();
  patient.open_limit = std::chrono::minutes(10);
  Member& sharer = member(patient);
  Member& other = member();
  ASSERT_TRUE(join(sharer, "sharer", high_hz));
  ASSERT_TRUE(join(other, "other", low_hz));
  ASSERT_TRUE(eventually([&] { return last_told_microphone(sharer.events, "other") == true; }))
      << "the sharer was not told of the other";

  std::promise<std::expected<void, DeviceError>> answered;
  auto sharing = answered.get_future();
  rt.spawn_detached([](std::shared_ptr<RoomSession> session, std::string display,
                       std::promise<std::expected<void, DeviceError>> done) -> qm::runtime::Task<> {
    auto share = share_task(std::move(session), true, VideoSource{VideoKind::Screen, display, 320, 240, 15, false});
    done.set_value(co_await std::move(share));
  }(sharer.session, silent.name(), std::move(answered)));
  ASSERT_TRUE(eventually([&] { return silent.connected(); })) << "the screen did not start to open";

  ASSERT_TRUE(qm::testing::run_on(rt, mute_task(other.session, true)));
  EXPECT_TRUE(eventually([&] { return last_told_microphone(sharer.events, "other") == false; }))
      << "the room's news waited for the device";
  EXPECT_EQ(sharing.wait_for(0s), std::future_status::timeout) << "the share ended before its device opened";

  silent.release();
  ASSERT_EQ(sharing.wait_for(60s), std::future_status::ready) << "the share did not end with its device";
  auto shared = sharing.get();
  ASSERT_FALSE(shared) << "a display that never answered was shared";
  EXPECT_EQ(shared.error().device, DeviceWord::Screen);
}

// A screen share's sound: what the sharer's system plays into its output, heard as a track of
// the sharer's own beside their microphone, at the sharer's volume, silenced by deafen, and
// gone with the share. The sharer's system plays a sine into the only (so the default) output of
// the test's sound server.
constexpr double screen_hz = 660.0;
constexpr double absent_hz = 1000.0;

class MediaRoomWithScreenSound : public MediaRoomWithScreen {
 protected:
  void SetUp() override {
    sound.emplace(
        std::vector<std::string>{"module-null-sink sink_name=qm_screen_out",
                                 "module-sine sink=qm_screen_out frequency=" + std::to_string(int(screen_hz))});
    ASSERT_TRUE(sound->ready()) << "pulseaudio did not start";
    MediaRoomWithScreen::SetUp();
  }
  std::optional<SoundServer> sound;
};

TEST_F(MediaRoomWithScreenSound, TheScreensSoundIsHeardAtTheSharersVolumeAndEndsWithTheShare) {
  Member& sharer = member();
  Member& other = member();
  Member& viewer = member();
  ASSERT_TRUE(join(sharer, "sharer", low_hz));
  ASSERT_TRUE(join(other, "other", high_hz));
  ASSERT_TRUE(join(viewer, "viewer", 550.0));
  ASSERT_TRUE(eventually([&] {
    return hears(viewer.heard, low_hz, absent_hz) && hears(viewer.heard, high_hz, absent_hz);
  })) << "the call is not up";
  EXPECT_FALSE(hears(viewer.heard, screen_hz, absent_hz)) << "the system's sound is heard before any share";

  const VideoSource screen{VideoKind::Screen, display(), 320, 240, 15};
  auto on = qm::testing::run_on(rt, share_task(sharer.session, true, screen));
  ASSERT_TRUE(on) << error_text(on.error());
  ASSERT_TRUE(eventually([&] { return hears(viewer.heard, screen_hz, absent_hz); }))
      << "the screen's sound is not heard";
  auto screen_sounds = [&] {
    std::size_t n = 0;
    for (const auto& t : viewer.events.all<room_event::Track>())
      n += t.identity == "sharer" && t.kind == TrackKind::Audio && t.screen && t.subscribed;
    return n;
  };
  EXPECT_EQ(screen_sounds(), 1u) << "the screen's sound was not told as the sharer's screen track";
  // the screen's sound is no one speaking: with the microphone muted, the sharer is silent
  ASSERT_TRUE(qm::testing::run_on(rt, mute_task(sharer.session, true)));
  ASSERT_TRUE(eventually([&] { return last_told_speaking(viewer.events, "sharer") == false; }))
      << "the sharer was not told as silent after the mute";
  auto played = viewer.heard.played_so_far();
  ASSERT_TRUE(eventually([&] { return viewer.heard.played_so_far() >= played + sample_rate; }));
  EXPECT_EQ(last_told_speaking(viewer.events, "sharer"), false) << "the screen's sound was told as speaking";
  EXPECT_TRUE(hears(viewer.heard, screen_hz, absent_hz));
  ASSERT_TRUE(qm::testing::run_on(rt, mute_task(sharer.session, false)));
  ASSERT_TRUE(eventually([&] { return hears(viewer.heard, low_hz, absent_hz); }));

  // the sharer's volume at 0 silences their screen's sound (and microphone), not the others'
  viewer.engine->set_peer("sharer", {.volume = 0.0});
  EXPECT_TRUE(eventually([&] { return silent_at(viewer.heard, screen_hz) && silent_at(viewer.heard, low_hz); }))
      << "the sharer's volume 0 does not silence the screen's sound";
  EXPECT_TRUE(hears(viewer.heard, high_hz, screen_hz)) << "the volume of one silenced another";
  viewer.engine->set_peer("sharer", {.volume = 2.0});
  EXPECT_TRUE(eventually([&] { return hears(viewer.heard, screen_hz, absent_hz); })) << "not heard again";
  viewer.engine->set_deafened(true);
  EXPECT_TRUE(eventually([&] { return silent_at(viewer.heard, screen_hz); })) << "deafen leaves the screen's sound on";
  viewer.engine->set_deafened(false);
  viewer.engine->set_peer("sharer", {});
  EXPECT_TRUE(eventually([&] { return hears(viewer.heard, screen_hz, absent_hz); })) << "not heard after deafen";

  // off with the share; the microphone goes on. On again, the sound comes back.
  ASSERT_TRUE(qm::testing::run_on(rt, share_task(sharer.session, true, std::nullopt)));
  EXPECT_TRUE(eventually([&] { return silent_at(viewer.heard, screen_hz) && hears(viewer.heard, low_hz, absent_hz); }))
      << "the screen's sound outlived the share";
  auto again = qm::testing::run_on(rt, share_task(sharer.session, true, screen));
  ASSERT_TRUE(again) << error_text(again.error());
  EXPECT_TRUE(eventually([&] { return hears(viewer.heard, screen_hz, absent_hz); }))
      << "the screen's sound did not come back with the share";
}

// The sharer plays the room on the system's output, whose monitor the screen's sound is taken
// from: what the sharer plays of the others is kept out of it, so the viewer hears the system's
// sound through the sharer's share but not its own voice coming back.
TEST_F(MediaRoomWithScreenSound, TheOthersVoicesTheSharerPlaysAreKeptOutOfTheScreensSound) {
  auto playing = Room::quiet();
  playing.play_to_device = true;
  Member& sharer = member(playing);
  Member& viewer = member();
  ASSERT_TRUE(join(sharer, "sharer", low_hz));
  ASSERT_TRUE(join(viewer, "viewer", high_hz));
  ASSERT_TRUE(eventually([&] { return hears(viewer.heard, low_hz, absent_hz); })) << "the call is not up";
  // only the screen's sound comes from the sharer from now on
  ASSERT_TRUE(qm::testing::run_on(rt, mute_task(sharer.session, true)));
  ASSERT_TRUE(eventually([&] { return silent_at(viewer.heard, low_hz); }));
  EXPECT_TRUE(silent_at(viewer.heard, high_hz)) << "the viewer hears itself before any share";

  auto on = qm::testing::run_on(
      rt, share_task(sharer.session, true, VideoSource{VideoKind::Screen, display(), 320, 240, 15}));
  ASSERT_TRUE(on) << error_text(on.error());
  auto system_only = [&] { return hears(viewer.heard, screen_hz, absent_hz) && silent_at(viewer.heard, high_hz); };
  // once the echo canceller has settled, a whole second of it holds
  std::optional<std::size_t> since;
  auto held = [&] {
    if (!system_only()) {
      since.reset();
      return false;
    }
    if (!since) since = viewer.heard.played_so_far();
    return viewer.heard.played_so_far() >= *since + sample_rate;
  };
  EXPECT_TRUE(eventually(held)) << "the viewer does not hear the system's sound without its own voice";
}

// Rooms on a Wayland desktop: a session bus of the test's own with a stand-in portal on it, and a
// sharer and a viewer in a call.
class MediaRoomUnderWayland : public MediaRoom {
 protected:
  void TearDown() override {
    leave_wayland();
    MediaRoom::TearDown();
  }

  // The portal hands out a copy of `fd` (kept open by the caller until the share) and `node`.
  void start_desktop(int fd, std::uint32_t node) {
    bus.emplace();
    ASSERT_TRUE(bus->ready()) << "dbus-daemon did not start";
    portal.emplace(*bus, fd, node);
    ASSERT_TRUE(portal->ready()) << "the stand-in portal did not take its name";
    ::setenv("WAYLAND_DISPLAY", "qm-test-wayland", 1);
    sharer = &member();
    viewer = &member();
    ASSERT_TRUE(join(*sharer, "sharer", high_hz));
    ASSERT_TRUE(join(*viewer, "viewer", low_hz));
    ASSERT_TRUE(eventually([&] { return hears(viewer->heard, high_hz, low_hz); })) << "the call is not up";
  }
  // The share is asked for: the rest of the test runs as on any desktop.
  static void leave_wayland() { ::unsetenv("WAYLAND_DISPLAY"); }

  std::expected<void, DeviceError> share_screen() {
    return qm::testing::run_on(rt, share_task(sharer->session, true, VideoSource{VideoKind::Screen, "", 320, 240, 15}));
  }

  std::optional<SessionBus> bus;
  std::optional<FakePortal> portal;
  Member* sharer = nullptr;
  Member* viewer = nullptr;
};

// Under Wayland the screen to share is the portal's to pick: a refusal is the screen share's
// error, the portal's session ends, nothing reaches the room and the call goes on.
TEST_F(MediaRoomUnderWayland, ThePortalsRefusalSharesNothing) {
  int pair[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
  ASSERT_NO_FATAL_FAILURE(start_desktop(pair[1], 57));
  portal->answer("Start", 1);
  auto refused = share_screen();
  leave_wayland();
  for (int fd : pair) ::close(fd);
  ASSERT_FALSE(refused);
  EXPECT_EQ(error_text(refused.error()),
            "화면 공유 권한이 거부되었습니다. 시스템 설정 > 개인정보 보호에서 허용해 주세요.");
  ASSERT_FALSE(portal->calls().empty()) << "the portal was not asked";
  EXPECT_EQ(portal->closed_sessions(), portal->created_sessions()) << "the refused session stays open";
  EXPECT_TRUE(eventually([&] { return hears(viewer->heard, high_hz, low_hz); })) << "the call did not go on";
  EXPECT_NE(last_told_video(viewer->events, "sharer", true), true) << "a screen share was told";
  EXPECT_EQ(viewer->heard.frames_so_far(), 0u);
}

// The screen the portal hands out is read from its PipeWire stream (here a pattern on a daemon of
// the test's own) and reaches the other side at the shared size; stopping the share ends the
// portal's session.
TEST_F(MediaRoomUnderWayland, ThePortalsScreenReachesTheOtherSide) {
  PipeWire pipewire(320, 240);
  ASSERT_NE(pipewire.node(), 0u) << "the PipeWire daemon or its pattern did not start";
  int connection = pipewire.connect();
  ASSERT_GE(connection, 0);
  std::unique_ptr<int, void (*)(int*)> held(&connection, [](int* fd) { ::close(*fd); });
  ASSERT_NO_FATAL_FAILURE(start_desktop(connection, pipewire.node()));

  // no session manager here: the test links the engine's stream to the pattern once it is there
  std::thread linker([&] { EXPECT_TRUE(pipewire.link_reader(20s)) << "the engine's stream never came"; });
  auto on = share_screen();
  linker.join();
  leave_wayland();
  ASSERT_TRUE(on) << error_text(on.error());
  ASSERT_TRUE(eventually([&] { return viewer->heard.frames_so_far() >= 3; })) << "no frames of the portal's screen";
  auto frame = viewer->heard.latest_frame();
  ASSERT_TRUE(frame);
  EXPECT_EQ(frame->width, 320);
  EXPECT_EQ(frame->height, 240);
  EXPECT_TRUE(eventually([&] { return last_told_video(viewer->events, "sharer", true) == true; }));
  EXPECT_TRUE(portal->closed_sessions().empty()) << "the session ended while shared";

  ASSERT_TRUE(qm::testing::run_on(rt, share_task(sharer->session, true, std::nullopt)));
  EXPECT_EQ(portal->closed_sessions(), portal->created_sessions()) << "the session outlived the share";
}

// A screen stream whose PipeWire connection never answers (here one nobody serves) never opens:
// the share ends with the screen's error, and meanwhile the session goes on (a mute still
// reaches the room, the call stays up).
TEST_F(MediaRoomUnderWayland, AScreenStreamThatNeverOpensIsTheScreensErrorAndTheCallGoesOn) {
  int pair[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
  std::unique_ptr<int[], void (*)(int*)> held(pair, [](int* fds) {
    ::close(fds[0]);
    ::close(fds[1]);
  });
  ASSERT_NO_FATAL_FAILURE(start_desktop(pair[1], 57));
  auto failed = share_screen();
  leave_wayland();
  ASSERT_FALSE(failed) << "a screen that never opened was shared";
  EXPECT_EQ(failed.error().device, DeviceWord::Screen);
  EXPECT_EQ(failed.error().detail, "the device did not open in time");
  EXPECT_TRUE(sharer->session->connected());

  qm::testing::run_on(rt, mute_task(sharer->session, true));
  auto told_muted = [&] {
    auto all = viewer->events.all<room_event::MicrophoneState>();
    for (auto it = all.rbegin(); it != all.rend(); ++it)
      if (it->identity == "sharer") return !it->on;
    return false;
  };
  EXPECT_TRUE(eventually(told_muted)) << "the mute did not reach the room";
  EXPECT_NE(last_told_video(viewer->events, "sharer", true), true) << "a screen share was told";
  EXPECT_TRUE(sharer->session->connected()) << "the room ended";
  EXPECT_TRUE(sharer->events.all<room_event::Disconnected>().empty());
}

// The room stops sending a camera the subscriber gave up, and sends it again when asked; the
// sound beside it goes on.
TEST_F(MediaRoom, ACameraGivenUpStopsArrivingAndComesBackWhenWantedAgain) {
  Member& sender = member();
  Member& viewer = member();
  ASSERT_TRUE(join(sender, "sender", high_hz, VideoSource{VideoKind::Pattern, "", 320, 240, 15}));
  auto joined = join_with(viewer, {.url = server->url(),
                                   .token = server->grant("viewer", "viewer", "room"),
                                   .microphone = {.device = "", .tone_hz = low_hz},
                                   .video_on_demand = true});
  ASSERT_TRUE(joined) << joined.error();
  auto frames = [&] { return viewer.heard.frames_so_far(); };
  viewer.session->set_video_wanted("sender", false, true);
  ASSERT_TRUE(eventually([&] { return frames() >= 3; })) << "no frames of the wanted camera";

  viewer.session->set_video_wanted("sender", false, false);
  // a second without a new frame (the pattern sends 15 a second)
  auto stopped = [&] {
    auto before = frames();
    std::this_thread::sleep_for(1s);
    return frames() == before;
  };
  EXPECT_TRUE(eventually(stopped)) << "frames still arrive after the camera was given up";
  EXPECT_TRUE(eventually([&] { return hears(viewer.heard, high_hz, low_hz); })) << "the sound stopped too";

  auto stopped_at = frames();
  viewer.session->set_video_wanted("sender", false, true);
  EXPECT_TRUE(eventually([&] { return frames() >= stopped_at + 3; })) << "no frames after asking again";
}

// The media server restarts mid-call: each participant is told it reconnects, joins again with
// the token the server handed out (the join's own has expired by then) and hears the other
// again. The server's own tone is gone with its rooms.
TEST_F(MediaRoom, AfterTheServerRestartsTheParticipantsReconnectAndHearEachOther) {
  Member& a = member();
  Member& b = member();
  auto join_briefly = [&](Member& m, const std::string& identity, double hz) {
    RoomOptions options{.url = server->url(),
                        .token = server->grant(identity, identity + " name", "room", std::chrono::seconds(2)),
                        .microphone = {.device = "", .tone_hz = hz},
                        .reconnect_waits = {0ms, 300ms, 600ms, 1000ms}};
    auto joined = qm::testing::run_on(rt, join_task(rt, m.engine, std::move(options), m.events.sink()));
    if (joined) m.session = *joined;
    return joined.has_value();
  };
  ASSERT_TRUE(join_briefly(a, "u-a", low_hz));
  ASSERT_TRUE(join_briefly(b, "u-b", high_hz));
  ASSERT_TRUE(eventually([&] { return hears(a.heard, high_hz, low_hz) && hears(b.heard, low_hz, high_hz); }));
  std::this_thread::sleep_for(2500ms);  // the join tokens expire

  ASSERT_TRUE(server->restart());
  for (auto* m : {&a, &b}) {
    EXPECT_TRUE(eventually([&] { return !m->events.all<room_event::Reconnected>().empty(); })) << "not reconnected";
    EXPECT_EQ(m->events.all<room_event::Reconnecting>().size(), 1u);
    EXPECT_TRUE(m->events.all<room_event::Disconnected>().empty());
    EXPECT_EQ(m->events.all<room_event::Joined>().size(), 1u);
    EXPECT_TRUE(m->session->connected());
  }
  // the other's old track ended with the loss, and a new one came; the sound heard is the new
  // one's (the old one's last moments may still be in what was played just before)
  auto tracks_of = [](Member& m, const std::string& other, bool subscribed) {
    std::size_t count = 0;
    for (const auto& t : m.events.all<room_event::Track>()) count += t.identity == other && t.subscribed == subscribed;
    return count;
  };
  EXPECT_EQ(tracks_of(a, "u-b", false), 1u);
  EXPECT_TRUE(eventually([&] { return tracks_of(a, "u-b", true) == 2 && tracks_of(b, "u-a", true) == 2; }));
  EXPECT_TRUE(eventually([&] { return hears(a.heard, high_hz, low_hz); })) << "a does not hear b again";
  EXPECT_TRUE(eventually([&] { return hears(b.heard, low_hz, high_hz); })) << "b does not hear a again";
}

// Joined again after a loss, a camera that was on is published anew and reaches the other side;
// a screen share turned off before stays off.
TEST_F(MediaRoomWithScreen, AfterAReconnectASharedCameraIsSentAgainAndAStoppedShareStaysOff) {
  Member& sender = member();
  Member& viewer = member();
  ASSERT_TRUE(join(sender, "sender", high_hz));
  ASSERT_TRUE(join(viewer, "viewer", low_hz));
  const VideoSource pattern{VideoKind::Pattern, "", 320, 240, 15};
  ASSERT_TRUE(qm::testing::run_on(rt, share_task(sender.session, false, pattern)));
  ASSERT_TRUE(qm::testing::run_on(
      rt, share_task(sender.session, true, VideoSource{VideoKind::Screen, display(), 320, 240, 15})));
  ASSERT_TRUE(qm::testing::run_on(rt, share_task(sender.session, true, std::nullopt)));
  ASSERT_TRUE(eventually([&] { return viewer.heard.frames_so_far() >= 3; }));

  ASSERT_TRUE(server->restart());
  for (auto* m : {&sender, &viewer})
    ASSERT_TRUE(eventually([&] { return !m->events.all<room_event::Reconnected>().empty(); })) << "not reconnected";
  auto before = viewer.heard.frames_so_far();
  EXPECT_TRUE(eventually([&] { return viewer.heard.frames_so_far() >= before + 5; }))
      << "the camera is not sent after the reconnect";
  EXPECT_TRUE(eventually([&] { return last_told_video(viewer.events, "sender", false) == true; }));
  EXPECT_NE(last_told_video(viewer.events, "sender", true), true) << "the stopped share came back";
}

// Only the signalling connection is lost, the media goes on: the session resumes it with the
// same peer connections, so the participants keep hearing each other on the same tracks, and
// the room's news reaches it again on the new connection.
TEST_F(MediaRoom, ALostSignallingConnectionIsResumedWithTheSameTracks) {
  Member& a = member();
  Member& b = member();
  ASSERT_TRUE(join(a, "u-a", low_hz));
  ASSERT_TRUE(join(b, "u-b", high_hz));
  ASSERT_TRUE(eventually([&] { return hears(a.heard, high_hz, low_hz) && hears(b.heard, low_hz, high_hz); }));
  auto tracks_a = a.events.all<room_event::Track>().size();
  auto tracks_b = b.events.all<room_event::Track>().size();

  ASSERT_TRUE(server->drop_signalling("u-a", "room"));
  ASSERT_TRUE(eventually([&] { return !a.events.all<room_event::Reconnected>().empty(); })) << "not resumed";
  EXPECT_EQ(a.events.all<room_event::Reconnecting>().size(), 1u);
  EXPECT_TRUE(a.events.all<room_event::Disconnected>().empty());
  EXPECT_TRUE(a.session->connected());
  EXPECT_TRUE(eventually([&] { return hears(a.heard, high_hz, low_hz); })) << "a no longer hears b";
  EXPECT_TRUE(eventually([&] { return hears(b.heard, low_hz, high_hz); })) << "b no longer hears a";
  // no track ended or came on either side, and b never saw a go
  EXPECT_EQ(a.events.all<room_event::Track>().size(), tracks_a);
  EXPECT_EQ(b.events.all<room_event::Track>().size(), tracks_b);
  for (const auto& p : b.events.all<room_event::Participant>()) EXPECT_TRUE(p.present) << p.identity;

  // the resumed connection carries the room's news: b's leave
  qm::testing::run_on(rt, leave_task(b.session));
  EXPECT_TRUE(eventually([&] {
    for (const auto& p : a.events.all<room_event::Participant>())
      if (p.identity == "u-b" && !p.present) return true;
    return false;
  })) << "a was not told b left";
}

// The media path is lost while the signalling stays up: the session notices on its own, gets
// new connections, and the participants hear each other again.
TEST_F(MediaRoom, MediaLostUnderAWorkingSignallingComesBackOnItsOwn) {
  Member& a = member();
  Member& b = member();
  ASSERT_TRUE(join(a, "u-a", low_hz));
  ASSERT_TRUE(join(b, "u-b", high_hz));
  ASSERT_TRUE(eventually([&] { return hears(a.heard, high_hz, low_hz) && hears(b.heard, low_hz, high_hz); }));

  ASSERT_TRUE(server->cut_media("u-a", "room"));
  EXPECT_TRUE(eventually([&] { return silent_at(b.heard, low_hz); })) << "the cut left the media on";
  // the stack takes the connection as failed once its keep-alives go unanswered, in under a minute
  EXPECT_TRUE(eventually([&] { return !a.events.all<room_event::Reconnected>().empty(); }, 120s)) << "not recovered";
  EXPECT_TRUE(eventually([&] { return hears(a.heard, high_hz, low_hz); })) << "a does not hear b again";
  EXPECT_TRUE(eventually([&] { return hears(b.heard, low_hz, high_hz); })) << "b does not hear a again";
  EXPECT_TRUE(a.events.all<room_event::Disconnected>().empty());
  EXPECT_EQ(a.events.all<room_event::Reconnecting>().size(), 1u);
}

// What the lost connection carried but the server never read is made good on the resumed one
// from what the session says it holds: a camera asked for (a subscription), and the answer to
// the server's offer of a camera that came on.
TEST_F(MediaRoom, AResumedConnectionTellsTheServerWhatItsLostRequestsSaid) {
  struct Case {
    const char* name;
    bool on_demand;  // the viewer asks for the camera (else receives all, and answers its offer)
  } cases[] = {{"a subscription", true}, {"an answer", false}};
  const VideoSource pattern{VideoKind::Pattern, "", 320, 240, 15};
  int round = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string sender_id = "sender-" + std::to_string(round), viewer_id = "viewer-" + std::to_string(round++);
    Member& sender = member();
    Member& viewer = member();
    ASSERT_TRUE(join(sender, sender_id, high_hz, c.on_demand ? std::optional(pattern) : std::nullopt));
    ASSERT_TRUE(join_with(viewer, {.url = server->url(),
                                   .token = server->grant(viewer_id, viewer_id, "room"),
                                   .microphone = {.device = "", .tone_hz = low_hz},
                                   .video_on_demand = c.on_demand}));
    ASSERT_TRUE(eventually([&] { return hears(viewer.heard, high_hz, low_hz); })) << "the call is not up";

    ASSERT_TRUE(server->lose_requests(viewer_id, "room"));
    if (c.on_demand) {
      viewer.session->set_video_wanted(sender_id, false, true);
    } else {
      auto on = qm::testing::run_on(rt, share_task(sender.session, false, pattern));
      ASSERT_TRUE(on) << error_text(on.error());
      ASSERT_TRUE(eventually([&] { return last_told_video(viewer.events, sender_id, false) == true; }));
    }
    // a second of the call: the server never heard of it, nothing comes
    auto played = viewer.heard.played_so_far();
    ASSERT_TRUE(eventually([&] { return viewer.heard.played_so_far() >= played + sample_rate; }));
    ASSERT_EQ(viewer.heard.frames_so_far(), 0u) << "the lost request reached the server after all";

    ASSERT_TRUE(server->drop_signalling(viewer_id, "room"));
    ASSERT_TRUE(eventually([&] { return !viewer.events.all<room_event::Reconnected>().empty(); })) << "not resumed";
    EXPECT_TRUE(eventually([&] { return viewer.heard.frames_so_far() >= 3; })) << "the camera never came";
    EXPECT_TRUE(viewer.events.all<room_event::Disconnected>().empty());
    EXPECT_TRUE(eventually([&] { return hears(viewer.heard, high_hz, low_hz); })) << "the sound stopped";
    // resumed, not joined again: no track ended
    for (const auto& t : viewer.events.all<room_event::Track>()) EXPECT_TRUE(t.subscribed) << t.mid;
    EXPECT_EQ(viewer.events.all<room_event::Reconnecting>().size(), 1u);
    qm::testing::run_on(rt, leave_task(sender.session));
    qm::testing::run_on(rt, leave_task(viewer.session));
  }
}

// A server that is gone for good: reconnecting, then after the attempts disconnected with the
// reason of the loss.
TEST_F(MediaRoom, AServerGoneForGoodEndsInDisconnectedAfterTheAttempts) {
  Member& m = member();
  RoomOptions options{.url = server->url(),
                      .token = server->grant("u-1", "u-1", "room"),
                      .microphone = {.device = "", .tone_hz = low_hz},
                      .reconnect_waits = {0ms, 100ms, 200ms}};
  auto joined = qm::testing::run_on(rt, join_task(rt, m.engine, std::move(options), m.events.sink()));
  ASSERT_TRUE(joined) << joined.error();
  m.session = *joined;
  server.reset();
  ASSERT_TRUE(eventually([&] { return !m.events.all<room_event::Disconnected>().empty(); }));
  EXPECT_EQ(m.events.all<room_event::Reconnecting>().size(), 1u);
  EXPECT_TRUE(m.events.all<room_event::Reconnected>().empty());
  auto gone = m.events.all<room_event::Disconnected>();
  ASSERT_EQ(gone.size(), 1u);
  // the signalling failed or closed (whichever the cut connection shows first), not our leave
  EXPECT_NE(gone[0].reason.find("connection"), std::string::npos) << gone[0].reason;
  EXPECT_FALSE(m.session->connected());
}

TEST_F(MediaRoom, ARefusedOrUnreachableJoinIsTheCallersError) {
  Member& m = member();
  ASSERT_TRUE(m.engine);
  struct Case {
    const char* name;
    std::string url, token, error;
  };
  const Case cases[] = {
      {"expired", server->url(), server->grant("u", "u", "room", -std::chrono::seconds(5)),
       "the media server refused the join: token expired (HTTP 401)"},
      {"another server's", server->url(), "a.b.c", "the media server refused the join: "},
      {"nothing listening", "ws://127.0.0.1:1", server->grant("u", "u", "room"), "cannot reach the media server"},
      {"not a room address", "https://127.0.0.1:1", server->grant("u", "u", "room"), "not a media room address"},
      // the token would cross the network in the clear; refused before any traffic
      {"plain to another machine", "ws://media.example:7880", server->grant("u", "u", "room"),
       "an external media server needs a wss:// address"},
  };
  for (const auto& c : cases) {
    RoomOptions options{.url = c.url, .token = c.token, .microphone = {.device = "", .tone_hz = low_hz}};
    auto joined = qm::testing::run_on(rt, join_task(rt, m.engine, std::move(options), m.events.sink()));
    ASSERT_FALSE(joined) << c.name;
    EXPECT_TRUE(joined.error().starts_with(c.error)) << c.name << ": " << joined.error();
  }
  EXPECT_TRUE(m.events.all<room_event::Joined>().empty());
}

// ---- rooms over TLS --------------------------------------------------------------------

// A folder of the test's own where a loopback server's development certificate is looked for.
std::filesystem::path certificate_folder() {
  auto folder = std::filesystem::path(::testing::TempDir()) /
                ("qm-media-tls-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
  std::filesystem::remove_all(folder);
  return folder;
}

TEST_F(MediaRoom, AJoinOverTlsWithTheServersCertificateTrustedHearsTheRoom) {
  auto folder = certificate_folder();
  auto secure = tls_server(folder);
  ASSERT_TRUE(secure);
  ASSERT_TRUE(secure->url().starts_with("wss://127.0.0.1:")) << secure->url();
  ASSERT_TRUE(secure->add_tone("tone", "tone", "room", server_hz));
  Member& first = member();
  Member& second = member();
  auto options = [&](const std::string& identity, double hz) {
    return RoomOptions{.url = secure->url(),
                       .token = secure->grant(identity, identity, "room"),
                       .microphone = {.device = "", .tone_hz = hz},
                       .base_folder = folder};
  };
  auto a = join_with(first, options("u-1", low_hz));
  ASSERT_TRUE(a) << a.error();
  auto b = join_with(second, options("u-2", high_hz));
  ASSERT_TRUE(b) << b.error();
  EXPECT_TRUE(eventually([&] { return hears(first.heard, server_hz, low_hz); })) << "no server tone over TLS";
  EXPECT_TRUE(eventually([&] { return hears(first.heard, high_hz, low_hz); })) << "the first does not hear the second";
  EXPECT_TRUE(eventually([&] { return hears(second.heard, low_hz, high_hz); })) << "the second does not hear the first";
  EXPECT_EQ(first.events.all<room_event::Joined>().size(), 1u);
}

// A certificate the client has no reason to trust, or one for another host, ends the join
// before anything of the room is sent: never joined, the reason says which.
TEST_F(MediaRoom, AnUntrustedOrMisnamedCertificateIsRefused) {
  Member& m = member();
  ASSERT_TRUE(m.engine);
  struct Case {
    const char* name;
    std::string names;
    bool trusted;  // its certificate is where the client looks
    std::string error;
  };
  const Case cases[] = {
      {"untrusted", "DNS:localhost,IP:127.0.0.1", false, "the media server's certificate is not trusted: "},
      {"another host's", "DNS:media.example", true, "the media server's certificate is not for 127.0.0.1"},
  };
  for (const auto& c : cases) {
    auto folder = certificate_folder();
    auto secure = tls_server(folder, c.names);
    ASSERT_TRUE(secure) << c.name;
    RoomOptions options{.url = secure->url(),
                        .token = secure->grant("u", "u", "room"),
                        .microphone = {.device = "", .tone_hz = low_hz},
                        .base_folder = c.trusted ? folder : std::filesystem::path(folder / "elsewhere")};
    auto joined = join_with(m, std::move(options));
    ASSERT_FALSE(joined) << c.name;
    EXPECT_TRUE(joined.error().starts_with(c.error)) << c.name << ": " << joined.error();
  }
  EXPECT_TRUE(m.events.all<room_event::Joined>().empty());
}

// ---- qm-probe voice ----------------------------------------------------------------------

// The probe's six seconds leave room for a slow join on a loaded machine: the check needs one
// second of sound after it.
TEST_F(MediaRoom, TheProbeRecordsTheRoomsToneAndPrintsItsEvents) {
  ASSERT_TRUE(server->add_tone("tone", "톤", "room", server_hz));
  std::string wav = ::testing::TempDir() + "qm_probe_voice.wav";
  auto run = run_probe("voice --url " + server->url() + " --token " + server->grant("guest-1", "g", "room") +
                           " --tone 550 --record " + wav + " --seconds 6",
                       "");
  ASSERT_EQ(run.status, 0) << run.out;
  EXPECT_NE(run.out.find(R"({"event":"joined","room":"room","identity":"guest-1"})"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find(R"({"event":"participant","identity":"tone","name":"톤","state":"joined"})"),
            std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find(R"("event":"track","identity":"tone")"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find(R"({"event":"disconnected","reason":""})"), std::string::npos) << run.out;
  auto samples = read_wav(wav);
  ASSERT_GT(samples.size(), 48'000u) << "no second of sound in " << wav;
  // the last half second is the server's tone, not the probe's own
  std::vector<std::int16_t> tail(samples.end() - 24'000, samples.end());
  EXPECT_GT(amplitude_at(tail, server_hz), 0.05);
  EXPECT_LT(amplitude_at(tail, 550), 0.01);
  std::remove(wav.c_str());
}

TEST_F(MediaRoom, TheProbeExitsOneWithTheErrorOfARefusedToken) {
  auto run = run_probe("voice --url " + server->url() + " --token " +
                           server->grant("guest-1", "g", "room", -std::chrono::seconds(10)) + " --seconds 1",
                       "");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "{\"error\":\"the media server refused the join: token expired (HTTP 401)\"}\n");
}

// ---- a server that answers the upgrade with bad signalling -------------------------------

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;

// Accepts one upgrade and sends `frames` (binary, or text when marked) one after the other,
// then reads until the client goes. Later connections are refused.
struct BadServer {
  struct Frame {
    std::string bytes;
    bool text = false;
  };
  asio::io_context io;
  tcp::acceptor acceptor{io, tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0)};
  std::uint16_t port = acceptor.local_endpoint().port();
  std::mutex mutex;  // guards the acceptor's close
  std::thread thread;
  explicit BadServer(std::vector<Frame> frames) {
    thread = std::thread([this, frames = std::move(frames)] {
      beast::error_code ec;
      tcp::socket socket(io);
      acceptor.accept(socket, ec);
      stop_accepting();
      if (ec) return;
      websocket::stream<tcp::socket> ws(std::move(socket));
      ws.accept(ec);
      for (const auto& frame : frames) {
        if (ec) return;
        ws.text(frame.text);
        ws.write(asio::buffer(frame.bytes), ec);
      }
      for (beast::flat_buffer buffer; !ec; buffer.clear()) ws.read(buffer, ec);
    });
  }
  ~BadServer() {
    stop_accepting();
    thread.join();
  }
  void stop_accepting() {
    std::lock_guard lock(mutex);
    beast::error_code ignored;
    acceptor.close(ignored);
  }
  std::string url() const { return "ws://127.0.0.1:" + std::to_string(port); }
};

TEST_F(MediaRoom, MalformedOrOversizedSignallingEndsTheJoinAndTheLogLeavesTheTokenOut) {
  Member& m = member();
  ASSERT_TRUE(m.engine);
  livekit::SignalResponse pong;
  pong.set_pong(5);
  struct Case {
    const char* name;
    std::string frame;
    bool text;
    std::string error;
  };
  const Case cases[] = {
      {"malformed", std::string("\xff\xff\xff\xff\x0f", 5), false,
       "the media server sent a malformed signalling message"},
      {"oversized", std::string(qm::media_protocol::kMaxSignalBytes + 1, '\x08'), false,
       "the media server sent a signalling message too large"},
      {"text", "{\"join\":{}}", true, "the media server sent a malformed signalling message"},
      {"no join answer", qm::media_protocol::write(pong), false,
       "the media server answered the join with another message"},
  };
  for (const auto& c : cases) {
    BadServer bad({{c.frame, c.text}});
    const std::string token = server->grant("secret-holder", "s", "room");
    std::mutex mutex;
    std::vector<qm::runtime::LogRecord> records;
    auto previous = qm::runtime::set_log_sink([&](const qm::runtime::LogRecord& r) {
      std::lock_guard lock(mutex);
      records.push_back(r);
    });
    RoomOptions options{.url = bad.url(), .token = token, .microphone = {.device = "", .tone_hz = low_hz}};
    auto joined = qm::testing::run_on(rt, join_task(rt, m.engine, std::move(options), m.events.sink()));
    qm::runtime::set_log_sink(std::move(previous));
    ASSERT_FALSE(joined) << c.name;
    EXPECT_EQ(joined.error(), c.error) << c.name;
    bool logged = false;
    for (const auto& r : records) {
      std::string all = r.message;
      for (const auto& f : r.fields) all += " " + f.value;
      logged |= all.find(c.error) != std::string::npos;
      EXPECT_EQ(all.find(token.substr(token.rfind('.') + 1)), std::string::npos) << c.name << ": " << all;
    }
    EXPECT_TRUE(logged) << c.name;
  }
}

// A join answer that asks for a ping every second and an answer within two.
std::string join_answer() {
  livekit::SignalResponse join;
  join.mutable_join()->mutable_room()->set_name("room");
  join.mutable_join()->mutable_participant()->set_sid("PA_self");
  join.mutable_join()->mutable_participant()->set_identity("self");
  join.mutable_join()->set_ping_interval(1);
  join.mutable_join()->set_ping_timeout(2);
  return qm::media_protocol::write(join);
}

TEST_F(MediaRoom, BadSignallingOrASilentServerAfterTheJoinEndsTheSession) {
  Member& m = member();
  ASSERT_TRUE(m.engine);
  struct Case {
    const char* name;
    std::vector<BadServer::Frame> frames;
    std::string reason;
    bool reconnects;  // a loss is joined again, which the server refuses; bad signalling is not
  };
  const Case cases[] = {
      {"malformed",
       {{join_answer()}, {std::string("\xff\xff\xff\xff\x0f", 5)}},
       "the media server sent a malformed signalling message",
       false},
      {"oversized",
       {{join_answer()}, {std::string(qm::media_protocol::kMaxSignalBytes + 1, '\x08')}},
       "the media server sent a signalling message too large",
       false},
      {"silent", {{join_answer()}}, "the media server stopped answering", true},
  };
  for (const auto& c : cases) {
    BadServer bad(c.frames);
    Events events;
    RoomOptions options{.url = bad.url(),
                        .token = "t",
                        .microphone = {.device = "", .tone_hz = low_hz},
                        .reconnect_waits = {0ms, 100ms}};
    auto joined = qm::testing::run_on(rt, join_task(rt, m.engine, std::move(options), events.sink()));
    ASSERT_TRUE(joined) << c.name << ": " << joined.error();
    EXPECT_TRUE(eventually([&] { return !events.all<room_event::Disconnected>().empty(); })) << c.name;
    auto gone = events.all<room_event::Disconnected>();
    ASSERT_EQ(gone.size(), 1u) << c.name;
    EXPECT_EQ(gone[0].reason, c.reason) << c.name;
    EXPECT_FALSE((*joined)->connected()) << c.name;
    ASSERT_EQ(events.all<room_event::Joined>().size(), 1u) << c.name;
    EXPECT_EQ(events.all<room_event::Reconnecting>().size(), c.reconnects ? 1u : 0u) << c.name;
    EXPECT_TRUE(events.all<room_event::Reconnected>().empty()) << c.name;
  }
}

}  // namespace
