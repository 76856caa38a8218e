// Slash commands, their option trees and choices.

#include <gtest/gtest.h>

#include "model/commands.hpp"
#include "model/tests/model_check.hpp"

namespace qm::model {
namespace {

using testing::at;
using testing::expect_all;
using testing::round_trips;

TEST(SlashCommand, FullRecordFromEveryInput) {
  // The input mixes the accepted spellings: options and choices as objects or arrays, a type as
  // `{"integer":null}`, one id in braces and one without hyphens, and the unknown members `min`
  // and `icon`. They all come back in one form, with objects in a fixed member order, hyphenated
  // ids, and defaults filled in. The array `["string","s"]` gives just type and name, so its other
  // four fields take their defaults.
  round_trips<SlashCommand>(
      R"({"channel_ids":["77777777777777777777777777777777"],"options":[{"type":"subcommand","name":"add",)"
      R"("description":"더하기","required":true,"options":[{"type":{"integer":null},"name":"n","choices":[)"
      R"({"name":"one","value":"1"},["two","2"]],"min":0},["user","who","",false,[],[]]]},)"
      R"(["boolean","flag","f",false,[{"name":"yes","value":"true"}],[["string","s"]]]],)"
      R"("bot_id":"{11111111-1111-1111-1111-111111111111}","usage_hint":"/todo add <n>","description":"할 일",)"
      R"("command":"todo","icon":"x"})",
      R"({"command":"todo","description":"할 일","usage_hint":"/todo add <n>","bot_id":"11111111-1111-1111-1111-111111111111",)"
      R"("options":[{"type":"subcommand","name":"add","description":"더하기","required":true,"choices":[],"options":[)"
      R"({"type":"integer","name":"n","description":"","required":false,"choices":[{"name":"one","value":"1"},)"
      R"({"name":"two","value":"2"}],"options":[]},{"type":"user","name":"who","description":"","required":false,)"
      R"("choices":[],"options":[]}]},{"type":"boolean","name":"flag","description":"f","required":false,)"
      R"("choices":[{"name":"yes","value":"true"}],"options":[{"type":"string","name":"s","description":"",)"
      R"("required":false,"choices":[],"options":[]}]}],"channel_ids":["77777777-7777-7777-7777-777777777777"]})");
}

TEST(SlashCommand, Fields) {
  // The result when the optional members are absent: null for the two single values and an empty
  // list for the two lists.
  const char* bare =
      R"(OK {"command":"c","description":"d","usage_hint":null,"bot_id":null,"options":[],"channel_ids":[]})";
  // These inputs have names because the expected position is worked out from the same text that is
  // read.
  const std::string no_description = R"({"command":"c"})";
  const std::string two = R"(["c","d"])";
  const std::string bad_bot = R"({"command":"c","description":"d","bot_id":"bot"})";
  // An object may leave out `usage_hint` and `bot_id`, but an array must hold them as null:
  // `["c","d"]` fails with length 2, while four elements are enough and the two lists default to
  // empty. For a list, absent is accepted and null is refused. In `"bot"` the `b` is a valid hex
  // digit, so the first bad character is the `o` at 2.
  expect_all<SlashCommand>({
      {R"({"command":"c","description":"d"})", bare},
      {R"({"command":"c","description":"d","usage_hint":null,"bot_id":null})", bare},
      {R"(["c","d",null,null])", bare},
      {R"(["c","d",null,null,[],[]])", bare},
      {two, "ERR invalid length 2, expected struct SlashCommand with 6 elements" + at(two)},
      {no_description, "ERR missing field `description`" + at(no_description)},
      {"{}", "ERR missing field `command` at line 1 column 2"},
      {R"({"command":"c","description":"d","options":null})",
       "ERR invalid type: null, expected a sequence at line 1 column 47"},
      {R"({"command":"c","description":"d","channel_ids":null})",
       "ERR invalid type: null, expected a sequence at line 1 column 51"},
      {bad_bot, "ERR UUID parsing failed: invalid character: found `o` at 2" + at(bad_bot, R"("bot")")},
  });
}

TEST(CommandOption, FieldsAndDefaults) {
  const char* bare = R"(OK {"type":"string","name":"s","description":"","required":false,"choices":[],"options":[]})";
  const std::string unknown = R"({"type":"String","name":"s"})";
  const std::string one = R"(["string"])";
  // `type` and `name` are the required fields, and `type` is reported first when both are missing.
  // Type names are case-sensitive, so `String` is unknown although `string` is listed.
  expect_all<CommandOption>({
      {R"({"type":"string","name":"s"})", bare},
      {R"(["string","s"])", bare},
      {R"({"name":"s"})", "ERR missing field `type` at line 1 column 12"},
      {R"({"description":"x"})", "ERR missing field `type` at line 1 column 19"},
      {R"({"type":"string"})", "ERR missing field `name` at line 1 column 17"},
      {R"({"type":"string","name":"s","choices":null})",
       "ERR invalid type: null, expected a sequence at line 1 column 42"},
      {R"({"type":"string","name":"s","description":null})",
       "ERR invalid type: null, expected a string at line 1 column 46"},
      {one, "ERR invalid length 1, expected struct CommandOption with 6 elements" + at(one)},
      {unknown,
       "ERR unknown variant `String`, expected one of `subcommand`, `string`, `integer`, `number`, `boolean`, `user`, "
       "`channel`" +
           at(unknown, R"(String")")},
  });
  // A choice's value is text whatever the option's type, so the number 5 is refused where the
  // string "5" reads. Both fields are required in either form.
  expect_all<CommandChoice>({
      {R"({"name":"five","value":"5"})", R"(OK {"name":"five","value":"5"})"},
      {R"({"name":"five","value":5})", "ERR invalid type: integer `5`, expected a string at line 1 column 24"},
      {R"({"value":"5"})", "ERR missing field `name` at line 1 column 13"},
      {R"(["five"])", "ERR invalid length 1, expected struct CommandChoice with 2 elements at line 1 column 8"},
  });
}

// A command whose options nest `levels` deep; the deepest option has choices when asked.
std::string nested(int levels, bool deepest_choices = false) {
  // The leaf is itself the first level, which is why the wrapping loop below starts at 1: three
  // levels mean a leaf wrapped twice. The tree grows from the inside out, and each wrapper holds
  // exactly one option.
  std::string leaf = deepest_choices ? R"({"type":"string","name":"leaf","choices":[{"name":"a","value":"b"}]})"
                                     : R"({"type":"string","name":"leaf"})";
  std::string tree = leaf;
  for (int i = 1; i < levels; ++i) tree = R"({"type":"subcommand","name":"n","options":[)" + tree + "]}";
  return R"({"command":"c","description":"d","options":[)" + tree + "]}";
}

// Follows the first option of each list and ignores its siblings, so the result is the full depth
// just for trees such as those nested() builds. A command without options gives 0.
int depth_of(const SlashCommand& c) {
  int depth = 0;
  for (const auto* options = &c.options; !options->empty(); options = &options->front().options) ++depth;
  return depth;
}

TEST(SlashCommand, OptionTreeToTheNestingLimit) {
  // Each level costs two of the reader's 127 levels (the list and the option), after the
  // command's own object: 63 levels fit, and 62 when the deepest option has choices. A tree
  // written back carries an empty list under its deepest option, so 62 levels round-trip.
  struct Case {
    int levels;
    bool choices;
    // Whether the input is within the reader's limit, and so whether the second half of the loop
    // runs.
    bool fits;
  };
  // Without choices, 63 levels need 1 + 2 * 63 = 127 and 64 need 129. With choices the deepest
  // option opens two more, the choice list and the choice: 1 + 2 * 62 + 2 = 127 fits, while 63
  // levels would need 129.
  for (auto [levels, choices, fits] : {Case{62, false, true}, Case{63, false, true}, Case{64, false, false},
                                       Case{62, true, true}, Case{63, true, false}}) {
    std::string input = nested(levels, choices);
    SCOPED_TRACE(std::to_string(levels) + (choices ? " levels with choices" : " levels"));
    auto o = wire::testing::read_three<SlashCommand>(input);
    EXPECT_EQ(o.bytes, o.text);
    EXPECT_EQ(o.held, o.text);  // a held value that deep cannot be built
    if (!fits) {
      // The column depends on how long the input was when the limit was met, so the check stops
      // before the number.
      EXPECT_TRUE(o.text.starts_with("ERR recursion limit exceeded at line 1 column ")) << o.text;
      continue;
    }
    // The outcomes above are strings, so the command is read once more to have a value whose depth
    // can be counted.
    auto read = wire::from_text<SlashCommand>(input);
    ASSERT_TRUE(read) << read.error().text();
    EXPECT_EQ(depth_of(*read), levels);
    // Dropping the three characters of the OK prefix leaves the written JSON. At 62 levels the
    // deepest empty list sits at 1 + 2 * 62 + 1 = 126; at 63 it would be at 128, and the written
    // text could not be read again.
    if (levels == 62) round_trips<SlashCommand>(input, o.text.substr(3));
  }
}

}  // namespace
}  // namespace qm::model
