// Authors, forwards and deletions.

#include <gtest/gtest.h>

#include "model/message.hpp"
#include "wire/tests/wire_check.hpp"

namespace qm::model {
namespace {

using wire::testing::read_three;
using wire::testing::without_position;

template <class T>
void expect_all(const std::string& input, const std::string& outcome) {
  auto o = read_three<T>(input);
  EXPECT_EQ(o.text, outcome) << input;
  EXPECT_EQ(o.bytes, o.text) << input;
  EXPECT_EQ(o.held, without_position(outcome)) << input;
}

constexpr const char* kId = "123e4567-e89b-12d3-a456-426614174000";

TEST(MessageAuthor, Fields) {
  const char* bare = R"(OK {"user_id":null,"webhook_id":null,"name":"봇","avatar_url":null,"is_bot":false})";
  expect_all<MessageAuthor>(R"({"name":"봇","is_bot":false})", bare);
  expect_all<MessageAuthor>(R"([null,null,"봇",null,false])", bare);
  expect_all<MessageAuthor>(R"({"name":"봇","is_bot":false,"avatar_url":null,"extra":{"a":[1,2]}})", bare);
  std::string both = std::string(R"({"user_id":")") + kId + R"(","webhook_id":")" + kId + R"(","name":"n","is_bot":true})";
  expect_all<MessageAuthor>(both, std::string("OK {\"user_id\":\"") + kId + "\",\"webhook_id\":\"" + kId +
                                      R"(","name":"n","avatar_url":null,"is_bot":true})");
  expect_all<MessageAuthor>(R"({"name":"n"})", "ERR missing field `is_bot` at line 1 column 12");
  expect_all<MessageAuthor>(R"({"avatar_url":"a"})", "ERR missing field `name` at line 1 column 18");
  expect_all<MessageAuthor>(R"({"name":"n","is_bot":null})",
                            "ERR invalid type: null, expected a boolean at line 1 column 25");
  expect_all<MessageAuthor>(R"({"name":"n","Is_bot":false})", "ERR missing field `is_bot` at line 1 column 27");
  expect_all<MessageAuthor>(R"({"user_id":null,"user_id":null,"name":"n","is_bot":false})",
                            "ERR duplicate field `user_id` at line 1 column 25");
  expect_all<MessageAuthor>(R"([null,null,"n"])",
                            "ERR invalid length 3, expected struct MessageAuthor with 5 elements at line 1 column 15");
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
  expect_all<ForwardedFrom>(R"({"author_name":"a","created_at":"2024-05-01T09:30:00+24:00"})",
                            "ERR input is out of range at line 1 column 59");
  expect_all<ForwardedFrom>(R"({"author_name":"a","created_at":null})",
                            "ERR invalid type: null, expected an RFC 3339 formatted date and time string at line 1 column 36");
  expect_all<MessageDeletion>(R"({"deleted_at":"2024-05-01T09:30:00.5Z"})",
                              R"(OK {"deleted_at":"2024-05-01T09:30:00.500Z","deleted_by":null})");
  expect_all<MessageDeletion>(R"(["2024-05-01T09:30:00Z"])",
                              "ERR invalid length 1, expected struct MessageDeletion with 2 elements at line 1 column 24");
  expect_all<MessageDeletion>(R"("2024")",
                              R"(ERR invalid type: string "2024", expected struct MessageDeletion at line 1 column 6)");
}

}  // namespace
}  // namespace qm::model
