// The record engine: forms, presence, duplicates, positions, and the writer, on a small
// record of every kind.

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "wire/json.hpp"
#include "wire/tests/wire_check.hpp"

namespace qm::wire {
namespace {

using testing::read_three;
using testing::without_position;

enum class Colour { Red, Green, Blue };
constexpr auto wire_enum(Colour) { return EnumNames<3>{"Colour", {"red", "green", "blue"}}; }

struct Inner {
  std::uint32_t n = 0;
  static constexpr std::string_view wire_name = "Inner";
  static auto wire_fields() { return std::tuple{field("n", &Inner::n)}; }
  bool operator==(const Inner&) const = default;
};

struct Sample {
  std::string name;
  std::optional<std::uint32_t> count;
  std::vector<Inner> items;
  bool flag = false;
  std::optional<std::string> note;
  std::int32_t level = 0;

  static constexpr std::string_view wire_name = "Sample";
  static auto wire_fields() {
    return std::tuple{field("name", &Sample::name),
                      field("count", &Sample::count),
                      defaulted("items", &Sample::items),
                      field("flag", &Sample::flag),
                      field("note", &Sample::note, Omit::IfNone),
                      defaulted("level", &Sample::level, 7)};
  }
  bool operator==(const Sample&) const = default;
};

struct Case {
  const char* input;
  const char* text;  // the text and bytes outcome
  const char* held;  // the held outcome; nullptr when it is the text outcome without position
};

void check(const Case& c) {
  auto o = read_three<Sample>(c.input);
  EXPECT_EQ(o.text, c.text) << c.input;
  EXPECT_EQ(o.bytes, o.text) << c.input;
  EXPECT_EQ(o.held, c.held ? std::string(c.held) : without_position(c.text)) << c.input;
}

TEST(RecordEngine, ObjectForm) {
  const Case cases[] = {
      {R"({"name":"a","count":3,"items":[{"n":1}],"flag":true,"level":-2,"note":"x"})",
       R"(OK {"name":"a","count":3,"items":[{"n":1}],"flag":true,"note":"x","level":-2})", nullptr},
      // Optional and defaulted fields left out: none (written as null or left out) and defaults.
      {R"({"name":"a","flag":false})", R"(OK {"name":"a","count":null,"items":[],"flag":false,"level":7})", nullptr},
      {R"({"name":"a","count":null,"flag":false,"note":null})",
       R"(OK {"name":"a","count":null,"items":[],"flag":false,"level":7})", nullptr},
      // Unknown keys of any depth and kind are skipped; keys are case-sensitive.
      {R"({"Name":"b","name":"a","x":[[{"y":[1,2.5e3,"\ud800"]}]],"flag":false,"x":null})",
       R"(OK {"name":"a","count":null,"items":[],"flag":false,"level":7})",
       // A held value is parsed whole before the record is known, so its strings are checked.
       "ERR unexpected end of hex escape at line 1 column 51"},
      // Escapes in keys are decoded before matching.
      {R"({"n\u0061me":"a","flag":true})", R"(OK {"name":"a","count":null,"items":[],"flag":true,"level":7})", nullptr},
      {R"({})", "ERR missing field `name` at line 1 column 2", nullptr},
      {R"({"name":"a"})", "ERR missing field `flag` at line 1 column 12", nullptr},
      {R"({"name":"a",  "NAME":1})", "ERR missing field `flag` at line 1 column 23", nullptr},
      // A duplicate is refused before its value is read, also after a null.
      {R"({"count":null,"count":5})", "ERR duplicate field `count` at line 1 column 21", nullptr},
      {R"({"name":"a","name":"a"})", "ERR duplicate field `name` at line 1 column 18", nullptr},
      {R"({"name":"a","name"  :  !})", "ERR duplicate field `name` at line 1 column 20",
       "ERR expected value at line 1 column 24"},
      // Wrong kinds, null where the kind is not optional.
      {R"({"name":null})", "ERR invalid type: null, expected a string at line 1 column 12", nullptr},
      {R"({"name":5})", "ERR invalid type: integer `5`, expected a string at line 1 column 9", nullptr},
      {R"({"name":"a","flag":"true"})", R"(ERR invalid type: string "true", expected a boolean at line 1 column 25)",
       nullptr},
      {R"({"name":"a","items":null})", "ERR invalid type: null, expected a sequence at line 1 column 24", nullptr},
      {R"({"name":"a","items":{}})", "ERR invalid type: map, expected a sequence at line 1 column 20", nullptr},
      {R"({"name":"a","items":[{"n":-1}]})", "ERR invalid value: integer `-1`, expected u32 at line 1 column 28",
       nullptr},
      {R"({"name":[]})", "ERR invalid type: sequence, expected a string at line 1 column 8", nullptr},
      {"5", "ERR invalid type: integer `5`, expected struct Sample at line 1 column 1", nullptr},
      {"null", "ERR invalid type: null, expected struct Sample at line 1 column 4", nullptr},
      {R"("x")", R"(ERR invalid type: string "x", expected struct Sample at line 1 column 3)", nullptr},
  };
  for (const auto& c : cases) check(c);
}

TEST(RecordEngine, ArrayForm) {
  const Case cases[] = {
      {R"(["a",3,[{"n":1}],true,"x",-2])",
       R"(OK {"name":"a","count":3,"items":[{"n":1}],"flag":true,"note":"x","level":-2})", nullptr},
      // Defaulted fields at the end may be left off; the others keep their place, null for none.
      {R"(["a",null,[],false,null])", R"(OK {"name":"a","count":null,"items":[],"flag":false,"level":7})", nullptr},
      {R"(["a",null,[],false,null,1])", R"(OK {"name":"a","count":null,"items":[],"flag":false,"level":1})", nullptr},
      {R"(["a",null,[],false])", "ERR invalid length 4, expected struct Sample with 6 elements at line 1 column 19",
       nullptr},
      {R"(["a"])", "ERR invalid length 1, expected struct Sample with 6 elements at line 1 column 5", nullptr},
      // "items" is defaulted, so the first missing element that counts is "flag", at 3.
      {R"(["a",null])", "ERR invalid length 3, expected struct Sample with 6 elements at line 1 column 10", nullptr},
      {R"([])", "ERR invalid length 0, expected struct Sample with 6 elements at line 1 column 2", nullptr},
      {R"(["a",null,[],false,null,1,0])", "ERR trailing characters at line 1 column 27",
       "ERR invalid length 7, expected 6 elements in sequence"},
      {R"(["a",null,[],false,null,1,])", "ERR trailing comma at line 1 column 27",
       "ERR trailing comma at line 1 column 27"},
      {R"(["a",null,[],false,null,])", "ERR trailing comma at line 1 column 25",
       "ERR trailing comma at line 1 column 25"},
  };
  for (const auto& c : cases) check(c);
}

TEST(RecordEngine, NestedRecordHeldArrayTooLong) {
  auto o = read_three<Inner>("[1,2]");
  EXPECT_EQ(o.held, "ERR invalid length 2, expected 1 element in sequence");
  EXPECT_EQ(o.text, "ERR trailing characters at line 1 column 4");
}

TEST(RecordEngine, PositionsCountLinesAndBytes) {
  auto o = read_three<Sample>("{\n  \"name\": \"a\",\n  \"flag\": nulx\n}");
  EXPECT_EQ(o.text, "ERR expected ident at line 3 column 14");
  // Columns count bytes: the Korean letter is three.
  o = read_three<Sample>("{\"name\":\"\xEC\x95\x88\",\"flag\":x}");
  EXPECT_EQ(o.text, "ERR expected value at line 1 column 22");
  o = read_three<Sample>("{\"name\":\"a\",\r\n\"flag\":1}");
  EXPECT_EQ(o.text, "ERR invalid type: integer `1`, expected a boolean at line 2 column 8");
}

TEST(RecordEngine, WholeInputMayOnlyEndInWhitespace) {
  EXPECT_TRUE(from_text<Inner>(" {\"n\":1} \t\r\n"));
  EXPECT_EQ(from_text<Inner>("{\"n\":1} x").error().text(), "trailing characters at line 1 column 9");
  EXPECT_EQ(from_text<Inner>("").error().text(), "EOF while parsing a value at line 1 column 0");
  EXPECT_EQ(from_text<Inner>("{\"n\":1").error().text(), "EOF while parsing an object at line 1 column 6");
}

TEST(Integers, RangesAndKinds) {
  struct IntCase {
    const char* json;
    const char* u32;
    const char* i32;
    const char* u64;
  };
  const IntCase cases[] = {
      {"0", "OK 0", "OK 0", "OK 0"},
      {"4294967295", "OK 4294967295", "ERR invalid value: integer `4294967295`, expected i32", "OK 4294967295"},
      {"4294967296", "ERR invalid value: integer `4294967296`, expected u32",
       "ERR invalid value: integer `4294967296`, expected i32", "OK 4294967296"},
      {"-2147483648", "ERR invalid value: integer `-2147483648`, expected u32", "OK -2147483648",
       "ERR invalid value: integer `-2147483648`, expected u64"},
      {"-2147483649", "ERR invalid value: integer `-2147483649`, expected u32",
       "ERR invalid value: integer `-2147483649`, expected i32",
       "ERR invalid value: integer `-2147483649`, expected u64"},
      {"18446744073709551615", "ERR invalid value: integer `18446744073709551615`, expected u32",
       "ERR invalid value: integer `18446744073709551615`, expected i32", "OK 18446744073709551615"},
      {"18446744073709551616", "ERR invalid type: floating point `18446744073709552000.0`, expected u32",
       "ERR invalid type: floating point `18446744073709552000.0`, expected i32",
       "ERR invalid type: floating point `18446744073709552000.0`, expected u64"},
      {"1.0", "ERR invalid type: floating point `1.0`, expected u32",
       "ERR invalid type: floating point `1.0`, expected i32", "ERR invalid type: floating point `1.0`, expected u64"},
      {"-0", "ERR invalid type: floating point `-0.0`, expected u32",
       "ERR invalid type: floating point `-0.0`, expected i32",
       "ERR invalid type: floating point `-0.0`, expected u64"},
      {"1e3", "ERR invalid type: floating point `1000.0`, expected u32",
       "ERR invalid type: floating point `1000.0`, expected i32",
       "ERR invalid type: floating point `1000.0`, expected u64"},
      {"\"5\"", "ERR invalid type: string \"5\", expected u32", "ERR invalid type: string \"5\", expected i32",
       "ERR invalid type: string \"5\", expected u64"},
      {"true", "ERR invalid type: boolean `true`, expected u32", "ERR invalid type: boolean `true`, expected i32",
       "ERR invalid type: boolean `true`, expected u64"},
  };
  auto held = [](auto r) { return r ? "OK " + to_json(*r) : "ERR " + r.error().text(); };
  for (const auto& c : cases) {
    auto v = parse_value(c.json);
    ASSERT_TRUE(v) << c.json;
    EXPECT_EQ(held(from_held<std::uint32_t>(*v)), c.u32) << c.json;
    EXPECT_EQ(held(from_held<std::int32_t>(*v)), c.i32) << c.json;
    EXPECT_EQ(held(from_held<std::uint64_t>(*v)), c.u64) << c.json;
    // From text the same message, with the position of the number's last byte.
    std::string suffix = " at line 1 column " + std::to_string(std::string_view(c.json).size());
    auto text = [&](auto r) { return r ? "OK " + to_json(*r) : "ERR " + r.error().text(); };
    auto expect_text = [&](const char* want) { return want[0] == 'O' ? std::string(want) : want + suffix; };
    EXPECT_EQ(text(from_text<std::uint32_t>(c.json)), expect_text(c.u32)) << c.json;
    EXPECT_EQ(text(from_text<std::int32_t>(c.json)), expect_text(c.i32)) << c.json;
    EXPECT_EQ(text(from_text<std::uint64_t>(c.json)), expect_text(c.u64)) << c.json;
  }
}

TEST(Floats, MessageTextIsShortestPositional) {
  const std::pair<double, const char*> cases[] = {
      {1.5, "1.5"},   {1e20, "100000000000000000000.0"}, {0.1, "0.1"}, {1e-7, "0.0000001"},
      {-2.0, "-2.0"}, {123456.789, "123456.789"},
  };
  for (auto [v, text] : cases) EXPECT_EQ(float_text(v), text);
  EXPECT_EQ(float_text(5e-324), "0." + std::string(323, '0') + "5");
}

TEST(Writer, EscapesOnlyWhatJsonNeeds) {
  std::string out;
  write_string(out, "q\"b\\t\t\x01/\x7f\n\r\b\f\xEA\xB0\x80");
  EXPECT_EQ(out, R"("q\"b\\t\t\u0001/)"
                 "\x7f"
                 R"(\n\r\b\f)"
                 "\xEA\xB0\x80\"");
  out.clear();
  write_f64(out, 1e20);
  out += ',';
  write_f64(out, 1e22);
  out += ',';
  write_f64(out, 0.001);
  out += ',';
  write_f64(out, 1.5e-7);
  EXPECT_EQ(out, "100000000000000000000.0,1e22,0.001,1.5e-7");
}

TEST(Enums, FormsFromEachInput) {
  struct EnumCase {
    const char* json;
    const char* text;
    const char* held;
  };
  const EnumCase cases[] = {
      {R"("green")", R"(OK "green")", R"(OK "green")"},
      {R"("\u0067reen")", R"(OK "green")", R"(OK "green")"},
      {R"({"blue":null})", R"(OK "blue")", R"(OK "blue")"},
      {R"({ "blue" : null })", R"(OK "blue")", R"(OK "blue")"},
      {R"({"blue":{}})", "ERR invalid type: map, expected unit at line 1 column 8", R"(OK "blue")"},
      {R"({"blue":0})", "ERR invalid type: integer `0`, expected unit at line 1 column 9",
       "ERR invalid type: integer `0`, expected unit"},
      {R"({"blue":null,"red":null})", "ERR expected value at line 1 column 12",
       "ERR invalid value: map, expected map with a single key"},
      {R"({})", "ERR expected value at line 1 column 2", "ERR invalid value: map, expected map with a single key"},
      {R"({1:null})", "ERR key must be a string at line 1 column 2", "ERR key must be a string at line 1 column 2"},
      {R"("Green")", "ERR unknown variant `Green`, expected one of `red`, `green`, `blue` at line 1 column 7",
       "ERR unknown variant `Green`, expected one of `red`, `green`, `blue`"},
      {R"({"pink":null})", "ERR unknown variant `pink`, expected one of `red`, `green`, `blue` at line 1 column 7",
       "ERR unknown variant `pink`, expected one of `red`, `green`, `blue`"},
      {"null", "ERR expected value at line 1 column 1", "ERR invalid type: null, expected string or map"},
      {"2", "ERR expected value at line 1 column 1", "ERR invalid type: integer `2`, expected string or map"},
      {"[\"red\"]", "ERR expected value at line 1 column 1", "ERR invalid type: sequence, expected string or map"},
  };
  for (const auto& c : cases) {
    auto o = read_three<Colour>(c.json);
    EXPECT_EQ(o.text, c.text) << c.json;
    EXPECT_EQ(o.bytes, o.text) << c.json;
    EXPECT_EQ(o.held, c.held) << c.json;
  }
}

struct Deep {
  Value v;
  static constexpr std::string_view wire_name = "Deep";
  static auto wire_fields() { return std::tuple{field("v", &Deep::v)}; }
};

TEST(Depth, KnownValuesUseTheBudgetSkippedOnesDoNot) {
  auto nested = [](int levels) {
    return std::string(static_cast<std::size_t>(levels), '[') + std::string(static_cast<std::size_t>(levels), ']');
  };
  // The record's own object is one level: 126 more arrays make 127 levels in all.
  EXPECT_TRUE(from_text<Deep>("{\"v\":" + nested(126) + "}"));
  auto too_deep = from_text<Deep>("{\"v\":" + nested(127) + "}");
  ASSERT_FALSE(too_deep);
  EXPECT_EQ(too_deep.error().text(), "recursion limit exceeded at line 1 column 132");
  // Under an unknown key any depth is skipped.
  EXPECT_TRUE(from_text<Deep>("{\"w\":" + nested(100000) + ",\"v\":1}"));
  EXPECT_EQ(from_text<Deep>("{\"w\":" + std::string(100000, '[') + "}").error().text(),
            "expected value at line 1 column 100006");
}

TEST(Bytes, InvalidUtf8InReadStringsOnly) {
  std::string bad = "{\"name\":\"a\xFF\",\"flag\":true}";
  auto o = read_three<Sample>(bad);
  EXPECT_EQ(o.text, "ERR invalid unicode code point at line 1 column 12");
  std::string skipped = "{\"name\":\"a\",\"other\":\"\xFF\",\"flag\":true}";
  EXPECT_EQ(read_three<Sample>(skipped).bytes, R"(OK {"name":"a","count":null,"items":[],"flag":true,"level":7})");
}

// A list long enough for its room to be guessed from the input, with other input after it.
struct LongList {
  std::vector<Inner> items;
  std::string tail;
  static constexpr std::string_view wire_name = "LongList";
  static auto wire_fields() { return std::tuple{field("items", &LongList::items), defaulted("tail", &LongList::tail)}; }
};

std::string long_list(std::size_t count, std::size_t tail) {
  std::string json = R"({"items":[)";
  for (std::size_t i = 0; i < count; ++i) json += (i ? "," : "") + std::string(R"({"n":)") + std::to_string(i) + "}";
  return json + R"(],"tail":")" + std::string(tail, 'x') + "\"}";
}

TEST(Sequences, LongListsReadWholeAndKeepLittleSpareRoom) {
  struct LongCase {
    std::size_t count, tail;
  };
  // Short and long lists; a long one followed by far more input than it (its room's guess is
  // too long and must be given back); a long one at the end of the input.
  for (auto [count, tail] : {LongCase{3, 0}, LongCase{64, 0}, LongCase{65, 0}, LongCase{100, 1 << 20},
                             LongCase{1000, 100}, LongCase{5000, 0}}) {
    auto read = from_text<LongList>(long_list(count, tail));
    ASSERT_TRUE(read) << count << ": " << read.error().text();
    ASSERT_EQ(read->items.size(), count);
    for (std::size_t i = 0; i < count; ++i) ASSERT_EQ(read->items[i].n, i) << count;
    EXPECT_EQ(read->tail.size(), tail);
    EXPECT_LE(read->items.capacity(), std::max<std::size_t>(4 * count, 64)) << count << " followed by " << tail;
  }
}

TEST(Sequences, AFaultDeepInALongListKeepsItsPosition) {
  std::string json = long_list(300, 10);
  std::size_t at = json.find(R"({"n":200})");
  json.replace(at, 9, R"({"n":-1})");
  auto read = from_text<LongList>(json);
  ASSERT_FALSE(read);
  EXPECT_EQ(read.error().text(),
            "invalid value: integer `-1`, expected u32 at line 1 column " + std::to_string(at + 7));
}

}  // namespace
}  // namespace qm::wire
