// Devices of a private sound server: two sine sources at different frequencies and two null
// outputs. Listing finds them; capture follows the chosen source, judged by frequency.
#include <gtest/gtest.h>

#include <algorithm>

#include "media/devices.hpp"
#include "room.hpp"
#include "sound_server.hpp"

namespace qm::media::testing {
namespace {

class SoundDevices : public ::testing::Test {
 public:
  SoundServer server{{"module-sine-source source_name=qm_low frequency=440",
                      "module-sine-source source_name=qm_high frequency=880", "module-null-sink sink_name=qm_out_a",
                      "module-null-sink sink_name=qm_out_b"}};

  void SetUp() override { ASSERT_TRUE(server.ready()) << "pulseaudio did not start"; }
};

TEST_F(SoundDevices, SourcesAndOutputsAreListedWithoutMonitors) {
  auto devices = list_devices();
  struct Case {
    DeviceKind kind;
    const char* id;
    bool present;
  };
  const Case cases[] = {{DeviceKind::AudioInput, "qm_low", true},
                        {DeviceKind::AudioInput, "qm_high", true},
                        {DeviceKind::AudioOutput, "qm_out_a", true},
                        {DeviceKind::AudioOutput, "qm_out_b", true},
                        {DeviceKind::AudioInput, "qm_out_a.monitor", false},
                        {DeviceKind::AudioInput, "qm_out_a", false},
                        {DeviceKind::AudioOutput, "qm_low", false}};
  for (const auto& c : cases) {
    bool listed =
        std::any_of(devices.begin(), devices.end(), [&](const Device& d) { return d.kind == c.kind && d.id == c.id; });
    EXPECT_EQ(listed, c.present) << c.id;
    EXPECT_EQ(has_device(c.kind, c.id), c.present) << c.id;
  }
  for (const auto& d : devices) EXPECT_FALSE(d.label.empty()) << d.id;
}

// A missing output is reported and the default plays instead; choosing one later is refused
// and playback stays where it is.
TEST_F(SoundDevices, AMissingOutputIsReportedAndPlaybackGoesOn) {
  Heard heard;
  auto engine = MediaEngine::create(
      EngineSettings{.audio_output = "qm_no_such_sink", .play_to_device = true, .processing = {false, false, false}},
      heard.events());
  ASSERT_TRUE(engine) << engine.error();
  {
    std::lock_guard lock(heard.mutex);
    ASSERT_EQ(heard.errors.size(), 1u);
    EXPECT_EQ(error_text(heard.errors[0]), "스피커 장치를 찾을 수 없습니다.");
  }
  EXPECT_TRUE(eventually([&] { return !heard.last(sample_rate / 10).empty(); })) << "nothing plays";
  auto switched = (*engine)->switch_output("qm_nope");
  ASSERT_FALSE(switched);
  EXPECT_EQ(error_text(switched.error()), "스피커 장치를 찾을 수 없습니다.");
  EXPECT_TRUE((*engine)->switch_output("qm_out_b"));
}

TEST_F(SoundDevices, SwitchingTheMicrophoneMovesCapture) {
  Room room;
  ASSERT_TRUE(room.sender && room.receiver);
  ASSERT_TRUE(room.sender->publish_audio(*room.offerer, Microphone{.device = "qm_low"}));
  room.sender->set_microphone(true);
  ASSERT_TRUE(room.connect());
  EXPECT_TRUE(eventually([&] { return hears(room.heard, low_hz, high_hz); })) << "the first source is not heard";

  ASSERT_TRUE(room.sender->switch_microphone(Microphone{.device = "qm_high"}));
  EXPECT_TRUE(eventually([&] { return hears(room.heard, high_hz, low_hz); })) << "capture did not move";
}

// One room plays a tone into an output; a second room captures that output's monitor and
// hears it there, then at the other output once playback moves.
TEST_F(SoundDevices, SwitchingTheOutputMovesPlayback) {
  Room speaker(EngineSettings{.audio_output = "qm_out_a", .play_to_device = true, .processing = {false, false, false}});
  ASSERT_TRUE(speaker.sender->publish_audio(*speaker.offerer, Microphone{.tone_hz = low_hz}));
  speaker.sender->set_microphone(true);
  ASSERT_TRUE(speaker.connect());
  ASSERT_TRUE(eventually([&] { return hears(speaker.heard, low_hz, high_hz); }));

  Room listener;
  ASSERT_TRUE(listener.sender->publish_audio(*listener.offerer, Microphone{.device = "qm_out_a.monitor"}));
  listener.sender->set_microphone(true);
  ASSERT_TRUE(listener.connect());
  EXPECT_TRUE(eventually([&] { return hears(listener.heard, low_hz, high_hz); })) << "nothing plays on the output";

  ASSERT_TRUE(speaker.receiver->switch_output("qm_out_b"));
  EXPECT_TRUE(eventually([&] { return silent_at(listener.heard, low_hz); })) << "the first output still plays";
  ASSERT_TRUE(listener.sender->switch_microphone(Microphone{.device = "qm_out_b.monitor"}));
  EXPECT_TRUE(eventually([&] { return hears(listener.heard, low_hz, high_hz); })) << "playback did not move";
}

// The far side's tone plays into an output whose monitor is the listener's microphone: what the
// listener sends back is pure echo, which the canceller (fed by the playback's probe) removes.
TEST_F(SoundDevices, EchoCancellationRemovesThePlaybackFromTheMicrophone) {
  Room far(EngineSettings{.audio_output = "qm_out_a", .play_to_device = true, .processing = {false, false, false}});
  ASSERT_TRUE(far.sender->publish_audio(*far.offerer, Microphone{.tone_hz = low_hz}));
  far.sender->set_microphone(true);
  ASSERT_TRUE(far.connect());
  ASSERT_TRUE(eventually([&] { return hears(far.heard, low_hz, high_hz); }));

  Room back(Room::quiet(), far.receiver);
  ASSERT_TRUE(far.receiver->publish_audio(*back.offerer, Microphone{.device = "qm_out_a.monitor"}));
  far.receiver->set_microphone(true);
  ASSERT_TRUE(back.connect());
  auto echo = [&] { return amplitude_at(back.heard.last(sample_rate / 5), low_hz); };
  ASSERT_TRUE(eventually([&] { return echo() > 0.1; })) << "the echo path carries nothing: " << echo();
  double uncancelled = echo();

  ASSERT_TRUE(far.receiver->set_processing(Processing{false, true, false}));
  EXPECT_TRUE(eventually([&] { return echo() < uncancelled / 5; }, 12s)) << echo() << " against " << uncancelled;
}

TEST_F(SoundDevices, AMissingSourceIsReportedInTheUsersWords) {
  Room room;
  ASSERT_TRUE(room.sender);
  auto published = room.sender->publish_audio(*room.offerer, Microphone{.device = "qm_no_such_source"});
  ASSERT_FALSE(published);
  EXPECT_EQ(published.error().device, DeviceWord::Microphone);
  EXPECT_EQ(error_text(published.error()), "마이크 장치를 찾을 수 없습니다.") << published.error().detail;
}

// Without any sound server the output's failure is reported, and the engine still works.
TEST(NoSoundServer, TheOutputFailureIsReportedAndTheMixRunsWithoutADevice) {
  ::setenv("PULSE_SERVER", "unix:/nonexistent/qm-no-sound-server", 1);
  Heard heard;
  auto engine = MediaEngine::create(EngineSettings{.play_to_device = true}, heard.events());
  ASSERT_TRUE(engine) << engine.error();
  {
    std::lock_guard lock(heard.mutex);
    ASSERT_FALSE(heard.errors.empty());
    EXPECT_EQ(heard.errors[0].device, DeviceWord::Speaker);
    EXPECT_TRUE(error_text(heard.errors[0]).starts_with("스피커")) << error_text(heard.errors[0]);
  }
  EXPECT_TRUE(eventually([&] { return !heard.last(sample_rate / 10).empty(); })) << "the mix does not run";
}

}  // namespace
}  // namespace qm::media::testing
