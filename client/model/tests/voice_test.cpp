// Voice participants, channel moderation and voice blocks.

#include <gtest/gtest.h>

#include "model/tests/model_check.hpp"
#include "model/voice.hpp"

namespace qm::model {
namespace {

using testing::at;
using testing::expect_all;
using testing::round_trips;

// One JSON member without braces or commas, so each test can place it first, last or between other
// keys.
const std::string kChannel = R"("channel_id":"77777777-7777-7777-7777-777777777777")";

// The input lists the keys in reverse order, the output in field order. One block is an object
// with an unknown `reason`, which is dropped, and the other is an array whose places stand for
// user, mic and camera. The moderator id without hyphens is written back with them.
TEST(ChannelModeration, FullRecordFromEveryInput) {
  round_trips<ChannelModeration>(
      R"({"blocks":[{"user_id":"11111111-1111-1111-1111-111111111111","mic":true,"camera":false,"reason":"x"},)"
      R"(["22222222-2222-2222-2222-222222222222",false,true]],"moderators":["33333333333333333333333333333333",)"
      R"("11111111-1111-1111-1111-111111111111"],"owner_id":"11111111-1111-1111-1111-111111111111",)"
      R"("voice_waiting":true,"voice_approval":true,)" +
          kChannel + "}",
      "{" + kChannel +
          R"(,"voice_approval":true,"voice_waiting":true,"owner_id":"11111111-1111-1111-1111-111111111111",)"
          R"("moderators":["33333333-3333-3333-3333-333333333333","11111111-1111-1111-1111-111111111111"],)"
          R"("blocks":[{"user_id":"11111111-1111-1111-1111-111111111111","mic":true,"camera":false},)"
          R"({"user_id":"22222222-2222-2222-2222-222222222222","mic":false,"camera":true}]})");
}

TEST(ChannelModeration, Fields) {
  // Both flags and `owner_id` may be left out of an object; they are still written, as false and
  // null.
  const std::string bare =
      "OK {" + kChannel +
      R"(,"voice_approval":false,"voice_waiting":false,"owner_id":null,"moderators":[],"blocks":[]})";
  const std::string no_blocks =
      "{" + kChannel + R"(,"voice_approval":true,"voice_waiting":true,"owner_id":null,"moderators":[]})";
  // `moderators` is absent too, but the error names only the first missing field in field order,
  // which is `channel_id`.
  const std::string neither = R"({"blocks":[]})";
  // The value is pasted in raw, so a string has to bring its own quotes. All required keys come
  // before it, which leaves the flag as the only possible cause of an error.
  auto approval = [](std::string_view v) {
    return "{" + kChannel + R"(,"moderators":[],"blocks":[],"voice_approval":)" + std::string(v) + "}";
  };
  const std::string bad_owner = "{" + kChannel + R"(,"moderators":[],"blocks":[],"owner_id":"x"})";
  // The map is refused as soon as it opens, so the position is tied to the key before it, not to
  // the end of the object.
  const std::string block_object = "{" + kChannel + R"(,"moderators":[],"blocks":{}})";
  // In array form the reported length is the index of the first field that has no fallback, not
  // the number of elements given. With one element, both flags (1 and 2) fall back to false and
  // `owner_id` stops the read at 3, although an object may omit it. Five elements stop at
  // `blocks`, index 5.
  expect_all<ChannelModeration>({
      {"{" + kChannel + R"(,"moderators":[],"blocks":[]})", bare},
      {R"(["77777777-7777-7777-7777-777777777777",false,false,null,[],[]])", bare},
      {no_blocks, "ERR missing field `blocks`" + at(no_blocks)},
      {neither, "ERR missing field `channel_id`" + at(neither)},
      {approval("null"), "ERR invalid type: null, expected a boolean" + at(approval("null"), "null")},
      {approval("0"), "ERR invalid type: integer `0`, expected a boolean" + at(approval("0"), "0")},
      {approval(R"("true")"),
       R"(ERR invalid type: string "true", expected a boolean)" + at(approval(R"("true")"), R"("true")")},
      {bad_owner, "ERR UUID parsing failed: invalid character: found `x` at 1" + at(bad_owner, R"("x")")},
      {block_object, "ERR invalid type: map, expected a sequence" + at(block_object, R"("blocks":)")},
      {"[]", "ERR invalid length 0, expected struct ChannelModeration with 6 elements at line 1 column 2"},
      {R"(["77777777-7777-7777-7777-777777777777"])",
       "ERR invalid length 3, expected struct ChannelModeration with 6 elements at line 1 column 40"},
      {R"(["77777777-7777-7777-7777-777777777777",true,true])",
       "ERR invalid length 3, expected struct ChannelModeration with 6 elements at line 1 column 50"},
      {R"(["77777777-7777-7777-7777-777777777777",true,true,null,[]])",
       "ERR invalid length 5, expected struct ChannelModeration with 6 elements at line 1 column 58"},
  });
}

TEST(VoiceBlockAndParticipant, Fields) {
  const std::string user = R"("user_id":"11111111-1111-1111-1111-111111111111")";
  const std::string no_camera = "{" + user + R"(,"mic":true})";
  // Builds both the input and the expected text, so a case differs only in how the time is
  // written.
  auto joined = [&](std::string_view at_text) {
    return "{" + kChannel + "," + user + R"(,"joined_at":")" + std::string(at_text) + R"("})";
  };
  expect_all<VoiceBlock>({
      {"{" + user + R"(,"mic":true,"camera":true,"extra":1})", "OK {" + user + R"(,"mic":true,"camera":true})"},
      {no_camera, "ERR missing field `camera`" + at(no_camera)},
      {R"(["11111111-1111-1111-1111-111111111111",true])",
       "ERR invalid length 2, expected struct VoiceBlock with 3 elements at line 1 column 45"},
  });
  // Times are moved to UTC and written with the shortest fraction of 0, 3, 6 or 9 digits that
  // loses nothing: 18:30:00.25+09:00 becomes 09:30:00.250Z, and .000 disappears.
  expect_all<VoiceParticipant>({
      {joined("2025-03-01T09:30:00.000+00:00"), "OK " + joined("2025-03-01T09:30:00Z")},
      {joined("2025-03-01T18:30:00.25+09:00"), "OK " + joined("2025-03-01T09:30:00.250Z")},
      {joined("2025-03-01T09:30:00.000001Z"), "OK " + joined("2025-03-01T09:30:00.000001Z")},
      {joined("2025-03-01T09:30:00.000000001 UTC"), "OK " + joined("2025-03-01T09:30:00.000000001Z")},
      {"{" + kChannel + "," + user + "}", "ERR missing field `joined_at`" + at("{" + kChannel + "," + user + "}")},
      {R"(["77777777-7777-7777-7777-777777777777","11111111-1111-1111-1111-111111111111"])",
       "ERR invalid length 2, expected struct VoiceParticipant with 3 elements at line 1 column 79"},
  });
}

}  // namespace
}  // namespace qm::model
