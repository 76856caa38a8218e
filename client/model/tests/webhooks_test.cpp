// Webhooks and the reply to creating a bot; their addresses and tokens never reach an error.

#include <gtest/gtest.h>

#include <vector>

#include "model/tests/model_check.hpp"
#include "model/webhooks.hpp"

namespace qm::model {
namespace {

using testing::at;
using testing::expect_all;
using testing::round_trips;

// Two members joined by a comma, with no braces, so they can open or close an object.
const std::string kIds =
    R"("id":"dddddddd-dddd-dddd-dddd-dddddddddddd","channel_id":"77777777-7777-7777-7777-777777777777")";
// This text is used in both inputs and expected outputs, so it has to stay exactly as a user is
// written: same key order, no spaces, null kept.
const std::string kBot =
    R"({"id":"11111111-1111-1111-1111-111111111111","username":"bot","display_name":"봇","avatar_url":null,"is_bot":true})";

// An empty `avatar_url` stays an empty string and does not turn into null. The escaped slash is
// read as a plain one and written without the backslash, the id loses its URN prefix, and the
// unknown `secret_hint` is skipped together with its nested object.
TEST(Webhook, FullRecordFromEveryInput) {
  round_trips<Webhook>(
      R"({"pending_url":true,"url":"https://hooks.example/t/abc\/def","created_at":"2025-03-01T18:30:00.123+09:00",)"
      R"("created_by":"URN:uuid:11111111-1111-1111-1111-111111111111","avatar_url":"","name":"알림",)" +
          kIds + R"(,"secret_hint":{"x":1}})",
      "{" + kIds +
          R"(,"name":"알림","avatar_url":"","created_by":"11111111-1111-1111-1111-111111111111",)"
          R"("created_at":"2025-03-01T09:30:00.123Z","url":"https://hooks.example/t/abc/def","pending_url":true})");
}

TEST(Webhook, Fields) {
  // Left without its closing brace so that cases can append members; a case that adds none has to
  // close it.
  const std::string required = "{" + kIds + R"(,"name":"n","created_at":"2025-03-01T09:30:00Z")";
  const std::string bare =
      "OK {" + kIds +
      R"(,"name":"n","avatar_url":null,"created_by":null,"created_at":"2025-03-01T09:30:00Z","url":null,"pending_url":false})";
  // Every key but `created_at` is present, so nothing else can be reported as missing.
  const std::string no_created =
      "{" + kIds + R"(,"name":"n","avatar_url":null,"created_by":null,"url":null,"pending_url":false})";
  // A time without an offset is refused; it is not taken as UTC.
  const std::string no_offset = "{" + kIds + R"(,"name":"n","created_at":"2025-03-01T09:30:00"})";
  // Stops before `url`, index 6, which an array has to supply even if only as null. The
  // seven-element case below succeeds because only `pending_url` is left, and that falls back to
  // false.
  const std::string six =
      R"(["dddddddd-dddd-dddd-dddd-dddddddddddd","77777777-7777-7777-7777-777777777777","n",null,null,"2025-03-01T09:30:00Z"])";
  // Leaving out `pending_url` gives false, but an explicit null is an error. For the wrong types
  // the position is computed from the text without its closing brace, because reading stops right
  // after the value.
  expect_all<Webhook>({
      {required + "}", bare},
      {R"(["dddddddd-dddd-dddd-dddd-dddddddddddd","77777777-7777-7777-7777-777777777777","n",null,null,"2025-03-01T09:30:00Z",null])",
       bare},
      {required + R"(,"pending_url":"yes"})",
       R"(ERR invalid type: string "yes", expected a boolean)" + at(required + R"(,"pending_url":"yes")")},
      {required + R"(,"pending_url":null})",
       "ERR invalid type: null, expected a boolean" + at(required + R"(,"pending_url":null)")},
      {no_created, "ERR missing field `created_at`" + at(no_created)},
      {no_offset, "ERR premature end of input" + at(no_offset, R"(00")")},
      {six, "ERR invalid length 6, expected struct Webhook with 8 elements" + at(six)},
      {"{}", "ERR missing field `id` at line 1 column 2"},
  });
}

TEST(Webhook, ListReply) {
  auto empty = wire::from_text<std::vector<Webhook>>(" [ ] ");
  ASSERT_TRUE(empty);
  EXPECT_EQ(wire::to_json(*empty), "[]");
  const std::string good = "{" + kIds + R"(,"name":"n","created_at":"2025-03-01T09:30:00Z"})";
  // One bad element fails the whole list, and the good webhook before it is not returned. The
  // second element also lacks `channel_id` and `created_at`, but `id` comes first in field order.
  auto one_bad = wire::from_text<std::vector<Webhook>>("[" + good + R"(,{"name":"n"}])");
  ASSERT_FALSE(one_bad);
  EXPECT_EQ(one_bad.error().message, "missing field `id`");
}

TEST(CreateBotResponse, Fields) {
  const std::string no_token = R"({"user":)" + kBot + "}";
  round_trips<CreateBotResponse>(R"({"token":"qm.bot\u0041\"x","user":)" + kBot + "}",
                                 R"({"user":)" + kBot + R"(,"token":"qm.botA\"x"})");
  // A repeated key is refused when the key itself has been read: column 20 is the closing quote of
  // the second `token`. That comes before the check for missing fields, so the absent `user` is
  // not mentioned.
  expect_all<CreateBotResponse>({
      {"[" + kBot + R"(,"t"])", R"(OK {"user":)" + kBot + R"(,"token":"t"})"},
      {no_token, "ERR missing field `token`" + at(no_token)},
      {R"({"user":null,"token":"t"})", "ERR invalid type: null, expected struct User at line 1 column 12"},
      {"{}", "ERR missing field `user` at line 1 column 2"},
      {"[]", "ERR invalid length 0, expected struct CreateBotResponse with 2 elements at line 1 column 2"},
      {"[" + kBot + "]",
       "ERR invalid length 1, expected struct CreateBotResponse with 2 elements" + at("[" + kBot + "]")},
      {R"({"token":"a","token":"b"})", "ERR duplicate field `token` at line 1 column 20"},
  });
}

// Whatever is wrong with a reply, its error text holds nothing of a token or an address.
TEST(Secrets, NeverQuotedInErrors) {
  // Ends just before the value of `url`, so each case supplies the value, any further members and
  // the closing brace. The `bot` prefix does the same for `token`.
  const std::string webhook = "{" + kIds + R"(,"name":"n","created_at":"2025-03-01T09:30:00Z","url":)";
  const std::string bot = R"({"user":)" + kBot + R"(,"token":)";
  struct Case {
    std::string input;
    std::string message;  // without position
    // Chooses which of the two types the input is read as.
    bool is_webhook;
  };
  // For a secret field the message leaves out the number it met, while `pending_url` still quotes
  // its `7`. The two duplicate and escape cases fail after secret digits have already been read.
  const Case cases[] = {
      {bot + "31415926535}", "invalid type: integer, expected a string", false},
      {bot + "-31415926535}", "invalid type: integer, expected a string", false},
      {bot + "31415926.535}", "invalid type: floating point, expected a string", false},
      {bot + "true}", "invalid type: boolean `true`, expected a string", false},
      {bot + R"(["31415926535"]})", "invalid type: sequence, expected a string", false},
      {bot + R"("31415926535","token":"31415926535"})", "duplicate field `token`", false},
      {bot + R"("31415926535\q"})", "invalid escape", false},
      {webhook + "31415926535}", "invalid type: integer, expected a string", true},
      {webhook + R"("31415926535","pending_url":7})", "invalid type: integer `7`, expected a boolean", true},
  };
  for (const auto& c : cases) {
    auto o = c.is_webhook ? wire::testing::read_three<Webhook>(c.input)
                          : wire::testing::read_three<CreateBotResponse>(c.input);
    // The three ways of reading have to agree on the message and are all searched for the digits.
    for (const auto* outcome : {&o.text, &o.bytes, &o.held}) {
      EXPECT_EQ(wire::testing::without_position(*outcome), "ERR " + c.message) << c.input;
      // Searches the whole outcome, position included. The eight digits are a prefix that the
      // integer, the fraction 31415926.535 and the string inputs share, so one search covers them.
      EXPECT_EQ(outcome->find("31415926"), std::string::npos) << *outcome;
    }
  }
}

}  // namespace
}  // namespace qm::model
