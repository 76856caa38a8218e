// Two engines on loopback through our webrtcbin connections; what is heard is judged by its
// frequency, what is seen by its size and colours.
#include <gst/gst.h>
#include <gtest/gtest.h>

#include "display.hpp"
#include "room.hpp"

namespace qm::media::testing {
namespace {

constexpr double tone = low_hz;
constexpr double other = high_hz;

// A sender publishing a tone with the microphone on, connected to a receiver.
class ToneRoom : public ::testing::Test {
 public:
  Room room;
  std::string mid;

  void SetUp() override {
    ASSERT_TRUE(room.sender && room.receiver && room.offerer && room.answerer);
    ASSERT_TRUE(room.sender->publish_audio(*room.offerer, Microphone{.tone_hz = tone}));
    ASSERT_TRUE(room.sender->set_microphone(true));
    ASSERT_TRUE(room.connect());
    // The tone is sent at amplitude 0.4: wait until it plays steadily.
    ASSERT_TRUE(eventually([&] { return hears(room.heard, tone, other, 0.25); }, 15s))
        << "the tone never arrived: " << amplitude_at(room.heard.last(sample_rate / 5), tone) << " with "
        << room.heard.tracks_now().size() << " tracks and " << room.heard.last(sample_rate / 5).size() << " samples";
    auto tracks = room.heard.tracks_now();
    ASSERT_EQ(tracks.size(), 1u);
    EXPECT_EQ(tracks[0].kind, TrackKind::Audio);
    mid = tracks[0].mid;
  }
};

TEST_F(ToneRoom, ToneIsHeardAtItsFrequencyWithALevel) {
  EXPECT_FALSE(mid.empty());
  EXPECT_GT(room.receiver->track_level(mid), 0.05);
  EXPECT_EQ(room.receiver->track_level("no such track"), 0.0);
  // The sender sees its own microphone as it is sent.
  EXPECT_TRUE(hears(room.sent_side, tone, other, 0.3));
  // Deafening silences a track whose owner is not known yet.
  room.receiver->set_deafened(true);
  EXPECT_TRUE(eventually([&] { return silent_at(room.heard, tone); })) << "deafened still plays";
}

TEST_F(ToneRoom, PeerVolumeAndDeafenSilenceAndRestorePlayback) {
  room.receiver->bind_track(mid, "user-a");
  // Levels are compared once they hold steady: the tone may still be coming in, and a change of
  // volume takes a moment to reach what is played.
  double steady = 0;
  auto settles = [&](const std::function<bool(double)>& holds) {
    return eventually([&] {
      auto at = steady_amplitude(room.heard, tone);
      if (at) steady = *at;
      return at && holds(*at);
    });
  };
  ASSERT_TRUE(settles([](double at) { return at > 0.25; })) << "the tone never plays steadily: " << steady;
  const double normal = steady;

  room.receiver->set_peer("user-a", {.volume = 0.0});
  EXPECT_TRUE(eventually([&] { return silent_at(room.heard, tone); })) << "volume 0 still plays";
  // Another participant's volume does not touch this one.
  room.receiver->set_peer("user-b", {.volume = 0.0});
  room.receiver->set_peer("user-a", {.volume = 2.0});
  EXPECT_TRUE(settles([&](double at) { return at > 1.6 * normal; }))
      << "volume 2 is not louder: " << steady << " against " << normal;
  EXPECT_LT(steady, 2.4 * normal);

  room.receiver->set_peer("user-a", {.volume = 1.0, .muted = true});
  EXPECT_TRUE(eventually([&] { return silent_at(room.heard, tone); })) << "personal mute still plays";
  room.receiver->set_peer("user-a", {});
  EXPECT_TRUE(eventually([&] { return hears(room.heard, tone, other); }));

  room.receiver->set_deafened(true);
  EXPECT_TRUE(eventually([&] { return silent_at(room.heard, tone); })) << "deafened still plays";
  room.receiver->set_deafened(false);
  EXPECT_TRUE(eventually([&] { return hears(room.heard, tone, other); })) << "undeafened stays silent";
  EXPECT_TRUE(settles([&](double at) { return std::abs(at - normal) < 0.25 * normal; }))
      << steady << " against " << normal;
}

TEST_F(ToneRoom, MicrophoneMuteSilencesTheOtherSideAndDeafenTurnsItOff) {
  room.sender->set_microphone(false);
  EXPECT_TRUE(eventually([&] { return silent_at(room.heard, tone); })) << "a muted microphone is heard";
  EXPECT_TRUE(silent_at(room.sent_side, tone)) << "a muted microphone is still sent";
  room.sender->set_microphone(true);
  EXPECT_TRUE(eventually([&] { return hears(room.heard, tone, other); })) << "unmuting does not restore it";

  // Deafening the sender turns its microphone off, and undeafening gives it back.
  room.sender->set_deafened(true);
  EXPECT_FALSE(room.sender->controls().microphone());
  EXPECT_TRUE(eventually([&] { return silent_at(room.heard, tone); }));
  room.sender->set_deafened(false);
  EXPECT_TRUE(room.sender->controls().microphone());
  EXPECT_TRUE(eventually([&] { return hears(room.heard, tone, other); }));

  // A closed microphone sends nothing until a source opens again.
  room.sender->close_microphone();
  EXPECT_TRUE(eventually([&] { return silent_at(room.heard, tone); })) << "a closed microphone is heard";
  ASSERT_TRUE(room.sender->switch_microphone(Microphone{.tone_hz = tone}));
  EXPECT_TRUE(eventually([&] { return hears(room.heard, tone, other); })) << "the reopened microphone is not heard";

  // A microphone the room does not allow stays off.
  room.sender->set_microphone_allowed(false);
  EXPECT_FALSE(room.sender->set_microphone(true));
  EXPECT_TRUE(eventually([&] { return silent_at(room.heard, tone); }));
}

TEST_F(ToneRoom, ADroppedTrackLeavesTheMixWhichPlaysOn) {
  room.receiver->bind_track(mid, "user-a");
  room.receiver->drop_track(mid);
  EXPECT_EQ(room.receiver->track_level(mid), 0.0);
  // The mix runs on without it: fresh silence, not the last tone held.
  EXPECT_TRUE(eventually([&] { return silent_at(room.heard, tone); })) << "a dropped track still plays";
  room.receiver->drop_track(mid);  // again: nothing left to drop
  room.receiver->drop_track("no such track");
}

TEST_F(ToneRoom, SwitchingTheSourceAndTheProcessingKeepsTheTrack) {
  ASSERT_TRUE(room.sender->switch_microphone(Microphone{.tone_hz = other}));
  EXPECT_TRUE(eventually([&] { return hears(room.heard, other, tone); })) << "the new source is not sent";
  // Echo cancellation and gain control on: the capture is rebuilt with the canceller, whose
  // far end is the sender's own (silent) playback, and the tone still crosses.
  ASSERT_TRUE(room.sender->set_processing(Processing{false, true, true}));
  EXPECT_TRUE(eventually([&] { return hears(room.heard, other, tone, 0.01); })) << "processing lost the sound";
  EXPECT_EQ(room.heard.tracks_now().size(), 1u);
}

// A capture that produces while its connection's pipeline is on its way to playing: for a while
// the pipeline's elements have their clock but not yet their base time, and a running time read
// then is the clock's own time. The test holds the connection in that state (the clock given,
// the base time not) while the tone runs, then lets it play.
TEST(Sending, BuffersCapturedWhileTheConnectionStartsDoNotStallTheTrack) {
  Room room;
  ASSERT_TRUE(room.sender && room.receiver && room.offerer && room.answerer);
  auto* pipeline = static_cast<GstElement*>(room.offerer->stack_pipeline());
  GstClock* clock = gst_system_clock_obtain();
  ASSERT_TRUE(gst_element_set_clock(pipeline, clock));
  gst_object_unref(clock);
  ASSERT_TRUE(room.sender->publish_audio(*room.offerer, Microphone{.tone_hz = tone}));
  ASSERT_TRUE(room.sender->set_microphone(true));
  gst_element_set_state(pipeline, GST_STATE_PAUSED);
  std::this_thread::sleep_for(300ms);
  ASSERT_TRUE(room.connect());
  EXPECT_TRUE(eventually([&] { return hears(room.heard, tone, other, 0.25); }, 15s)) << "the tone never arrived";
}

// What peers expect to read in the offer: Opus named with its two channels (browsers refuse
// it otherwise), VP8, and one send-only section each.
TEST(Offer, NamesTheCodecsAsBrowsersExpect) {
  Room room;
  auto audio = room.sender->publish_audio(*room.offerer, Microphone{.tone_hz = tone});
  auto video = room.sender->publish_video(*room.offerer, VideoSource{VideoKind::Pattern, "", 160, 120, 15});
  ASSERT_TRUE(audio && video);
  EXPECT_NE(audio->track_id, video->track_id);
  ASSERT_TRUE(room.connect());
  auto sdp = room.offerer->local_description();
  ASSERT_TRUE(sdp);
  // Each track's SSRC line names the track, whatever moment the offer was made at.
  auto ssrc_line = [](const PublishedTrack& t) { return "a=ssrc:" + std::to_string(t.ssrc) + " msid:"; };
  for (const auto& line : {std::string("a=rtpmap:111 OPUS/48000/2"), std::string("a=rtpmap:96 VP8/90000"),
                           ssrc_line(*audio), ssrc_line(*video)})
    EXPECT_NE(sdp->find(line), std::string::npos) << line << " missing in\n" << *sdp;
  for (const auto* t : {&*audio, &*video}) {
    auto at = sdp->find(ssrc_line(*t));
    ASSERT_NE(at, std::string::npos);
    auto end = sdp->find_first_of("\r\n", at);
    EXPECT_TRUE(sdp->substr(at, end - at).ends_with(" " + t->track_id)) << sdp->substr(at, end - at);
  }
  std::size_t sendonly = 0;
  for (auto at = sdp->find("a=sendonly"); at != std::string::npos; at = sdp->find("a=sendonly", at + 1)) ++sendonly;
  EXPECT_EQ(sendonly, 2u);
}

// SMPTE bars: the top two thirds are seven bars, left to right, each channel either lit or dark.
struct Bar {
  const char* name;
  bool r, g, b;
};
constexpr Bar bars[] = {{"white", 1, 1, 1},   {"yellow", 1, 1, 0}, {"cyan", 0, 1, 1}, {"green", 0, 1, 0},
                        {"magenta", 1, 0, 1}, {"red", 1, 0, 0},    {"blue", 0, 0, 1}};

// A channel is lit above 150 and dark below 60 (the codec blurs the edges a little).
bool lit(std::uint8_t v) { return v > 150; }
bool dark(std::uint8_t v) { return v < 60; }
bool matches(bool want, std::uint8_t v) { return want ? lit(v) : dark(v); }

// Publishes the source, connects, and returns the first frame received, when it has the
// published size.
std::optional<VideoFrame> first_frame(Room& room, const VideoSource& source) {
  if (!room.sender || !room.sender->publish_video(*room.offerer, source) || !room.connect()) return std::nullopt;
  if (!eventually([&] { return room.heard.latest_frame().has_value(); })) return std::nullopt;
  auto frame = room.heard.latest_frame();
  EXPECT_EQ(frame->width, source.width);
  EXPECT_EQ(frame->height, source.height);
  if (frame->rgba.size() != std::size_t(source.width) * std::size_t(source.height) * 4) return std::nullopt;
  return frame;
}

TEST(Video, ATestPatternCrossesWithItsSizeAndColours) {
  Room room;
  auto frame = first_frame(room, VideoSource{VideoKind::Pattern, "", 320, 240, 15});
  ASSERT_TRUE(frame);
  auto tracks = room.heard.tracks_now();
  ASSERT_EQ(tracks.size(), 1u);
  EXPECT_EQ(tracks[0].kind, TrackKind::Video);
  EXPECT_EQ(frame->mid, tracks[0].mid);
  for (int i = 0; i < 7; ++i) {
    int x = 320 * (2 * i + 1) / 14;
    int y = 240 / 3;
    const auto* px = &frame->rgba[(static_cast<std::size_t>(y) * 320 + x) * 4];
    EXPECT_TRUE(matches(bars[i].r, px[0]) && matches(bars[i].g, px[1]) && matches(bars[i].b, px[2]))
        << bars[i].name << ": " << int(px[0]) << "," << int(px[1]) << "," << int(px[2]);
  }
}

// Handed out encoded, the stream starts with a VP8 key frame whose header names the sent size.
TEST(Video, EncodedFramesStartWithAKeyFrameOfTheSentSize) {
  Room room(EngineSettings{.play_to_device = false, .decode_video = false, .processing = {false, false, false}});
  ASSERT_TRUE(room.sender->publish_video(*room.offerer, VideoSource{VideoKind::Pattern, "", 320, 240, 15}));
  ASSERT_TRUE(room.connect());
  auto frames = [&] {
    std::lock_guard lock(room.heard.mutex);
    return room.heard.encoded;
  };
  ASSERT_TRUE(eventually([&] { return frames().size() >= 3; })) << "no encoded frames arrived";
  auto got = frames();
  EXPECT_FALSE(room.heard.latest_frame()) << "frames were decoded as well";
  const auto& first = got.front();
  ASSERT_TRUE(first.keyframe);
  ASSERT_GE(first.data.size(), 10u);
  // A key frame: bit 0 of the frame tag clear, the start code 9d 01 2a, then width and height
  // (14 bits each, little-endian).
  EXPECT_EQ(first.data[0] & 1, 0);
  EXPECT_EQ(first.data[3], 0x9d);
  EXPECT_EQ(first.data[4], 0x01);
  EXPECT_EQ(first.data[5], 0x2a);
  EXPECT_EQ((first.data[6] | first.data[7] << 8) & 0x3fff, 320);
  EXPECT_EQ((first.data[8] | first.data[9] << 8) & 0x3fff, 240);
  EXPECT_FALSE(got[1].keyframe) << "every frame is a key frame";
  EXPECT_GT(got[1].timestamp_us, first.timestamp_us);
}

TEST(Video, AClosedCameraSendsNothingUntilASourceOpensAgain) {
  Room room;
  VideoSource pattern{VideoKind::Pattern, "", 160, 120, 15};
  ASSERT_TRUE(first_frame(room, pattern));
  room.sender->close_video(VideoKind::Pattern);
  auto stalled = [&] {
    auto before = room.heard.frames_so_far();
    std::this_thread::sleep_for(400ms);
    return room.heard.frames_so_far() == before;
  };
  EXPECT_TRUE(eventually(stalled)) << "frames still arrive from a closed source";
  auto closed_at = room.heard.frames_so_far();
  ASSERT_TRUE(room.sender->switch_video(pattern));
  EXPECT_TRUE(eventually([&] { return room.heard.frames_so_far() > closed_at + 5; }))
      << "the reopened source sends nothing";
}

// The screen of a display of the test's own: a black root window with the pointer drawn at its
// centre, scaled to the published size.
TEST(Video, AScreenShareCrosses) {
  Display display;
  ASSERT_FALSE(display.name().empty()) << "Xvfb did not start";
  Room room;
  auto frame = first_frame(room, VideoSource{VideoKind::Screen, display.name(), 320, 240, 10});
  ASSERT_TRUE(frame);
  auto pixel_lit = [&](int x, int y) {
    const auto* px = &frame->rgba[(static_cast<std::size_t>(y) * 320 + x) * 4];
    return !(dark(px[0]) && dark(px[1]) && dark(px[2]));
  };
  bool pointer = false;
  for (int y = 0; y < 240; y += 2)
    for (int x = 0; x < 320; x += 2) {
      bool centre = std::abs(x - 160) < 24 && std::abs(y - 120) < 24;
      if (centre)
        pointer = pointer || pixel_lit(x, y);
      else
        ASSERT_FALSE(pixel_lit(x, y)) << x << "," << y;
    }
  EXPECT_TRUE(pointer) << "the pointer is not drawn";
}

TEST(Video, AScreenOfNoDisplayIsReportedInTheUsersWords) {
  Room room;
  auto published =
      room.sender->publish_video(*room.offerer, VideoSource{VideoKind::Screen, ":qm-no-display", 320, 240, 10});
  ASSERT_FALSE(published);
  EXPECT_EQ(published.error().device, DeviceWord::Screen);
  EXPECT_TRUE(error_text(published.error()).starts_with("화면 공유")) << error_text(published.error());
}

TEST(Video, AMissingCameraIsReportedInTheUsersWords) {
  Room room;
  ASSERT_TRUE(room.sender);
  auto published =
      room.sender->publish_video(*room.offerer, VideoSource{VideoKind::Camera, "/dev/qm-no-camera", 320, 240, 15});
  ASSERT_FALSE(published);
  EXPECT_EQ(published.error().device, DeviceWord::Camera);
  EXPECT_EQ(published.error().failure, Failure::Missing) << published.error().detail;
  EXPECT_EQ(error_text(published.error()), "카메라 장치를 찾을 수 없습니다.");
}

}  // namespace
}  // namespace qm::media::testing
