// Request bodies as they go to the server: key order, nulls, left-out keys, and the readers
// of the "req" argument with their refusals.

#include <gtest/gtest.h>

#include "model/requests.hpp"
#include "wire/argument.hpp"
#include "wire/query.hpp"
#include "wire/tests/wire_check.hpp"

namespace qm::model {
namespace {

using wire::testing::read_three;
using wire::testing::without_position;

// Requests may give an id in capitals, in braces or without hyphens; this lower-case, hyphenated
// form is what must appear in the bodies.
constexpr const char* kId = "123e4567-e89b-12d3-a456-426614174000";

// "req" as the interface sends it: a parsed document, read as a command argument.
template <class T>
std::string body(std::string_view req) {
  // Malformed JSON and a refused argument both come back as "ERR " plus the message, so one
  // expected string covers either outcome.
  auto parsed = wire::parse_value(req);
  if (!parsed) return "ERR " + parsed.error().text();
  // The parsed document is moved into the reader and must not be used after this line.
  auto r = wire::from_argument<T>(std::move(*parsed));
  return r ? wire::to_json(*r) : "ERR " + r.error().text();
}

// One row of a table: the request as given and the exact result. Rows are compared as whole
// strings, so key order and each null count.
struct Case {
  std::string req;
  std::string sent;  // the body, or "ERR <message>"
};

// Every path reads the request alike, and the body read back gives the same request.
template <class T>
void check(const Case& c) {
  EXPECT_EQ(body<T>(c.req), c.sent) << c.req;
  // The same request is also read from text and from bytes, to be compared with the argument route
  // below.
  auto o = read_three<T>(c.req);
  // A refused request has no body to compare or read back, so the remaining checks apply to
  // accepted ones. A body here starts with a brace, so the prefix cannot be mistaken for one.
  if (c.sent.starts_with("ERR ")) return;
  EXPECT_EQ(o.text, "OK " + c.sent) << c.req;
  EXPECT_EQ(o.bytes, o.text) << c.req;
  auto again = wire::from_text<T>(c.sent);
  // This must stop the check, because the next line dereferences the result. It returns from this
  // call only, so the loop in the test goes on with its next row.
  ASSERT_TRUE(again) << c.sent;
  // Comparing the requests, not their text, shows that writing lost nothing. If a null category_id
  // were left out of the body, it would read back as absent and differ from the original here.
  EXPECT_TRUE(*again == *wire::from_text<T>(c.req));
}

// The three states of category_id are absent, null and an id: absent writes no key, null writes
// "category_id":null, and an id is written out. The is_private flag has no such split, since null
// and absent both leave the key out, while name, topic and position are written as null.
TEST(UpdateChannelRequest, CategoryHasThreeStates) {
  // In the array form the last three elements may be missing but position may not: ["a","t",1] is
  // accepted and ["a","t"] is refused at length 2, although {} is a valid object. The position is
  // a signed 32-bit number, so -3 passes and 2147483648, one above the maximum, is refused.
  const Case cases[] = {
      {"{}", R"({"name":null,"topic":null,"position":null,"sync_permissions":false})"},
      {R"({"name":"일반"})", R"({"name":"일반","topic":null,"position":null,"sync_permissions":false})"},
      {R"({"name":"a","category_id":null})",
       R"({"name":"a","topic":null,"position":null,"category_id":null,"sync_permissions":false})"},
      {R"({"category_id":"{123E4567-E89B-12D3-A456-426614174000}","position":-3,"is_private":true,"sync_permissions":true})",
       std::string(R"({"name":null,"topic":null,"position":-3,"category_id":")") + kId +
           R"(","sync_permissions":true,"is_private":true})"},
      {R"({"is_private":null})", R"({"name":null,"topic":null,"position":null,"sync_permissions":false})"},
      {R"(["a","t",1])", R"({"name":"a","topic":"t","position":1,"sync_permissions":false})"},
      {R"(["a","t",1,null,true,false])",
       R"({"name":"a","topic":"t","position":1,"category_id":null,"sync_permissions":true,"is_private":false})"},
      {R"({"sync_permissions":null})", "ERR invalid type: null, expected a boolean"},
      {R"(["a","t"])", "ERR invalid length 2, expected struct UpdateChannelRequest with 6 elements"},
      {R"(["a","t",1,null,true,false,0])", "ERR invalid length 7, expected fewer elements in array"},
      {R"({"position":2147483648})", "ERR invalid value: integer `2147483648`, expected i32"},
      {R"({"category_id":"nope"})", "ERR UUID parsing failed: invalid character: found `n` at 1"},
  };
  for (const auto& c : cases) check<UpdateChannelRequest>(c);
}

// Only name and kind are required; the other ten fields fall back to null, false or an empty list,
// and the body always spells them out. A list may be left out but not given as null.
TEST(CreateChannelRequest, DefaultsFilledIn) {
  std::string defaults =
      R"({"name":"공지","kind":"voice","topic":null,"is_private":false,"member_ids":[],"org_unit_id":null,"auto_join":false,"voice_approval":false,"voice_mute_on_join":false,"voice_mic_approval":false,"voice_exempt":[],"category_id":null})";
  // The first three rows reach the same body by a plain kind name, by an object with the name as
  // its key, and by an array that ends after topic. An empty object as kind is refused because it
  // must hold exactly one key. The member id without hyphens is written with them.
  const Case cases[] = {
      {R"({"name":"공지","kind":"voice"})", defaults},
      {R"({"name":"공지","kind":{"voice":null}})", defaults},
      {R"(["공지","voice",null])", defaults},
      {std::string(
           R"({"name":"n","kind":"text","topic":"t","is_private":true,"member_ids":["123E4567E89B12D3A456426614174000"],"org_unit_id":")") +
           kId +
           R"(","auto_join":true,"voice_approval":true,"voice_mute_on_join":true,"voice_mic_approval":true,"voice_exempt":[")" +
           kId + R"("],"category_id":")" + kId + R"("})",
       std::string(R"({"name":"n","kind":"text","topic":"t","is_private":true,"member_ids":[")") + kId +
           R"("],"org_unit_id":")" + kId +
           R"(","auto_join":true,"voice_approval":true,"voice_mute_on_join":true,"voice_mic_approval":true,"voice_exempt":[")" +
           kId + R"("],"category_id":")" + kId + R"("})"},
      {R"({"name":"n"})", "ERR missing field `kind`"},
      {R"({"kind":"text"})", "ERR missing field `name`"},
      {R"({"name":"n","kind":"Voice"})", "ERR unknown variant `Voice`, expected one of `text`, `voice`, `dm`"},
      {R"({"name":"n","kind":1})", "ERR invalid type: integer `1`, expected string or map"},
      {R"({"name":"n","kind":{}})", "ERR invalid value: map, expected map with a single key"},
      {R"({"name":"n","kind":"text","member_ids":null})", "ERR invalid type: null, expected a sequence"},
      {std::string(R"({"name":"n","kind":"text","member_ids":[")") + kId + R"(","123"]})",
       "ERR UUID parsing failed: invalid length: found 3"},
      {R"(["n"])", "ERR invalid length 1, expected struct CreateChannelRequest with 12 elements"},
      {R"(["n","text",null,false,[],null,false,false,false,false,[],null,0])",
       "ERR invalid length 13, expected fewer elements in array"},
  };
  for (const auto& c : cases) check<CreateChannelRequest>(c);
}

TEST(UserRequests, Bodies) {
  // The array [null,null,null] is refused with length 4, not 3: hire_date at position 3 falls
  // back, and email at position 4 is the first required element missing. An empty hire_date ends
  // too early to be a date, while 2024-02-30 has the right shape but names no real day. An empty
  // role_ids list stays distinct from null.
  const Case create[] = {
      {"{}", "ERR missing field `email`"},
      {R"({"email":"a@b"})", "ERR missing field `username`"},
      {R"({"email":"","username":"","display_name":"","password":""})",
       R"({"job_grade":null,"phone":null,"mobile":null,"hire_date":null,"email":"","username":"","display_name":"","password":"","temporary_password":null,"role_ids":null})"},
      {R"({"email":"e","username":"u","display_name":"d","password":"p","hire_date":"2024-03-01","role_ids":[],"temporary_password":true,"x":[{}]})",
       R"({"job_grade":null,"phone":null,"mobile":null,"hire_date":"2024-03-01","email":"e","username":"u","display_name":"d","password":"p","temporary_password":true,"role_ids":[]})"},
      {R"({"email":"e","username":"u","display_name":"d","password":"p","hire_date":null})",
       R"({"job_grade":null,"phone":null,"mobile":null,"hire_date":null,"email":"e","username":"u","display_name":"d","password":"p","temporary_password":null,"role_ids":null})"},
      {R"(["g",null,null,null,"e","u","d","p",false])",
       R"({"job_grade":"g","phone":null,"mobile":null,"hire_date":null,"email":"e","username":"u","display_name":"d","password":"p","temporary_password":false,"role_ids":null})"},
      {R"([null,null,null])", "ERR invalid length 4, expected struct CreateUserRequest with 10 elements"},
      {R"([null,null,null,null,"e","u","d","p",null,null,1])",
       "ERR invalid length 11, expected fewer elements in array"},
      {R"({"hire_date":""})", "ERR premature end of input"},
      {R"({"hire_date":"2024-02-30"})", "ERR input is out of range"},
      {R"({"role_ids":["123e4567-e89b-12d3-a456-426614174000","x"]})",
       "ERR UUID parsing failed: invalid character at 1"},
      {"null", "ERR invalid type: null, expected struct CreateUserRequest"},
      // The password is never quoted back, wherever it stands.
      {R"(["g",null,null,null,"e","u","d","p","hunter2"])", "ERR invalid type: string, expected a boolean"},
      {R"({"email":"e","username":"u","display_name":"d","password":12345})",
       "ERR invalid type: integer, expected a string"},
  };
  for (const auto& c : create) check<CreateUserRequest>(c);
  // Here the array form needs is_disabled and mobile, while title and phone may fall back. Four
  // elements stop at is_disabled, position 4; five get past title and phone and stop at mobile,
  // position 7, which is why five and seven elements give the same message. As an object, {} is
  // enough.
  const Case update[] = {
      {"{}",
       R"({"job_grade":null,"display_name":null,"avatar_url":null,"password":null,"is_disabled":null,"title":null,"phone":null,"mobile":null})"},
      {R"([null,"이름",null,"새 비밀\"번호",true,null,null,"010"])",
       R"({"job_grade":null,"display_name":"이름","avatar_url":null,"password":"새 비밀\"번호","is_disabled":true,"title":null,"phone":null,"mobile":"010"})"},
      {R"([null,null,null,null])", "ERR invalid length 4, expected struct UpdateUserRequest with 8 elements"},
      {R"([null,null,null,null,null])", "ERR invalid length 7, expected struct UpdateUserRequest with 8 elements"},
      {R"([null,null,null,null,null,null,null])",
       "ERR invalid length 7, expected struct UpdateUserRequest with 8 elements"},
      {R"({"is_disabled":"yes"})", "ERR invalid type: string, expected a boolean"},
  };
  for (const auto& c : update) check<UpdateUserRequest>(c);
  // These refusals do quote the value, as with the string "bot", whereas the two user requests
  // above, which carry a password, name only its type.
  const Case bot[] = {
      {R"({"display_name":"봇","username":"bot"})", R"({"username":"bot","display_name":"봇"})"},
      {"{}", "ERR missing field `username`"},
      {R"("bot")", "ERR invalid type: string \"bot\", expected struct CreateBotRequest"},
  };
  for (const auto& c : bot) check<CreateBotRequest>(c);
}

// Permissions are an unsigned 64-bit number: 9223372036854775808 is 2 to the power 63 and would
// not fit a signed one. A role color is a signed 32-bit number, so its limits are not those of an
// embed color.
TEST(RoleRequests, Bodies) {
  // Permissions must be written as an integer, so 1.0 is refused even though its value is whole.
  const Case create[] = {
      {R"({"name":"관리자","permissions":9223372036854775808})",
       R"({"name":"관리자","color":null,"permissions":9223372036854775808})"},
      {R"({"name":"r","color":-2147483648,"permissions":0})", R"({"name":"r","color":-2147483648,"permissions":0})"},
      {"{}", "ERR missing field `name`"},
      {R"({"name":"r","permissions":-1})", "ERR invalid value: integer `-1`, expected u64"},
      {R"({"name":"r","permissions":1.0})", "ERR invalid type: floating point `1.0`, expected u64"},
      {R"({"name":"r","color":2147483648,"permissions":0})", "ERR invalid value: integer `2147483648`, expected i32"},
      {R"(["r",null])", "ERR invalid length 2, expected struct CreateRoleRequest with 3 elements"},
  };
  for (const auto& c : create) check<CreateRoleRequest>(c);
  // The largest value, 18446744073709551615, must survive without rounding. All four fields may be
  // left out of an object, yet an array of three nulls is refused for lack of the fourth.
  const Case update[] = {
      {"{}", R"({"name":null,"color":null,"position":null,"permissions":null})"},
      {R"({"position":2,"permissions":18446744073709551615})",
       R"({"name":null,"color":null,"position":2,"permissions":18446744073709551615})"},
      {"[null,null,null]", "ERR invalid length 3, expected struct UpdateRoleRequest with 4 elements"},
  };
  for (const auto& c : update) check<UpdateRoleRequest>(c);
}

// When sending, the lists must be present in the request even if empty, and only reply_to and
// thread_id may be left out. When editing, a list left out becomes null and an empty list stays
// empty, two different bodies.
TEST(MessageBodies, ListsAlwaysWritten) {
  // The offer has its id in capitals and no withdrawn key. In the sent body the id is lower case
  // and withdrawn is false.
  std::string offer =
      R"({"offer_id":"123E4567-E89B-12D3-A456-426614174000","filename":"a.pdf","content_type":"application/pdf","size":10})";
  // The embed given with only a title is written with all nine of its keys, as it would be on its
  // own. Korean text stays as it is, while the newline and the quotes are escaped.
  const Case send[] = {
      {R"({"content":"줄\n\"인용\" 안녕","embeds":[],"attachment_ids":[],"p2p_files":[],"also_in_channel":false,"buttons":[]})",
       R"({"content":"줄\n\"인용\" 안녕","embeds":[],"reply_to":null,"attachment_ids":[],"p2p_files":[],"thread_id":null,"also_in_channel":false,"buttons":[]})"},
      {std::string(R"({"content":"","embeds":[{"title":"t"}],"reply_to":")") + kId + R"(","attachment_ids":[")" + kId +
           R"("],"p2p_files":[)" + offer + R"(],"thread_id":")" + kId + R"(","also_in_channel":true,"buttons":[]})",
       std::string(
           R"({"content":"","embeds":[{"title":"t","description":null,"url":null,"color":null,"author_name":null,"fields":[],"footer":null,"image_url":null,"timestamp":null}],"reply_to":")") +
           kId + R"(","attachment_ids":[")" + kId + R"("],"p2p_files":[{"offer_id":")" + kId +
           R"(","filename":"a.pdf","content_type":"application/pdf","size":10,"withdrawn":false}],"thread_id":")" +
           kId + R"(","also_in_channel":true,"buttons":[]})"},
      {R"({"content":"c"})", "ERR missing field `embeds`"},
  };
  for (const auto& c : send) check<SendMessageRequest>(c);
  const Case edit[] = {
      {R"({"content":"고침"})", R"({"content":"고침","embeds":null,"buttons":null})"},
      {R"({"embeds":[],"buttons":[]})", R"({"content":null,"embeds":[],"buttons":[]})"},
  };
  for (const auto& c : edit) check<EditMessageRequest>(c);
}

// The target is only read here, so an accepted case yields a plain "OK" and no body.
TEST(RestartTarget, ReadFromTheArgument) {
  // The three required ids without braces. The target helper puts them in front of whatever each
  // case adds, so a case that needs one of them missing has to build its object by hand.
  std::string ids =
      std::string(R"("channel_id":")") + kId + R"(","message_id":")" + kId + R"(","owner_id":")" + kId + "\"";
  std::string file =
      std::string(R"({"offer_id":")") + kId + R"(","filename":"a.pdf","content_type":"application/pdf","size":10})";
  auto target = [&](std::string_view rest) { return "{" + ids + std::string(rest) + "}"; };
  auto read = [](std::string_view json) {
    // The parse result is dereferenced unchecked, so each case must be well-formed JSON; only the
    // reader's refusals are under test.
    auto r = wire::from_argument<RestartTarget>(*wire::parse_value(json));
    return r ? std::string("OK") : "ERR " + r.error().text();
  };
  // The also_in_channel flag must be given and must be a boolean, while thread_id may be null or
  // absent. An error inside the file comes through as its own message, so a file without an id
  // reports offer_id. An array needs exactly six elements: five lack the file, seven are too many.
  const std::pair<std::string, std::string> cases[] = {
      {target(R"(,"also_in_channel":false,"file":)" + file), "OK"},
      {target(R"(,"thread_id":null,"also_in_channel":true,"file":)" + file), "OK"},
      {target(R"(,"file":)" + file), "ERR missing field `also_in_channel`"},
      {target(R"(,"also_in_channel":null,"file":)" + file), "ERR invalid type: null, expected a boolean"},
      {std::string(R"({"channel_id":")") + kId + R"(","owner_id":")" + kId + R"(","also_in_channel":true})",
       "ERR missing field `message_id`"},
      {target(R"(,"also_in_channel":true,"file":{"filename":"a","content_type":"b","size":1})"),
       "ERR missing field `offer_id`"},
      {target(R"(,"also_in_channel":true,"file":null)"), "ERR invalid type: null, expected struct P2pFile"},
      {std::string(R"([")") + kId + R"(",")" + kId + R"(",")" + kId + R"(",null,true])",
       "ERR invalid length 5, expected struct RestartTarget with 6 elements"},
      {std::string(R"([")") + kId + R"(",")" + kId + R"(",")" + kId + R"(",null,true,)" + file + ",0]",
       "ERR invalid length 7, expected fewer elements in array"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(read(in), out) << in;
  // The file may itself be an array. Four elements cover offer_id, filename, content_type and
  // size, and the rest fall back, as the checks below show.
  auto four = wire::from_argument<RestartTarget>(
      *wire::parse_value(target(std::string(R"(,"also_in_channel":true,"file":[")") + kId + R"(","a","b",1])")));
  // The checks after this dereference the result, so the test must stop here if the read failed.
  ASSERT_TRUE(four);
  EXPECT_FALSE(four->file.withdrawn);
  EXPECT_FALSE(four->file.cloud_attachment_id);
  EXPECT_FALSE(four->thread_id);
}

// The password is written in full in the login body, with its quote and newline escaped, but a
// refusal does not repeat it. A list in its place is reported only as a sequence.
TEST(OtherBodies, KeyOrderAndNulls) {
  EXPECT_EQ(
      wire::to_json(LoginRequest{"kim", Secret("pa\"ss\n"), "desktop", std::nullopt, std::nullopt, std::nullopt}),
      R"({"login":"kim","password":"pa\"ss\n","client":"desktop","otp":null,"email_code":null,"new_password":null})");
  EXPECT_EQ(body<LoginRequest>(R"({"login":"kim","password":["hunter2"]})"),
            "ERR invalid type: sequence, expected a string");
  // A lone element is taken as the login, so the missing one is the password at position 1.
  EXPECT_EQ(body<LoginRequest>(R"(["hunter2"])"), "ERR invalid length 1, expected struct LoginRequest with 6 elements");
  auto id = *wire::Uuid::parse(kId);
  EXPECT_EQ(wire::to_json(OpenDmRequest{id}), std::string(R"({"user_id":")") + kId + "\"}");
  // The id stands first and last in the list, and the body must keep both the order and the
  // repeat.
  EXPECT_EQ(wire::to_json(SetUserRolesRequest{{id, *wire::Uuid::parse("00000000-0000-0000-0000-000000000001"), id}}),
            std::string(R"({"role_ids":[")") + kId + R"(","00000000-0000-0000-0000-000000000001",")" + kId + "\"]}");
  EXPECT_EQ(wire::to_json(SetUserRolesRequest{}), R"({"role_ids":[]})");
  EXPECT_EQ(wire::to_json(CreateWebhookRequest{"알림\u0001", std::nullopt}),
            R"({"name":"알림\u0001","avatar_url":null})");
  // The top bit alone, 1 shifted by 63, is 9223372036854775808 and must be written as a positive
  // number.
  EXPECT_EQ(wire::to_json(SetOverwriteRequest{1ull << 63, 3}), R"({"allow":9223372036854775808,"deny":3})");
}

// Unlike the bodies, a query leaves out what is not set, with no null and no empty pair. Pairs
// follow the declared order with limit last, and a query with nothing set gives an empty string.
TEST(MessageListQuery, OnlyPresentPairs) {
  auto id = *wire::Uuid::parse("{123E4567-E89B-12D3-A456-426614174000}");
  const std::pair<MessageListQuery, std::string> cases[] = {
      {{.limit = 50}, "limit=50"},
      {{.before = id, .limit = 50}, std::string("before=") + kId + "&limit=50"},
      {{.after = id, .around = id}, std::string("after=") + kId + "&around=" + kId},
      {{}, ""},
  };
  for (const auto& [q, text] : cases) EXPECT_EQ(wire::query_string(q), text);
  std::string address = std::string("https://chat.example/api/v1/channels/") + kId + "/messages";
  // The address is changed in place: append_query adds the question mark as well as the pairs,
  // which query_string alone does not.
  wire::append_query(address, MessageListQuery{.before = id, .limit = 50});
  EXPECT_EQ(address,
            std::string("https://chat.example/api/v1/channels/") + kId + "/messages?before=" + kId + "&limit=50");
}

}  // namespace
}  // namespace qm::model
