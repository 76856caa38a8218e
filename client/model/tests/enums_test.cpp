// The unit enumerations: every name reads back to itself, and the refusals list the names.

#include <gtest/gtest.h>

#include "model/enums.hpp"
#include "model/types.hpp"
#include "wire/tests/wire_check.hpp"

namespace qm::model {
namespace {

// Takes the names from the codec's own table, so an enumerator added there is covered without a
// change here. For the same reason a misspelt name in the table would still pass; the spellings
// are pinned by the tests that write them out.
template <class E>
void round_trips() {
  for (auto name : wire::Codec<E>::desc.names) {
    // The name is quoted without escaping, so it must not contain a quote or a backslash.
    std::string json = "\"" + std::string(name) + "\"";
    auto o = wire::testing::read_three<E>(json);
    EXPECT_EQ(o.text, "OK " + json);
    EXPECT_EQ(o.held, "OK " + json);
  }
}

// A new enumeration is covered once it gets its own line here, since nothing lists the types
// automatically.
TEST(UnitEnums, EveryNameReadsBackToItself) {
  round_trips<VoiceNoteStatus>();
  round_trips<AiSuggestionKind>();
  round_trips<CommandOptionType>();
  round_trips<ButtonStyle>();
  round_trips<ClientDevice>();
  round_trips<CallStatus>();
  round_trips<NotificationKind>();
  round_trips<TaskStatus>();
  round_trips<ProjectStatus>();
  round_trips<RejectReason>();
  round_trips<ChannelKind>();
  round_trips<OverwriteKind>();
  round_trips<P2pRestartMode>();
  // Pins the numeric value too: `done` is the fifth name, so it is 4 when counting from 0.
  EXPECT_EQ(static_cast<int>(*wire::from_text<TaskStatus>("\"done\"")), 4);
}

TEST(UnitEnums, Refusals) {
  // The same word is refused for each type, including TaskStatus, whose `done` differs in case
  // alone. Two names are joined by "or"; three or more follow "one of".
  const std::pair<const char*, const char*> cases[] = {
      {"TaskStatus", "unknown variant `Done`, expected one of `inbox`, `next`, `waiting`, `someday`, `done`"},
      {"AiSuggestionKind", "unknown variant `Done`, expected `task` or `event`"},
      {"ClientDevice", "unknown variant `Done`, expected one of `desktop`, `web`, `mobile`, `unknown`"},
      {"ChannelKind", "unknown variant `Done`, expected one of `text`, `voice`, `dm`"},
      {"OverwriteKind", "unknown variant `Done`, expected `role` or `user`"},
      {"P2pRestartMode", "unknown variant `Done`, expected one of `auto`, `always`, `off`"},
  };
  for (auto [type, message] : cases) {
    // The type is chosen by a run-time string, so the read goes through the catalogue and not
    // through a template argument. A name the catalogue lacks must end the test before the pointer
    // is used.
    const auto* t = find_wire_type(type);
    ASSERT_NE(t, nullptr);
    auto r = t->from_text("\"Done\"");
    ASSERT_FALSE(r);
    // The word with its quotes is six characters long, and the refusal is placed at the closing
    // quote.
    EXPECT_EQ(r.error().text(), std::string(message) + " at line 1 column 6");
  }
  // Names are compared whole: an empty string and a leading space are both refused as unknown
  // variants, with the text quoted unchanged.
  EXPECT_EQ(wire::from_text<TaskStatus>("\"\"").error().message,
            "unknown variant ``, expected one of `inbox`, `next`, `waiting`, `someday`, `done`");
  EXPECT_EQ(wire::from_text<TaskStatus>("\" done\"").error().message,
            "unknown variant ` done`, expected one of `inbox`, `next`, `waiting`, `someday`, `done`");
  EXPECT_EQ(wire::from_text<TaskStatus>("\"\\u0064one\""), TaskStatus::Done);
  EXPECT_EQ(wire::from_text<TaskStatus>(R"({"next": null})"), TaskStatus::Next);
  // Dereferences the parsed value without a check, so `json` must be valid JSON.
  auto held = [](const char* json) {
    auto r = wire::from_held<TaskStatus>(*wire::parse_value(json));
    return r ? std::string(wire::enum_name(*r)) : r.error().text();
  };
  // A held empty object counts as unit, as null does, but a number does not. A number in place of
  // the whole value is refused too, so these enumerations cannot be named by index even when held.
  EXPECT_EQ(held(R"({"next": {}})"), "next");
  EXPECT_EQ(held(R"({"next": 0})"), "invalid type: integer `0`, expected unit");
  EXPECT_EQ(held(R"({"next": null, "done": null})"), "invalid value: map, expected map with a single key");
  EXPECT_EQ(held("null"), "invalid type: null, expected string or map");
  EXPECT_EQ(held("2"), "invalid type: integer `2`, expected string or map");
  EXPECT_EQ(wire::from_text<TaskStatus>("2").error().text(), "expected value at line 1 column 1");
}

TEST(UnitEnums, StringAndObjectForms) {
  struct Case {
    const char* input;
    const char* text;  // from JSON text and bytes
    // Held values carry no position, so this differs from `text` in every refused case, and
    // sometimes in the outcome itself.
    const char* held;
  };
  // `{"text":{}}` succeeds when held and fails as text, at column 8, the colon before the value.
  // With two keys the text reader stops at column 13, the end of the first null, because it
  // expects the closing brace next; the held reader sees the finished map and objects to its
  // number of keys.
  const Case cases[] = {
      {R"("voice")", "voice", "voice"},
      {R"({"voice":null})", "voice", "voice"},
      {" { \"voice\" :\tnull\n } ", "voice", "voice"},
      {R"({"text":{}})", "invalid type: map, expected unit at line 1 column 8", "text"},
      {R"({"voice":true})", "invalid type: boolean `true`, expected unit at line 1 column 13",
       "invalid type: boolean `true`, expected unit"},
      {"{}", "expected value at line 1 column 2", "invalid value: map, expected map with a single key"},
      {R"({"voice":null,"dm":null})", "expected value at line 1 column 13",
       "invalid value: map, expected map with a single key"},
      {"1", "expected value at line 1 column 1", "invalid type: integer `1`, expected string or map"},
      {R"("Voice")", "unknown variant `Voice`, expected one of `text`, `voice`, `dm` at line 1 column 7",
       "unknown variant `Voice`, expected one of `text`, `voice`, `dm`"},
  };
  for (const auto& c : cases) {
    auto outcome = [](const std::expected<ChannelKind, wire::Error>& r) {
      return r ? std::string(wire::enum_name(*r)) : r.error().text();
    };
    EXPECT_EQ(outcome(wire::from_text<ChannelKind>(c.input)), c.text) << c.input;
    EXPECT_EQ(outcome(wire::from_held<ChannelKind>(*wire::parse_value(c.input))), c.held) << c.input;
  }
  // The object form is accepted on reading, but the writer produces the plain string.
  EXPECT_EQ(wire::to_json(ChannelKind::Dm), R"("dm")");
  EXPECT_EQ(wire::from_text<OverwriteKind>(R"("admin")").error().message,
            "unknown variant `admin`, expected `role` or `user`");
}

}  // namespace
}  // namespace qm::model
