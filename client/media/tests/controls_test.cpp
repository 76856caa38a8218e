/*
 * Checks the error texts and the audio controls as plain values, without a device or a running
 * pipeline. The first two tests cover the path from a stack error to a failure class and from
 * there to the user's sentence; the others drive one Controls object through a sequence in which
 * each step builds on the state left by the last.
 */
#include <gtest/gtest.h>

#include "media/controls.hpp"
#include "media/errors.hpp"

namespace qm::media {
namespace {

TEST(ErrorText, EachDeviceWithEachEnding) {
  struct Case {
    DeviceError error;
    const char* text;
  };
  // The detail "x" must not show up for Denied or Missing; only Other appends it, as with "busy".
  const Case cases[] = {
      {{DeviceWord::Microphone, Failure::Denied, "x"},
       "마이크 권한이 거부되었습니다. 시스템 설정 > 개인정보 보호에서 허용해 주세요."},
      {{DeviceWord::Camera, Failure::Missing, "x"}, "카메라 장치를 찾을 수 없습니다."},
      {{DeviceWord::Speaker, Failure::Other, "busy"}, "스피커를 켤 수 없습니다: busy"},
      {{DeviceWord::Screen, Failure::Denied, ""},
       "화면 공유 권한이 거부되었습니다. 시스템 설정 > 개인정보 보호에서 허용해 주세요."},
      {{DeviceWord::Screen, Failure::Other, "no display"}, "화면 공유를 켤 수 없습니다: no display"},
  };
  for (const auto& c : cases) EXPECT_EQ(error_text(c.error), c.text);
}

TEST(ErrorText, StackErrorsAreClassified) {
  struct Case {
    std::string_view domain;
    int code;
    std::string_view message;
    Failure failure;
  };
  // The code alone does not decide: code 1 is Missing with "No such entity" but Other with "Device
  // busy".
  const Case cases[] = {
      {resource_domain, 3, "Resource not found.", Failure::Missing},
      {resource_domain, 1, "Failed to connect stream: No such entity", Failure::Missing},
      {resource_domain, 3, "Cannot identify device '/dev/video9'.", Failure::Missing},
      {resource_domain, 15, "Not authorized", Failure::Denied},
      {resource_domain, 7, "Could not open device: Permission denied", Failure::Denied},
      {resource_domain, 1, "Device busy", Failure::Other},
      // Only resource errors speak of devices.
      {"gst-core-error-quark", 3, "No such entity", Failure::Other},
  };
  for (const auto& c : cases) EXPECT_EQ(classify(c.domain, c.code, c.message), c.failure) << c.message;
}

TEST(Controls, GainFollowsVolumeMuteAndDeafen) {
  Controls c;
  struct Case {
    PeerAudio audio;
    double gain;
  };
  // Volume is held between 0 and 2, so 3.0 gives 2.0 and -1.0 gives 0.0; mute wins over any
  // volume, so 1.5 muted gives 0.0.
  const Case cases[] = {{{}, 1.0},          {{1.5, false}, 1.5}, {{3.0, false}, 2.0}, {{-1.0, false}, 0.0},
                        {{1.5, true}, 0.0}, {{0.0, false}, 0.0}};
  for (const auto& k : cases) {
    c.set_peer("a", k.audio);
    EXPECT_EQ(c.gain("a"), k.gain) << k.audio.volume;
  }
  c.set_peer("a", {1.5, false});
  // A peer that was never set plays at full gain, but deafening silences it too.
  EXPECT_EQ(c.gain("b"), 1.0);
  c.set_deafened(true);
  EXPECT_EQ(c.gain("a"), 0.0);
  EXPECT_EQ(c.gain("b"), 0.0);
  c.set_deafened(false);
  // Deafening leaves the stored volume alone, so 1.5 is back afterwards.
  EXPECT_EQ(c.gain("a"), 1.5);
  // An entry back at the default is dropped.
  c.set_peer("a", {});
  EXPECT_EQ(c.peer("a").volume, 1.0);
  EXPECT_FALSE(c.peer("a").muted);
}

TEST(Controls, DeafenRemembersTheMicrophone) {
  Controls c;
  ASSERT_TRUE(c.set_microphone(true));
  c.set_deafened(true);
  EXPECT_FALSE(c.microphone());
  c.set_deafened(false);
  EXPECT_TRUE(c.microphone()) << "was on before deafening";

  // Same object, now with the microphone off: undeafening restores the earlier state and does not
  // simply switch it on.
  c.set_microphone(false);
  c.set_deafened(true);
  c.set_deafened(false);
  EXPECT_FALSE(c.microphone()) << "was off before deafening";

  // Turning the microphone on while deafened undeafens.
  c.set_deafened(true);
  ASSERT_TRUE(c.set_microphone(true));
  EXPECT_FALSE(c.deafened());

  // Given back only while still allowed.
  c.set_deafened(true);
  // The microphone was on before this deafening, so only the withdrawn permission keeps it off
  // afterwards. Asking for it then fails until it is allowed again.
  c.set_microphone_allowed(false);
  c.set_deafened(false);
  EXPECT_FALSE(c.microphone());
  EXPECT_FALSE(c.set_microphone(true));
  c.set_microphone_allowed(true);
  EXPECT_TRUE(c.set_microphone(true));
}

}  // namespace
}  // namespace qm::media
