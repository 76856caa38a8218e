// Users and the signed-in account.

#include <gtest/gtest.h>

#include "model/people.hpp"
#include "model/tests/model_check.hpp"

namespace qm::model {
namespace {

using testing::at;
using testing::Expect;
using testing::expect_all;
using wire::testing::read_three;

// These tests pin how `User` and the `Me` record that contains it read from text, bytes and a held
// value, including defaults, number ranges and exact error columns. Small builders assemble the
// JSON, and the same builder call is repeated inside `at` so that the expected column follows the
// input's length. Ids go in upper or lower case and come out in lower case, as `kId` is spelled.
constexpr const char* kId = "123e4567-e89b-12d3-a456-426614174000";

// `extra` is pasted straight after `display_name`, so it must begin with a comma. With no `extra`
// the object lacks `is_bot` and is therefore an error input.
std::string user_json(std::string_view extra = "") {
  return std::string(R"({"id":"123E4567-E89B-12D3-A456-426614174000","username":"kim","display_name":"김민수")") +
         std::string(extra) + "}";
}

TEST(User, Fields) {
  std::string full = std::string(R"({"id":")") + kId +
                     R"(","username":"kim","display_name":"김민수","avatar_url":null,"is_bot":false})";
  // Keys match by exact case: `is_Bot` is skipped as an unknown key, and `is_bot` is then reported
  // missing. An absent `avatar_url` becomes null, but the array form still needs its place filled.
  const Expect cases[] = {
      {user_json(R"(,"is_bot":false)"), "OK " + full},
      {user_json(R"(,"avatar_url":null,"is_bot":false)"), "OK " + full},
      {user_json(R"(,"avatar_url":"https://x/a.png","is_bot":true)"),
       std::string("OK {\"id\":\"") + kId +
           R"(","username":"kim","display_name":"김민수","avatar_url":"https://x/a.png","is_bot":true})"},
      {std::string(R"([")") + kId + R"(","kim","김민수",null,false])", "OK " + full},
      {user_json(), "ERR missing field `is_bot`" + at(user_json())},
      {R"({"username":"kim"})", "ERR missing field `id` at line 1 column 18"},
      {user_json(R"(,"is_Bot":true)"), "ERR missing field `is_bot`" + at(user_json(R"(,"is_Bot":true)"))},
      {std::string(R"([")") + kId + R"(","kim","x",null])",
       "ERR invalid length 4, expected struct User with 5 elements at line 1 column 55"},
  };
  // `cases` is an array, which does not convert to the initializer_list overload, so each row is
  // passed on its own.
  for (const auto& c : cases) expect_all<User>(c);
}

TEST(Me, DefaultsComeFirstAndFullRanges) {
  std::string user =
      std::string(R"({"id":")") + kId + R"(","username":"kim","display_name":"k","avatar_url":null,"is_bot":false})";
  // `rest` must begin with a comma, because it follows the user object directly.
  auto me = [&](std::string_view rest) { return "{\"user\":" + user + std::string(rest) + "}"; };
  // The permissions value 18446744073709551615 is the largest u64 and must survive digit for
  // digit. An absent `invisible` gets false, but an explicit null is an error. In array form `[]`
  // reports length 2, not 0: the first two elements have defaults, so the first one that cannot be
  // filled is `user` at index 2.
  const Expect cases[] = {
      {me(R"(,"role_ids":[],"permissions":0)"), R"(OK {"invisible":false,"visibility_revision":0,"user":)" + user +
                                                    R"(,"email":null,"role_ids":[],"permissions":0})"},
      {me(R"(,"role_ids":[")" + std::string(kId) +
          R"("],"permissions":18446744073709551615,"invisible":true,"visibility_revision":-2147483648,"email":"k@x")"),
       R"(OK {"invisible":true,"visibility_revision":-2147483648,"user":)" + user + R"(,"email":"k@x","role_ids":[")" +
           kId + R"("],"permissions":18446744073709551615})"},
      {me(R"(,"role_ids":[],"permissions":0,"invisible":null)"),
       "ERR invalid type: null, expected a boolean" +
           at(me(R"(,"role_ids":[],"permissions":0,"invisible":null)"), "invisible\":null")},
      {me(R"(,"role_ids":[],"permissions":0,"visibility_revision":2147483648)"),
       "ERR invalid value: integer `2147483648`, expected i32" +
           at(me(R"(,"role_ids":[],"permissions":0,"visibility_revision":2147483648)"), "2147483648")},
      {me(R"(,"role_ids":[],"permissions":-1)"),
       "ERR invalid value: integer `-1`, expected u64" + at(me(R"(,"role_ids":[],"permissions":-1)"), ":-1")},
      {me(R"(,"role_ids":[],"permissions":1.5)"),
       "ERR invalid type: floating point `1.5`, expected u64" + at(me(R"(,"role_ids":[],"permissions":1.5)"), "1.5")},
      {me(R"(,"role_ids":null,"permissions":0)"),
       "ERR invalid type: null, expected a sequence" + at(me(R"(,"role_ids":null,"permissions":0)"), "ids\":null")},
      {me(R"(,"permissions":0)"), "ERR missing field `role_ids`" + at(me(R"(,"permissions":0)"))},
      {R"({"email":"x"})", "ERR missing field `user` at line 1 column 13"},
      {"[]", "ERR invalid length 2, expected struct Me with 6 elements at line 1 column 2"},
      {"[false,0," + user + "]",
       "ERR invalid length 3, expected struct Me with 6 elements" + at("[false,0," + user + "]")},
  };
  for (const auto& c : cases) expect_all<Me>(c);
}

// The input leaves out nullable and defaulted keys and adds an unknown nested one. A successful
// outcome carries no position, so the held outcome must equal the text outcome as it stands.
TEST(Me, SameRecordFromEveryInput) {
  std::string json = std::string(R"({"user":{"id":")") + kId +
                     R"(","username":"a","display_name":"b","is_bot":false},"role_ids":[],"permissions":5,"x":[{}]})";
  auto o = read_three<Me>(json);
  EXPECT_EQ(o.text.substr(0, 3), "OK ");
  EXPECT_EQ(o.bytes, o.text);
  EXPECT_EQ(o.held, o.text);
  // `substr(3)` drops the "OK " prefix, leaving the written JSON to be read again.
  auto back = wire::from_text<Me>(o.text.substr(3));
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, *wire::from_text<Me>(json));
}

}  // namespace
}  // namespace qm::model
