// Channels, the signed-in user's membership, sidebar sections and categories.

#include <gtest/gtest.h>

#include "model/channels.hpp"
#include "model/tests/model_check.hpp"

namespace qm::model {
namespace {

using testing::at;
using testing::expect_all;
using testing::round_trips;

// A bare member without braces, so that the tests can put it at the head of the objects they
// build.
const std::string kId = R"("id":"77777777-7777-7777-7777-777777777777")";

// Puts the accepted spellings into one input: keys out of order, a braced and an unhyphenated id,
// one recipient as an array, and the kind as {"dm":null}. The expected text has one fixed form,
// with fields in record order, hyphenated ids, and the unknown "color" and "unknown" keys gone.
// Position and permissions sit at the lowest i32 and the highest u64.
TEST(Channel, FullRecordFromEveryInput) {
  round_trips<Channel>(
      R"({"category_id":"{88888888-8888-8888-8888-888888888888}","membership":{"starred":true,"muted":false,)"
      R"("notify_all":true,"section_id":"99999999999999999999999999999999","color":"red"},)"
      R"("my_permissions":18446744073709551615,"recipients":[{"id":"11111111-1111-1111-1111-111111111111",)"
      R"("username":"kim","display_name":"김","avatar_url":"a","is_bot":false},["22222222-2222-2222-2222-222222222222",)"
      R"("bot","봇",null,true]],"org_unit_id":"33333333-3333-3333-3333-333333333333","is_private":true,)"
      R"("position":-2147483648,"topic":"주제","name":"general","kind":{"dm":null},)"
      R"("id":"77777777-7777-7777-7777-777777777777","unknown":[[[{}]]]})",
      R"({"id":"77777777-7777-7777-7777-777777777777","kind":"dm","name":"general","topic":"주제",)"
      R"("position":-2147483648,"is_private":true,"org_unit_id":"33333333-3333-3333-3333-333333333333",)"
      R"("recipients":[{"id":"11111111-1111-1111-1111-111111111111","username":"kim","display_name":"김",)"
      R"("avatar_url":"a","is_bot":false},{"id":"22222222-2222-2222-2222-222222222222","username":"bot",)"
      R"("display_name":"봇","avatar_url":null,"is_bot":true}],"my_permissions":18446744073709551615,)"
      R"("membership":{"starred":true,"muted":false,"notify_all":true,"section_id":"99999999-9999-9999-9999-999999999999"},)"
      R"("category_id":"88888888-8888-8888-8888-888888888888"})");
}

TEST(Channel, CategoryLeftOutWhenNone) {
  // Leaves out topic, org_unit_id, membership and category_id, which an object may lack.
  const std::string required =
      "{" + kId + R"(,"kind":"text","name":"n","position":0,"is_private":false,"recipients":[],"my_permissions":0)";
  // The first three of those come back as null, while category_id does not appear at all.
  const std::string bare =
      "OK {" + kId +
      R"(,"kind":"text","name":"n","topic":null,"position":0,"is_private":false,"org_unit_id":null,"recipients":[],"my_permissions":0,"membership":null})";
  // In array form only the last element, category_id, may be missing, so ten elements are enough.
  const std::string ten = R"(["77777777-7777-7777-7777-777777777777","text","n",null,0,false,null,[],0,null])";
  // Drops membership too. An object may lack it, but an array may not, and the message counts the
  // 9 elements present against the full 11.
  const std::string nine = R"(["77777777-7777-7777-7777-777777777777","text","n",null,0,false,null,[],0])";
  const std::string eleven_null =
      R"(["77777777-7777-7777-7777-777777777777","text","n",null,0,false,null,[],0,null,null])";
  // An absent and a null category must give the same result. The case with a category reuses the
  // bare text: it cuts off the closing brace and appends the member.
  expect_all<Channel>({
      {required + "}", bare},
      {required + R"(,"category_id":null})", bare},
      {ten, bare},
      {eleven_null, bare},
      {R"(["77777777-7777-7777-7777-777777777777","text","n",null,0,false,null,[],0,null,"88888888-8888-8888-8888-888888888888"])",
       bare.substr(0, bare.size() - 1) + R"(,"category_id":"88888888-8888-8888-8888-888888888888"})"},
      {nine, "ERR invalid length 9, expected struct Channel with 11 elements" + at(nine)},
      {"[]", "ERR invalid length 0, expected struct Channel with 11 elements at line 1 column 2"},
  });
}

TEST(Channel, Fields) {
  // The rest is pasted straight behind is_private, so a non-empty rest must begin with its own
  // comma.
  auto with = [](std::string_view rest) {
    return "{" + kId + R"(,"kind":"voice","name":"n","is_private":false)" + std::string(rest) + "}";
  };
  const std::string ok_rest = R"(,"position":0,"recipients":[],"my_permissions":0)";
  const std::string no_recipients = with(R"(,"position":0,"my_permissions":0)");
  // Null does not stand for an empty list here: recipients must be an array.
  const std::string null_recipients = with(R"(,"position":0,"my_permissions":0,"recipients":null)");
  // Lacks my_permissions as well, yet the expected error names kind, the earlier of the two in
  // record order.
  const std::string no_kind = "{" + kId + R"(,"name":"n","position":0,"is_private":false,"recipients":[]})";
  const std::string no_private =
      "{" + kId + R"(,"kind":"text","name":"n","position":0,"recipients":[],"my_permissions":0})";
  // A null counts as a value given, so the second topic is a duplicate although the first set
  // nothing.
  const std::string twice = with(ok_rest + R"(,"topic":null,"topic":"t")");
  // One above the highest i32, 2147483647.
  const std::string big = with(R"(,"recipients":[],"my_permissions":0,"position":2147483648)");
  const std::string minus = with(R"(,"position":0,"recipients":[],"my_permissions":-1)");
  // A number in quotes stays a string and is not converted.
  const std::string digits = with(R"(,"position":0,"recipients":[],"my_permissions":"1")");
  // Required members are missing too, but the bad kind is met while reading and is reported before
  // they could be missed.
  const std::string voice = "{" + kId + R"(,"kind":"Voice","name":"n","is_private":false})";
  expect_all<Channel>({
      {with(R"(,"position":-1,"recipients":[],"my_permissions":18446744073709551615)"),
       "OK {" + kId +
           R"(,"kind":"voice","name":"n","topic":null,"position":-1,"is_private":false,"org_unit_id":null,"recipients":[],"my_permissions":18446744073709551615,"membership":null})"},
      {no_recipients, "ERR missing field `recipients`" + at(no_recipients)},
      {null_recipients, "ERR invalid type: null, expected a sequence" + at(null_recipients, "null")},
      {no_kind, "ERR missing field `kind`" + at(no_kind)},
      {no_private, "ERR missing field `is_private`" + at(no_private)},
      {twice, "ERR duplicate field `topic`" + at(twice, R"("topic")")},
      {big, "ERR invalid value: integer `2147483648`, expected i32" + at(big, "2147483648")},
      {minus, "ERR invalid value: integer `-1`, expected u64" + at(minus, "-1")},
      {digits, R"(ERR invalid type: string "1", expected u64)" + at(digits, R"("1")")},
      {R"("general")", R"(ERR invalid type: string "general", expected struct Channel at line 1 column 9)"},
  });
  // Variant names are matched with their case, so "Voice" is not "voice".
  expect_all<Channel>(
      {{voice, "ERR unknown variant `Voice`, expected one of `text`, `voice`, `dm`" + at(voice, R"(Voice")")}});
}

// Covers the two members that an object may leave out. A missing notify_all reads as false, but an
// explicit null is refused; section_id accepts both. Columns point at the last character of the
// offending part: the null of notify_all ends at column 47, the repeated section_id key at column
// 60.
TEST(ChannelMembership, Fields) {
  const char* bare = R"(OK {"starred":true,"muted":false,"notify_all":false,"section_id":null})";
  // Both [true,false] and [true,false,true] report length 3. The third element, notify_all, falls
  // back to its default, so the first one that cannot be missed is section_id, with three places
  // before it.
  expect_all<ChannelMembership>({
      {R"({"starred":true,"muted":false})", bare},
      {R"({"starred":true,"muted":false,"section_id":null,"color":{"r":1}})", bare},
      {R"([true,false,false,null])", bare},
      {R"({"starred":false,"muted":true,"section_id":"urn:uuid:99999999-9999-9999-9999-99999999999A"})",
       R"(OK {"starred":false,"muted":true,"notify_all":false,"section_id":"99999999-9999-9999-9999-99999999999a"})"},
      {R"({"starred":true,"muted":false,"notify_all":null})",
       "ERR invalid type: null, expected a boolean at line 1 column 47"},
      {R"({"starred":true})", "ERR missing field `muted` at line 1 column 16"},
      {R"({"notify_all":true})", "ERR missing field `starred` at line 1 column 19"},
      {"[]", "ERR invalid length 0, expected struct ChannelMembership with 4 elements at line 1 column 2"},
      {"[true]", "ERR invalid length 1, expected struct ChannelMembership with 4 elements at line 1 column 6"},
      {"[true,false]", "ERR invalid length 3, expected struct ChannelMembership with 4 elements at line 1 column 12"},
      {"[true,false,true]",
       "ERR invalid length 3, expected struct ChannelMembership with 4 elements at line 1 column 17"},
      {R"({"starred":true,"muted":false,"section_id":null,"section_id":null})",
       "ERR duplicate field `section_id` at line 1 column 60"},
  });
}

// Runs the same cases for each record type with this shape. The name passed in must be the type's
// wire name, because the expected messages quote it.
template <class T>
void placed_group_rules(std::string_view name) {
  // Used for wrong lengths only; a value of the wrong kind, such as true, is answered with the
  // struct's name and no element count.
  const std::string with3 = "struct " + std::string(name) + " with 3 elements";
  const std::string big = R"({"id":"88888888-8888-8888-8888-888888888888","name":"n","position":2147483648})";
  // A fraction is refused by its form, even though 1.0 equals a whole number.
  const std::string fraction = R"({"id":"88888888-8888-8888-8888-888888888888","name":"n","position":1.0})";
  // An empty name and the lowest i32 are accepted, and the unknown channel_ids is dropped from the
  // output.
  const char* full =
      R"({"id":"88888888-8888-8888-8888-888888888888","name":"","position":-2147483648,"channel_ids":[]})";
  // Positions are tried on both sides of the upper limit: 2147483647 passes and 2147483648 fails.
  // The empty object is reported by its first field, id.
  expect_all<T>({
      {full, R"(OK {"id":"88888888-8888-8888-8888-888888888888","name":"","position":-2147483648})"},
      {R"(["88888888-8888-8888-8888-888888888888","n",2147483647])",
       R"(OK {"id":"88888888-8888-8888-8888-888888888888","name":"n","position":2147483647})"},
      {big, "ERR invalid value: integer `2147483648`, expected i32" + at(big, "8")},
      {fraction, "ERR invalid type: floating point `1.0`, expected i32" + at(fraction, "1.0")},
      {R"({"id":"88888888-8888-8888-8888-888888888888","name":"n"})",
       "ERR missing field `position` at line 1 column 56"},
      {"{}", "ERR missing field `id` at line 1 column 2"},
      {R"(["88888888-8888-8888-8888-888888888888","n"])",
       "ERR invalid length 2, expected " + with3 + " at line 1 column 44"},
      {"[]", "ERR invalid length 0, expected " + with3 + " at line 1 column 2"},
      {"true", "ERR invalid type: boolean `true`, expected struct " + std::string(name) + " at line 1 column 4"},
  });
}

TEST(SidebarSectionAndCategory, SameFieldsOwnNames) {
  placed_group_rules<SidebarSection>("SidebarSection");
  placed_group_rules<ChannelCategory>("ChannelCategory");
  // The same content arrives in two forms, an array here and below an object with reversed keys
  // and an unhyphenated id.
  auto section = wire::from_text<SidebarSection>(R"(["88888888-8888-8888-8888-888888888888","n",-3])");
  auto category =
      wire::from_text<ChannelCategory>(R"({"position":-3,"name":"n","id":"88888888888888888888888888888888"})");
  // Ends the test if either read failed, since the lines below dereference both results.
  ASSERT_TRUE(section && category);
  // The two are separate types, so their JSON text is compared instead of the records.
  EXPECT_EQ(wire::to_json(*section), wire::to_json(*category));
}

}  // namespace
}  // namespace qm::model
