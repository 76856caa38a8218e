// Devices of a private sound server: two sine sources at different frequencies and two null
// outputs. Listing finds them; capture follows the chosen source, judged by frequency.
#include <gtest/gtest.h>

#include <algorithm>

#include "media/devices.hpp"
#include "room.hpp"
#include "sound_server.hpp"

namespace qm::media::testing {
namespace {

constexpr double low = 440.0;
constexpr double high = 880.0;

class SoundDevices : public ::testing::Test {
 public:
  SoundServer server{{"module-sine-source source_name=qm_low frequency=440",
                      "module-sine-source source_name=qm_high frequency=880", "module-null-sink sink_name=qm_out_a",
                      "module-null-sink sink_name=qm_out_b"}};

  void SetUp() override { ASSERT_TRUE(server.ready()) << "pulseaudio did not start"; }

  static bool has(const std::vector<Device>& devices, DeviceKind kind, const std::string& id) {
    return std::any_of(devices.begin(), devices.end(), [&](const Device& d) { return d.kind == kind && d.id == id; });
  }
};

TEST_F(SoundDevices, SourcesAndOutputsAreListedWithoutMonitors) {
  auto devices = list_devices();
  EXPECT_TRUE(has(devices, DeviceKind::AudioInput, "qm_low"));
  EXPECT_TRUE(has(devices, DeviceKind::AudioInput, "qm_high"));
  EXPECT_TRUE(has(devices, DeviceKind::AudioOutput, "qm_out_a"));
  EXPECT_TRUE(has(devices, DeviceKind::AudioOutput, "qm_out_b"));
  EXPECT_FALSE(has(devices, DeviceKind::AudioInput, "qm_out_a.monitor"));
  for (const auto& d : devices) EXPECT_FALSE(d.label.empty()) << d.id;
}

TEST_F(SoundDevices, SwitchingTheMicrophoneMovesCapture) {
  Room room;
  ASSERT_TRUE(room.sender && room.receiver);
  ASSERT_TRUE(room.sender->publish_audio(*room.offerer, Microphone{.device = "qm_low"}));
  room.sender->set_microphone(true);
  ASSERT_TRUE(room.connect());
  EXPECT_TRUE(eventually([&] { return hears(room.heard, low, high); })) << "the first source is not heard";

  ASSERT_TRUE(room.sender->switch_microphone(Microphone{.device = "qm_high"}));
  EXPECT_TRUE(eventually([&] { return hears(room.heard, high, low); })) << "capture did not move";
}

TEST_F(SoundDevices, AMissingSourceIsReportedInTheUsersWords) {
  Room room;
  ASSERT_TRUE(room.sender);
  auto published = room.sender->publish_audio(*room.offerer, Microphone{.device = "qm_no_such_source"});
  ASSERT_FALSE(published);
  EXPECT_EQ(published.error().device, DeviceWord::Microphone);
  EXPECT_EQ(error_text(published.error()), "마이크 장치를 찾을 수 없습니다.") << published.error().detail;
}

}  // namespace
}  // namespace qm::media::testing
