// Organisation units and user groups.

#include <gtest/gtest.h>

#include "model/organisation.hpp"
#include "model/tests/model_check.hpp"

namespace qm::model {
namespace {

using testing::at;
using testing::expect_all;
using testing::round_trips;

// These tests read `OrgUnit` and `UserGroup` records from JSON text, bytes and a held value, and
// pin both the written form and the exact error text. `round_trips` covers complete records, and
// `expect_all` runs a table in which the held outcome is the text outcome without its position.
// Here the keys arrive out of order with an unknown `x`, and the parent id is braced and upper
// case. The written record has a fixed key order, a plain lower-case id and no `x`.
TEST(OrgUnit, FullRecordFromEveryInput) {
  round_trips<OrgUnit>(
      R"({"leader_id":"11111111-1111-1111-1111-111111111111","position":2147483647,"name":"개발팀",)"
      R"("parent_id":"{AAAAAAAA-AAAA-AAAA-AAAA-AAAAAAAAAAAA}","id":"bbbbbbbb-bbbb-bbbb-bbbb-bbbbbbbbbbbb","x":{"y":[]}})",
      R"({"id":"bbbbbbbb-bbbb-bbbb-bbbb-bbbbbbbbbbbb","parent_id":"aaaaaaaa-aaaa-aaaa-aaaa-aaaaaaaaaaaa",)"
      R"("name":"개발팀","position":2147483647,"leader_id":"11111111-1111-1111-1111-111111111111"})");
}

TEST(OrgUnit, Fields) {
  // `id` is a bare member without braces, so each input can put it first and add its own faulty
  // remainder.
  const std::string id = R"("id":"bbbbbbbb-bbbb-bbbb-bbbb-bbbbbbbbbbbb")";
  const std::string root =
      R"(OK {"id":"bbbbbbbb-bbbb-bbbb-bbbb-bbbbbbbbbbbb","parent_id":null,"name":"","position":-7,"leader_id":null})";
  const std::string four = R"(["bbbbbbbb-bbbb-bbbb-bbbb-bbbbbbbbbbbb",null,"",-7])";
  // 2147483648 is one more than the largest i32. The digit 8 occurs last at the end of that
  // number, so the marker "8" gives the column of its final digit.
  const std::string big = "{" + id + R"(,"name":"","position":2147483648})";
  // The error column is the end of the second `"parent_id"` key, so the repeat is refused before
  // its value is read, even though the first value was null.
  const std::string parent_twice =
      "{" + id + R"(,"parent_id":null,"parent_id":"bbbbbbbb-bbbb-bbbb-bbbb-bbbbbbbbbbbb"})";
  const std::string bad_leader = "{" + id + R"(,"name":"","position":0,"leader_id":"bbbb"})";
  // An omitted `parent_id` or `leader_id` reads as null in an object, but an array must hold all
  // five elements, so `four` fails although only the nullable leader is absent.
  expect_all<OrgUnit>({
      {"{" + id + R"(,"name":"","position":-7})", root},
      {"{" + id + R"(,"parent_id":null,"name":"","position":-7,"leader_id":null})", root},
      {R"(["bbbbbbbb-bbbb-bbbb-bbbb-bbbbbbbbbbbb",null,"",-7,null])", root},
      {four, "ERR invalid length 4, expected struct OrgUnit with 5 elements" + at(four)},
      {"{" + id + R"(,"name":"","position":3.0})",
       "ERR invalid type: floating point `3.0`, expected i32" + at("{" + id + R"(,"name":"","position":3.0)")},
      {big, "ERR invalid value: integer `2147483648`, expected i32" + at(big, "8")},
      {"{" + id + "}", "ERR missing field `name`" + at("{" + id + "}")},
      {parent_twice, "ERR duplicate field `parent_id`" + at(parent_twice, R"("parent_id")")},
      {bad_leader, "ERR UUID parsing failed: invalid length: found 4" + at(bad_leader, R"("bbbb")")},
      {"[]", "ERR invalid length 0, expected struct OrgUnit with 5 elements at line 1 column 2"},
  });
  // The text reader stops at the sixth element, the `1` in column 57, and sees only trailing
  // characters. The held reader has the whole array and can report its length of 6.
  testing::expect_split<OrgUnit>(R"(["bbbbbbbb-bbbb-bbbb-bbbb-bbbbbbbbbbbb",null,"",-7,null,1])",
                                 "ERR trailing characters at line 1 column 57",
                                 "ERR invalid length 6, expected 5 elements in sequence");
}

TEST(UserGroup, Fields) {
  const std::string id = R"("id":"cccccccc-cccc-cccc-cccc-cccccccccccc")";
  const std::string no_members = "{" + id + R"(,"handle":"dev","name":"Dev"})";
  const std::string null_members = "{" + id + R"(,"handle":"dev","name":"Dev","member_ids":null})";
  const std::string null_element = "{" + id + R"(,"handle":"dev","name":"Dev","member_ids":[null]})";
  const std::string four = R"(["cccccccc-cccc-cccc-cccc-cccccccccccc","h","n",null])";
  const std::string no_handle = "{" + id + R"(,"name":"Dev"})";
  // The two member ids are one UUID spelled without and with dashes. Both stay in the list, in the
  // same spelling, so repeats are not merged.
  round_trips<UserGroup>(
      "{" + id +
          R"(,"handle":"dev","name":"개발","description":"d","member_ids":["11111111111111111111111111111111",)"
          R"("11111111-1111-1111-1111-111111111111"]})",
      "{" + id +
          R"(,"handle":"dev","name":"개발","description":"d","member_ids":["11111111-1111-1111-1111-111111111111",)"
          R"("11111111-1111-1111-1111-111111111111"]})");
  // `description` may be left out and is written as null, whereas `member_ids` must be present and
  // be a list: absent, null and `[null]` give three different errors.
  expect_all<UserGroup>({
      {"{" + id + R"(,"handle":"","name":"","member_ids":[]})",
       "OK {" + id + R"(,"handle":"","name":"","description":null,"member_ids":[]})"},
      {R"(["cccccccc-cccc-cccc-cccc-cccccccccccc","h","n",null,[]])",
       "OK {" + id + R"(,"handle":"h","name":"n","description":null,"member_ids":[]})"},
      {no_members, "ERR missing field `member_ids`" + at(no_members)},
      {null_members, "ERR invalid type: null, expected a sequence" + at(null_members, "null")},
      {null_element, "ERR invalid type: null, expected a formatted UUID string" + at(null_element, "null")},
      {no_handle, "ERR missing field `handle`" + at(no_handle)},
      {four, "ERR invalid length 4, expected struct UserGroup with 5 elements" + at(four)},
  });
}

}  // namespace
}  // namespace qm::model
