// Authors, forwards and deletions.

#include <gtest/gtest.h>

#include "model/message.hpp"
#include "model/tests/model_check.hpp"
#include "wire/tests/wire_check.hpp"

namespace qm::model {
namespace {

using wire::testing::read_three;
using wire::testing::without_position;

// Reads one input as text, as bytes and as a held value. It fits cases where the held outcome
// differs by the position alone, so an array with surplus elements, worded differently there,
// needs the list-taking testing::expect_all used further down. That one takes a different
// argument, so both can share the name in this namespace.
template <class T>
void expect_all(const std::string& input, const std::string& outcome) {
  auto o = read_three<T>(input);
  EXPECT_EQ(o.text, outcome) << input;
  // Compared with the text result, not with the expected outcome, so it shows whether the two ways
  // of reading agree even when both are wrong.
  EXPECT_EQ(o.bytes, o.text) << input;
  EXPECT_EQ(o.held, without_position(outcome)) << input;
}

// Used in inputs and expected outputs alike, so it has to be in the written form, lower case with
// hyphens. The Message cases further down reopen the same unnamed namespace and use it too.
constexpr const char* kId = "123e4567-e89b-12d3-a456-426614174000";

TEST(MessageAuthor, Fields) {
  const char* bare = R"(OK {"user_id":null,"webhook_id":null,"name":"봇","avatar_url":null,"is_bot":false})";
  expect_all<MessageAuthor>(R"({"name":"봇","is_bot":false})", bare);
  expect_all<MessageAuthor>(R"([null,null,"봇",null,false])", bare);
  expect_all<MessageAuthor>(R"({"name":"봇","is_bot":false,"avatar_url":null,"extra":{"a":[1,2]}})", bare);
  // The two ids do not exclude each other: an author carrying both is accepted and both are
  // written.
  std::string both =
      std::string(R"({"user_id":")") + kId + R"(","webhook_id":")" + kId + R"(","name":"n","is_bot":true})";
  expect_all<MessageAuthor>(both, std::string("OK {\"user_id\":\"") + kId + "\",\"webhook_id\":\"" + kId +
                                      R"(","name":"n","avatar_url":null,"is_bot":true})");
  expect_all<MessageAuthor>(R"({"name":"n"})", "ERR missing field `is_bot` at line 1 column 12");
  // Both name and is_bot are absent; the one reported is name, the earlier field.
  expect_all<MessageAuthor>(R"({"avatar_url":"a"})", "ERR missing field `name` at line 1 column 18");
  expect_all<MessageAuthor>(R"({"name":"n","is_bot":null})",
                            "ERR invalid type: null, expected a boolean at line 1 column 25");
  expect_all<MessageAuthor>(R"({"name":"n","Is_bot":false})", "ERR missing field `is_bot` at line 1 column 27");
  expect_all<MessageAuthor>(R"({"user_id":null,"user_id":null,"name":"n","is_bot":false})",
                            "ERR duplicate field `user_id` at line 1 column 25");
  // avatar_url may be null or a missing key, but its place in an array must be filled, so three
  // elements fail at index 3.
  expect_all<MessageAuthor>(R"([null,null,"n"])",
                            "ERR invalid length 3, expected struct MessageAuthor with 5 elements at line 1 column 15");
  // The first "at 1" is the place within the id text. The column is that of the value's closing
  // quote: 11 characters up to the colon plus 6 for "nope" make 17.
  expect_all<MessageAuthor>(R"({"user_id":"nope","name":"n","is_bot":false})",
                            "ERR UUID parsing failed: invalid character: found `n` at 1 at line 1 column 17");
  expect_all<MessageAuthor>(R"({"user_id":7,"name":"n","is_bot":false})",
                            "ERR invalid type: integer `7`, expected a formatted UUID string at line 1 column 12");
  expect_all<MessageAuthor>("null", "ERR invalid type: null, expected struct MessageAuthor at line 1 column 4");
}

TEST(ForwardsAndDeletions, Fields) {
  expect_all<ForwardedFrom>(R"({"author_name":"a","created_at":"2024-05-01 18:30:00+09:00"})",
                            R"(OK {"author_name":"a","created_at":"2024-05-01T09:30:00Z"})");
  expect_all<ForwardedFrom>("{}", "ERR missing field `author_name` at line 1 column 2");
  expect_all<ForwardedFrom>(R"({"author_name":"a"})", "ERR missing field `created_at` at line 1 column 19");
  // An offset of 24 hours is well formed but outside the permitted range, so the error differs
  // from the one for unreadable text.
  expect_all<ForwardedFrom>(R"({"author_name":"a","created_at":"2024-05-01T09:30:00+24:00"})",
                            "ERR input is out of range at line 1 column 59");
  expect_all<ForwardedFrom>(
      R"({"author_name":"a","created_at":null})",
      "ERR invalid type: null, expected an RFC 3339 formatted date and time string at line 1 column 36");
  expect_all<MessageDeletion>(R"({"deleted_at":"2024-05-01T09:30:00.5Z"})",
                              R"(OK {"deleted_at":"2024-05-01T09:30:00.500Z","deleted_by":null})");
  // As an object, a deletion without deleted_by reads as null; as an array, the missing second
  // element is an error.
  expect_all<MessageDeletion>(
      R"(["2024-05-01T09:30:00Z"])",
      "ERR invalid length 1, expected struct MessageDeletion with 2 elements at line 1 column 24");
  expect_all<MessageDeletion>(R"("2024")",
                              R"(ERR invalid type: string "2024", expected struct MessageDeletion at line 1 column 6)");
}

}  // namespace
}  // namespace qm::model

namespace qm::model {
namespace {

using testing::at_first;
using testing::expect_all;

// Carries no braces, so message() can add keys behind it. These 14 keys are the ones without a
// default; buttons comes last, and some cases below rely on that place.
const std::string kRequired =
    std::string(R"("id":")") + kId + R"(","channel_id":")" + kId +
    R"(","author":{"name":"n","is_bot":false},"content":"c","embeds":[],"mentions":[],"mention_everyone":false,)"
    R"("attachments":[],"p2p_files":[],"created_at":"2024-05-01T09:30:00Z","also_in_channel":false,"reactions":[],)"
    R"("mention_here":false,"buttons":[])";
const std::string kAuthor = R"({"user_id":null,"webhook_id":null,"name":"n","avatar_url":null,"is_bot":false})";
// The 21 keys written for a message without forward and chat tool.
const std::string kWritten =
    std::string(R"(OK {"id":")") + kId + R"(","channel_id":")" + kId + R"(","author":)" + kAuthor +
    R"(,"content":"c","embeds":[],"mentions":[],"mention_everyone":false,"reply_to":null,"attachments":[],)"
    R"("p2p_files":[],"created_at":"2024-05-01T09:30:00Z","edited_at":null,"thread_id":null,"also_in_channel":false,)"
    R"("thread":null,"reactions":[],"mention_here":false,"buttons":[],"command":null,"deleted":null,"reply_preview":null})";
// The shortest accepted array, left open for more elements. The nineteenth, command, may be null
// but must be present, while the last four of the 23 may be absent.
const std::string kFirst19 =
    std::string(R"([")") + kId + R"(",")" + kId +
    R"(",{"name":"n","is_bot":false},"c",[],[],false,null,[],[],"2024-05-01T09:30:00Z",null,null,false,null,[],false,[],null)";

std::string message(std::string_view extra = "") { return "{" + kRequired + std::string(extra) + "}"; }
// Cuts the first match of the key, at whatever depth, out of the message. The key must occur, and
// its value must not contain a comma followed by a quote, because that pair is taken as the end of
// the value; author, for one, would be cut in half.
std::string without(std::string_view key, std::string m = message()) {
  auto from = m.find("\"" + std::string(key) + "\":");
  auto to = m.find(",\"", from + 1);
  // Keeps the final brace. In {"a":1,"b":2}, 13 characters long, "b" starts at 7, so 6 characters
  // go from index 6 on and {"a":1} remains.
  if (to == std::string::npos) return m.erase(from - 1, m.size() - from);  // the last key, with its comma
  // Removes the following comma as well. For "a" in the same example, from is 1 and to is 6, so 6
  // characters go and {"b":2} remains.
  return m.erase(from, to + 1 - from);
}

TEST(Message, OptionalKeysAndTheTwoLeftOut) {
  std::string forward = R"({"author_name":"a","created_at":"2024-05-01T09:30:00Z"})";
  std::string with_forward = kWritten;
  // Inserts before the closing brace, which makes forwarded_from the last key, after
  // reply_preview.
  with_forward.insert(with_forward.size() - 1, R"(,"forwarded_from":)" + forward);
  // Cutting at the last comma drops the nineteenth element and gives the refused length of 18.
  // With 24 elements, reading text stops at the first letter of the surplus null, so the measured
  // string ends in a lone n.
  expect_all<Message>({
      {message(), kWritten},
      {message(R"(,"reply_to":null,"chat_tool":null,"forwarded_from":null,"extra":[{"deep":[[[]]]}])"), kWritten},
      {message(R"(,"forwarded_from":)" + forward), with_forward},
      {kFirst19 + "]", kWritten},
      {kFirst19 + ",null,null,null,null]", kWritten},
      {kFirst19.substr(0, kFirst19.rfind(',')) + "]",
       "ERR invalid length 18, expected struct Message with 23 elements" +
           at_first(kFirst19.substr(0, kFirst19.rfind(',')) + "]")},
      {kFirst19 + ",null,null,null,null,null]",
       "ERR trailing characters" + at_first(kFirst19 + ",null,null,null,null,n"),
       "ERR invalid length 24, expected 23 elements in sequence"},
  });
}

TEST(Message, Refusals) {
  std::string no_buttons = without("buttons");
  // Lacks content as well as buttons, to show that the earlier field is the one reported.
  std::string no_content = without("content", no_buttons);
  std::string twice = message(std::string(R"(,"id":")") + kId + "\"");
  // Appending embeds to a complete message is reported as a duplicate before its null value is
  // looked at. To reach the value, the original key is first cut out; without() removes the first
  // match and so leaves the appended one. Markers for repeated keys include what precedes the
  // second occurrence, such as the comma before "id", since the first one follows the brace. The
  // broken literal nul fails while the JSON is parsed, so no held value exists and both outcomes
  // keep the position.
  expect_all<Message>({
      {no_buttons, "ERR missing field `buttons`" + at_first(no_buttons)},
      {no_content, "ERR missing field `content`" + at_first(no_content)},
      {without("mention_here"), "ERR missing field `mention_here`" + at_first(without("mention_here"))},
      {twice, "ERR duplicate field `id`" + at_first(twice, ",\"id\"")},
      {message(R"(,"embeds":null)"),
       "ERR duplicate field `embeds`" + at_first(message(R"(,"embeds":null)"), "\"buttons\":[],\"embeds\"")},
      {without("embeds", message(R"(,"embeds":null)")),
       "ERR invalid type: null, expected a sequence" +
           at_first(without("embeds", message(R"(,"embeds":null)")), "null")},
      {without("embeds", message(R"(,"embeds":[null])")),
       "ERR invalid type: null, expected struct Embed" +
           at_first(without("embeds", message(R"(,"embeds":[null])")), "[null")},
      {message(R"(,"command":{})"), "ERR missing field `user_id`" + at_first(message(R"(,"command":{})"), "{}")},
      {message(R"(,"thread":"x")"), R"(ERR invalid type: string "x", expected struct ThreadSummary)" +
                                        at_first(message(R"(,"thread":"x")"), "\"x\"")},
      {message(R"(,"reply_preview":nul)"), "ERR expected ident" + at_first(message(R"(,"reply_preview":nul)"), "nul}"),
       "ERR expected ident" + at_first(message(R"(,"reply_preview":nul)"), "nul}")},
      {without("p2p_files", message(R"(,"p2p_files":[{"filename":"f","content_type":"","size":1}])")),
       "ERR missing field `offer_id`" +
           at_first(without("p2p_files", message(R"(,"p2p_files":[{"filename":"f","content_type":"","size":1}])")),
                    "\"size\":1}")},
      {"null", "ERR invalid type: null, expected struct Message at line 1 column 4"},
  });
}

}  // namespace
}  // namespace qm::model
