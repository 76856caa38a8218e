// Chat tools: the tag found anywhere among the members, the variant read from what remains,
// and the difference between a tag read in place and one read from a held value.

#include <gtest/gtest.h>

#include "model/chat_tool.hpp"
#include "model/message.hpp"
#include "model/tests/model_check.hpp"

namespace qm::model {
namespace {

using testing::at_first;
using testing::Expect;
using testing::expect_all;

// Eight of a poll's nine members, without braces, `kind` or `deadline`, so that poll() can put the
// tag in front and further members behind. Three options stand beside two counts and the poll
// still reads, so the two list lengths are not compared.
const std::string kPollFields =
    R"("title":"t","options":["a","b","c"],"multiple":false,"anonymous":false,"closed":false,"participants":0,"counts":[1,2],"version":1)";
// An absent `deadline` comes back as an explicit null in its place between `anonymous` and
// `closed`. The leading OK belongs to the outcome, not to the JSON.
const std::string kPollWritten =
    R"(OK {"kind":"poll","title":"t","options":["a","b","c"],"multiple":false,"anonymous":false,"deadline":null,"closed":false,"participants":0,"counts":[1,2],"version":1})";
const std::string kLadderWritten = R"(OK {"kind":"ladder","title":"t","players":[],"rows":[]})";

// `extra` must be empty or start with its own comma, because it lands directly after
// `"version":1`. A member that kPollFields already holds becomes a duplicate when repeated here.
std::string poll(std::string_view extra) { return R"({"kind":"poll",)" + kPollFields + std::string(extra) + "}"; }

TEST(ChatTool, TagAnywhereAndUnknownMembersDropped) {
  // `options` is a poll member, yet a ladder drops it like any unknown name, because the tag
  // decides which names count. In the array form the tag is element 0 and the fields follow in
  // written order. The deadline 18:30 at +09:00 is written as 09:30Z, and a space may replace the
  // `T`. In the last row 255 is the largest u8, and it reads although there is a single player, so
  // row entries are not checked against the player list.
  expect_all<ChatTool>({
      {R"({"title":"t","kind":"ladder","players":[],"rows":[]})", kLadderWritten},
      {R"({"title":"t","players":[],"rows":[],"kind":"ladder"})", kLadderWritten},
      {R"({"kind":"ladder","title":"t","players":[],"rows":[],"options":["x"],"votes":{"a":[1]}})", kLadderWritten},
      {R"(["ladder","t",[],[]])", kLadderWritten},
      {poll(""), kPollWritten},
      {poll(R"(,"deadline":null)"), kPollWritten},
      {poll(R"(,"deadline":"2024-05-01 18:30:00+09:00")"),
       R"(OK {"kind":"poll","title":"t","options":["a","b","c"],"multiple":false,"anonymous":false,"deadline":"2024-05-01T09:30:00Z","closed":false,"participants":0,"counts":[1,2],"version":1})"},
      {R"({"kind":"ladder","title":"t","players":["a"],"rows":[[0,1],[2],[255]]})",
       R"(OK {"kind":"ladder","title":"t","players":["a"],"rows":[[0,1],[2],[255]]})"},
  });
}

TEST(ChatTool, TagMessages) {
  std::string ladder_body = R"("title":"t","players":[],"rows":[])";
  // A third string is the outcome from a held value where it differs from the one for JSON text. A
  // held index 1 selects the ladder and succeeds; index 0 selects the poll, which then misses
  // `options` because the ladder body supplies `title`; index 2 is out of range. The second `kind`
  // is refused at column 23, the end of the repeated key, before its value is read.
  expect_all<ChatTool>({
      {"null", "ERR invalid type: null, expected internally tagged enum ChatTool at line 1 column 4"},
      {"5", "ERR invalid type: integer `5`, expected internally tagged enum ChatTool at line 1 column 1"},
      {R"("poll")", R"(ERR invalid type: string "poll", expected internally tagged enum ChatTool at line 1 column 6)"},
      {"{" + ladder_body + "}", "ERR missing field `kind`" + at_first("{" + ladder_body + "}")},
      {"[]", "ERR missing field `kind` at line 1 column 2"},
      {R"({"kind":"ladder","kind":"ladder"})", "ERR duplicate field `kind` at line 1 column 23"},
      {R"({"kind":"Poll"})", "ERR unknown variant `Poll`, expected `poll` or `ladder` at line 1 column 14"},
      {R"({"kind":"vote"})", "ERR unknown variant `vote`, expected `poll` or `ladder` at line 1 column 14"},
      // A held value may name the variant by its index; JSON text may not.
      {R"({"kind":1,)" + ladder_body + "}",
       "ERR invalid type: integer `1`, expected variant identifier at line 1 column 9", kLadderWritten},
      {R"({"kind":0,)" + ladder_body + "}",
       "ERR invalid type: integer `0`, expected variant identifier at line 1 column 9", "ERR missing field `options`"},
      {R"({"kind":2})", "ERR invalid type: integer `2`, expected variant identifier at line 1 column 9",
       "ERR invalid value: integer `2`, expected variant index 0 <= i < 2"},
      {R"({"kind":null})", "ERR invalid type: null, expected variant identifier at line 1 column 12"},
      {R"([true])", "ERR invalid type: boolean `true`, expected variant identifier at line 1 column 5"},
  });
}

TEST(ChatTool, VariantFieldMessages) {
  // Takes the bare message and adds the ERR prefix and the position, so it suits errors in the
  // variant's fields but not errors in the tag, which are placed at the tag itself.
  auto fails = [](std::string json, std::string message) {
    // Found once the tool is closed, so placed after it.
    return Expect{json, "ERR " + message + at_first(json)};
  };
  // Missing fields are reported in declaration order, and a bad value is reported before any
  // missing field: `"multiple":1` fails on its type although `title` is absent too. The replace()
  // removes exactly the 12 characters of `,"version":1`. 4294967296 is one above the u32 maximum
  // and 256 one above that of u8. Array lengths leave out the tag, so `["ladder","t"]` has length
  // 1.
  expect_all<ChatTool>({
      fails(R"({"kind":"poll","title":"t"})", "missing field `options`"),
      fails(
          R"({"kind":"poll","title":"t","options":[],"multiple":false,"anonymous":false,"participants":0,"counts":[]})",
          "missing field `closed`"),
      fails(poll("").replace(poll("").find(R"(,"version":1)"), 12, ""), "missing field `version`"),
      fails(poll(R"(,"multiple":true)"), "duplicate field `multiple`"),
      fails(R"({"kind":"poll","multiple":1})", "invalid type: integer `1`, expected a boolean"),
      fails(R"({"kind":"poll","closed":null})", "invalid type: null, expected a boolean"),
      fails(R"({"kind":"poll","participants":4294967296})", "invalid value: integer `4294967296`, expected u32"),
      fails(R"({"kind":"poll","participants":2.0})", "invalid type: floating point `2.0`, expected u32"),
      fails(R"({"kind":"poll","counts":[-1]})", "invalid value: integer `-1`, expected u32"),
      fails(R"({"kind":"poll","counts":null})", "invalid type: null, expected a sequence"),
      fails(R"({"kind":"poll","deadline":"soon"})", "input contains invalid characters"),
      fails(R"({"kind":"ladder","rows":[[256]]})", "invalid value: integer `256`, expected u8"),
      fails(R"({"kind":"ladder","rows":[1]})", "invalid type: integer `1`, expected a sequence"),
      fails(R"({"kind":"ladder","rows":[null]})", "invalid type: null, expected a sequence"),
      fails(R"(["ladder","t"])", "invalid length 1, expected struct variant ChatTool::Ladder with 3 elements"),
      fails(R"(["ladder","t",[],[],null])", "invalid length 4, expected 3 elements in sequence"),
      fails(R"(["poll","t",[],false,false])",
            "invalid length 4, expected struct variant ChatTool::Poll with 9 elements"),
  });
}

TEST(ChatTool, InAMessage) {
  // The message object is left open, without its closing brace, so that `chat_tool` can be
  // appended as the last member.
  std::string head =
      std::string(R"({"id":")") + testing::kId + R"(","channel_id":")" + testing::kId +
      R"(","author":{"name":"n","is_bot":false},"content":"","embeds":[],"mentions":[],"mention_everyone":false,)"
      R"("attachments":[],"p2p_files":[],"created_at":"2024-05-01T09:30:00Z","also_in_channel":false,)"
      R"("reactions":[],"mention_here":false,"buttons":[])";
  auto message =
      wire::from_text<Message>(head + R"(,"chat_tool":{"title":"t","kind":"ladder","players":[],"rows":[]}})");
  // Both assertions must stop the test on failure, because the lines after them dereference the
  // message and then its optional tool.
  ASSERT_TRUE(message) << message.error().text();
  ASSERT_TRUE(message->chat_tool);
  EXPECT_EQ(std::get<Ladder>(message->chat_tool->value).title, "t");
  std::string out = wire::to_json(*message);
  // Comparing just the end of the text pins the tool as the last member after `reply_preview`,
  // with `kind` moved to the front although the input had it second.
  EXPECT_TRUE(
      out.ends_with(R"("reply_preview":null,"chat_tool":{"kind":"ladder","title":"t","players":[],"rows":[]}})"))
      << out;
  // A failing tool fails the message, placed where the message closes.
  std::string bad = head + R"(,"chat_tool":{"kind":"poll"} })";
  // The space between the last two braces of `bad` keeps the tool's end and the message's end in
  // different columns, so an error placed at the tool's own brace would not match.
  expect_all<Message>({{bad, "ERR missing field `title`" + at_first(bad)}});
}

}  // namespace
}  // namespace qm::model
