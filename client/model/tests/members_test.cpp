// Members, profiles, custom statuses and do-not-disturb schedules.

#include <gtest/gtest.h>

#include "model/members.hpp"
#include "model/tests/model_check.hpp"

namespace qm::model {
namespace {

using testing::at;
using testing::expect_all;
using testing::round_trips;

// Serves both as input and as expected output, so it must already be in written form: hyphenated
// id, keys in output order and avatar_url as an explicit null.
const std::string kUser =
    R"({"id":"11111111-1111-1111-1111-111111111111","username":"kim","display_name":"김민수","avatar_url":null,"is_bot":false})";
// Absent profile fields are written as null, not left out. The 16 keys stand in the order of the
// array form, which puts away at the fourteenth place.
const std::string kBareProfile =
    R"({"job_grade":null,"title":null,"department":null,"responsibilities":null,"work_location":null,)"
    R"("work_hours":null,"bio":null,"org_unit_id":null,"phone":null,"mobile":null,"email":null,"timezone":null,)"
    R"("status":null,"away":false,"dnd_until":null,"dnd_schedule":null})";

// Ids are accepted in braces, as 32 plain digits, hyphenated or as an upper-case URN, and are
// written hyphenated in lower case. The two role ids are the same id in different spellings and
// both stay, so the list is not made unique. Unknown keys are dropped at the top level and inside
// dnd_schedule. An empty department stays an empty string instead of becoming null, and the
// control character in bio is escaped again on output.
TEST(Member, FullRecordFromEveryInput) {
  round_trips<Member>(
      R"({"user":{"id":"{11111111-1111-1111-1111-111111111111}","username":"kim","display_name":"김민수",)"
      R"("avatar_url":"https://x/a.png","is_bot":false},"role_ids":["22222222222222222222222222222222",)"
      R"("22222222-2222-2222-2222-222222222222"],"online":true,"auto_away":true,"is_disabled":false,)"
      R"("later":[1,{"a":null}],"profile":{"job_grade":"부장","title":"Lead","department":"","responsibilities":"r",)"
      R"("work_location":"Seoul","work_hours":"9-6","bio":"b\"\\\t\u0001/","org_unit_id":"URN:UUID:33333333-3333-3333-3333-333333333333",)"
      R"("phone":"1","mobile":"2","email":"k@x","timezone":"Asia/Seoul",)"
      R"("status":{"emoji":"🌴","text":"away","expires_at":"2025-03-01T18:30:00+09:00"},"away":true,)"
      R"("dnd_until":"2024-05-01 00:00:00.5z","dnd_schedule":{"start":"22:00","end":"07:00","timezone":"x"}}})",
      R"({"user":{"id":"11111111-1111-1111-1111-111111111111","username":"kim","display_name":"김민수",)"
      R"("avatar_url":"https://x/a.png","is_bot":false},"role_ids":["22222222-2222-2222-2222-222222222222",)"
      R"("22222222-2222-2222-2222-222222222222"],"online":true,"auto_away":true,"is_disabled":false,)"
      R"("profile":{"job_grade":"부장","title":"Lead","department":"","responsibilities":"r",)"
      R"("work_location":"Seoul","work_hours":"9-6","bio":"b\"\\\t\u0001/","org_unit_id":"33333333-3333-3333-3333-333333333333",)"
      R"("phone":"1","mobile":"2","email":"k@x","timezone":"Asia/Seoul",)"
      R"("status":{"emoji":"🌴","text":"away","expires_at":"2025-03-01T09:30:00Z"},"away":true,)"
      R"("dnd_until":"2024-05-01T00:00:00.500Z","dnd_schedule":{"start":"22:00","end":"07:00"}}})");
}

TEST(Member, Fields) {
  // The rest has to begin with a comma, since it follows the user value directly; the closing
  // brace is added here.
  auto member = [](std::string_view rest) { return R"({"user":)" + kUser + std::string(rest) + "}"; };
  // Leaves out auto_away, which then reads as false and is written out as such.
  const std::string bare = R"(,"role_ids":[],"online":false,"is_disabled":true,"profile":{"away":false})";
  const std::string written =
      "OK " + member(R"(,"role_ids":[],"online":false,"auto_away":false,"is_disabled":true,"profile":)" + kBareProfile);
  const std::string no_profile = member(R"(,"role_ids":[],"online":false,"is_disabled":true)");
  const std::string null_profile = member(R"(,"role_ids":[],"online":false,"is_disabled":true,"profile":null)");
  // Both role_ids and online are absent; the error names role_ids, the earlier field.
  const std::string missing_two = member(R"(,"is_disabled":true,"profile":{"away":false})");
  // Three elements, yet the error says length 4. The third is taken as online, the absent
  // auto_away falls back to its default, and reading fails at index 4, is_disabled. The number is
  // thus the index of the first absent element that has no default, not the length of the input.
  const std::string three = "[" + kUser + R"(,[],true])";
  expect_all<Member>({
      {member(bare), written},
      {"[" + kUser + R"(,[],false,false,true,{"away":false}])", written},
      {no_profile, "ERR missing field `profile`" + at(no_profile)},
      {null_profile, "ERR invalid type: null, expected struct Profile" + at(null_profile, "null")},
      {missing_two, "ERR missing field `role_ids`" + at(missing_two)},
      {three, "ERR invalid length 4, expected struct Member with 6 elements" + at(three)},
      {member(bare + R"(,"online":true)"),
       "ERR duplicate field `online`" + at(member(bare + R"(,"online":true)"), R"("online")")},
      {member(R"(,"role_ids":[],"online":0,"is_disabled":true,"profile":{"away":false})"),
       "ERR invalid type: integer `0`, expected a boolean" + at(member(R"(,"role_ids":[],"online":0)"), ":0")},
  });
}

// The object form needs just away, but the array form is stricter: fifteen elements are refused
// even though the absent one, dnd_schedule, may be null. An empty array reports length 1 and not
// 0, because job_grade at index 0 may be absent and title at index 1 may not. Errors in a nested
// value carry its own end as position: the empty status object closes at column 25, one before the
// outer brace.
TEST(Profile, OptionalFieldsAndArrayForm) {
  const std::string all_null = R"([null,null,null,null,null,null,null,null,null,null,null,null,null,false,null,null])";
  const std::string short_one = R"([null,null,null,null,null,null,null,null,null,null,null,null,null,false,null])";
  expect_all<Profile>({
      {R"({"away":false})", "OK " + kBareProfile},
      {all_null, "OK " + kBareProfile},
      {R"({"away":false,"status":null,"dnd_schedule":null,"x":{"y":[]},"z":null})", "OK " + kBareProfile},
      {"{}", "ERR missing field `away` at line 1 column 2"},
      {"[]", "ERR invalid length 1, expected struct Profile with 16 elements at line 1 column 2"},
      {short_one, "ERR invalid length 15, expected struct Profile with 16 elements" + at(short_one)},
      {R"({"away":null})", "ERR invalid type: null, expected a boolean at line 1 column 12"},
      {R"({"title":null,"away":false,"title":"x"})", "ERR duplicate field `title` at line 1 column 34"},
      {R"({"away":false,"phone":5})", "ERR invalid type: integer `5`, expected a string at line 1 column 23"},
      {R"({"away":false,"status":{}})", "ERR missing field `emoji` at line 1 column 25"},
      {R"({"away":false,"dnd_until":1})",
       "ERR invalid type: integer `1`, expected an RFC 3339 formatted date and time string at line 1 column 27"},
      {R"({"away":false,"dnd_until":"2024-05-01T09:00:00+09:00","title":""})",
       R"(OK {"job_grade":null,"title":"","department":null,"responsibilities":null,"work_location":null,)"
       R"("work_hours":null,"bio":null,"org_unit_id":null,"phone":null,"mobile":null,"email":null,"timezone":null,)"
       R"("status":null,"away":false,"dnd_until":"2024-05-01T00:00:00Z","dnd_schedule":null})"},
  });
}

TEST(UserStatus, FieldsAndExpiry) {
  const char* no_offset = R"({"emoji":"a","text":"b","expires_at":"2025-03-01T09:30:00"})";
  expect_all<UserStatus>({
      {R"({"emoji":"","text":""})", R"(OK {"emoji":"","text":"","expires_at":null})"},
      {R"(["e","t",null])", R"(OK {"emoji":"e","text":"t","expires_at":null})"},
      {R"({"emoji":"e","text":"t","expires_at":"2025-03-01T09:30:00.000Z"})",
       R"(OK {"emoji":"e","text":"t","expires_at":"2025-03-01T09:30:00Z"})"},
      {R"({"emoji":"e","text":"t","expires_at":"2025-03-01T09:30:00.123456Z"})",
       R"(OK {"emoji":"e","text":"t","expires_at":"2025-03-01T09:30:00.123456Z"})"},
      {R"({"emoji":"e","text":"t","expires_at":"2025-03-01 09:30:00.5z"})",
       R"(OK {"emoji":"e","text":"t","expires_at":"2025-03-01T09:30:00.500Z"})"},
      {no_offset, "ERR premature end of input" + at(no_offset, "00\"")},
      {R"({"emoji":"a","text":"b","expires_at":"tomorrow"})",
       "ERR input contains invalid characters at line 1 column 47"},
      {R"({"emoji":"a","text":"b","expires_at":17})",
       "ERR invalid type: integer `17`, expected an RFC 3339 formatted date and time string at line 1 column 39"},
      {R"({"text":"b"})", "ERR missing field `emoji` at line 1 column 12"},
      {R"({"emoji":null,"text":"b"})", "ERR invalid type: null, expected a string at line 1 column 13"},
      {R"(["e","t"])", "ERR invalid length 2, expected struct UserStatus with 3 elements at line 1 column 9"},
      {R"({"emoji":"e","text":"t","expires_at":null,"expires_at":"2025-03-01T09:30:00Z"})",
       "ERR duplicate field `expires_at` at line 1 column 54"},
  });
}

// Start and end are not checked as times: "late" and an empty string pass through unchanged. A
// timezone key is ignored as unknown and does not reach the output.
TEST(DndSchedule, OpaqueText) {
  expect_all<DndSchedule>({
      {R"({"start":"22:00","end":"07:00"})", R"(OK {"start":"22:00","end":"07:00"})"},
      {R"({"start":"late","end":"","timezone":"Asia/Seoul"})", R"(OK {"start":"late","end":""})"},
      {R"(["a","b"])", R"(OK {"start":"a","end":"b"})"},
      {R"({"start":"22:00"})", "ERR missing field `end` at line 1 column 17"},
      {"{}", "ERR missing field `start` at line 1 column 2"},
      {R"(["a"])", "ERR invalid length 1, expected struct DndSchedule with 2 elements at line 1 column 5"},
  });
  // Reading text fails on the opening quote of the third element, which is column 10, before the
  // array's length is known. The held value has its length at hand and reports 3, so the two
  // outcomes differ in more than the position.
  testing::expect_split<DndSchedule>(R"(["a","b","c"])", "ERR trailing characters at line 1 column 10",
                                     "ERR invalid length 3, expected 2 elements in sequence");
}

}  // namespace
}  // namespace qm::model
