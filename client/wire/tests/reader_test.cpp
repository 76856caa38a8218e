// The JSON grammar as the reader applies it: syntax messages and their positions, held
// values, and writing held values back.

#include <gtest/gtest.h>

#include <string>

#include "wire/value.hpp"
#include "wire/writer.hpp"

namespace qm::wire {
namespace {

// Feeds JSON text through parse_value and folds the result into one string, so a test can compare
// success and failure the same way. A refusal becomes "ERR " plus the error text with its line and
// column; a value becomes "OK " plus what write_value makes of it. The tables therefore pin both
// the grammar and the writer's output form. Where text alone can't show how a number is held, the
// tests look into the Value itself.
std::string outcome(std::string_view json) {
  auto v = parse_value(json);
  if (!v) return "ERR " + v.error().text();
  std::string out = "OK ";
  write_value(out, *v);
  return out;
}

TEST(Reader, SyntaxMessagesAndPositions) {
  // Columns count bytes from 1 and start again after a newline. At end of input the column is that
  // of the last byte read, so "[1,2" gives 4 and empty input gives 0. Bad UTF-8 in a string is
  // reported at the closing quote: the quote, C3 and 28 take columns 1 to 3, so the fault is at 4.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"[1,2", "ERR EOF while parsing a list at line 1 column 4"},
      {"[", "ERR EOF while parsing a list at line 1 column 1"},
      {"{\"a\":1", "ERR EOF while parsing an object at line 1 column 6"},
      {"{\"a\"", "ERR EOF while parsing an object at line 1 column 4"},
      {"\"abc", "ERR EOF while parsing a string at line 1 column 4"},
      {"", "ERR EOF while parsing a value at line 1 column 0"},
      {"   ", "ERR EOF while parsing a value at line 1 column 3"},
      {"[1,", "ERR EOF while parsing a value at line 1 column 3"},
      {"{\"a\" 1}", "ERR expected `:` at line 1 column 6"},
      {"[1 2]", "ERR expected `,` or `]` at line 1 column 4"},
      {"{\"a\":1 \"b\":2}", "ERR expected `,` or `}` at line 1 column 8"},
      {"tru", "ERR EOF while parsing a value at line 1 column 3"},
      {"trux", "ERR expected ident at line 1 column 4"},
      {"nul", "ERR EOF while parsing a value at line 1 column 3"},
      {"x", "ERR expected value at line 1 column 1"},
      {"[,1]", "ERR expected value at line 1 column 2"},
      {"\"\\x\"", "ERR invalid escape at line 1 column 3"},
      {"\"\\u12\"", "ERR EOF while parsing a string at line 1 column 6"},
      {"\"\\u12x4\"", "ERR invalid escape at line 1 column 6"},
      {"01", "ERR invalid number at line 1 column 2"},
      {"1.", "ERR EOF while parsing a value at line 1 column 2"},
      {"1.x", "ERR invalid number at line 1 column 3"},
      {"1e", "ERR EOF while parsing a value at line 1 column 2"},
      {"1ex", "ERR invalid number at line 1 column 3"},
      {"-", "ERR EOF while parsing a value at line 1 column 1"},
      {"-x", "ERR invalid number at line 1 column 2"},
      {"+1", "ERR expected value at line 1 column 1"},
      {"1e400", "ERR number out of range at line 1 column 5"},
      {"-1.5e400", "ERR number out of range at line 1 column 8"},
      {"[1e99999999999]", "ERR number out of range at line 1 column 12"},
      {"\"a\x01\"", "ERR control character (\\u0000-\\u001F) found while parsing a string at line 1 column 3"},
      {"{1:2}", "ERR key must be a string at line 1 column 2"},
      {"\"\\udc00\"", "ERR lone leading surrogate in hex escape at line 1 column 7"},
      {"\"\\ud800\"", "ERR unexpected end of hex escape at line 1 column 8"},
      {"\"\\ud800\\n\"", "ERR unexpected end of hex escape at line 1 column 9"},
      {"\"\\ud800\\u0041\"", "ERR lone leading surrogate in hex escape at line 1 column 13"},
      {"[1,]", "ERR trailing comma at line 1 column 4"},
      {"{\"a\":1,}", "ERR trailing comma at line 1 column 8"},
      {"[1] x", "ERR trailing characters at line 1 column 5"},
      {"{}\n\n  }", "ERR trailing characters at line 3 column 3"},
      {"\"\xC3\x28\"", "ERR invalid unicode code point at line 1 column 4"},
      {"\"\xED\xA0\x80\"", "ERR invalid unicode code point at line 1 column 5"},
  };
  for (auto [json, want] : cases) EXPECT_EQ(outcome(json), want) << json;
}

TEST(Reader, HeldValuesKeepKindsOrderAndRepeats) {
  // The repeated key "b" must survive in its place, not be merged or overwritten. -0 comes back as
  // -0.0 because an integer would lose the sign, and 1e2 is written as 100.0.
  EXPECT_EQ(outcome(" { \"b\" : [1, -2, 3.5, -0, 1e2, true, null, \"x\"], \"a\": {}, \"b\": [] } "),
            R"(OK {"b":[1,-2,3.5,-0.0,100.0,true,null,"x"],"a":{},"b":[]})");
  // The first two are the largest unsigned and the smallest signed 64-bit integers and stay exact.
  // The next two lie one step beyond and become doubles instead of errors.
  auto v = parse_value(R"([18446744073709551615, -9223372036854775808, 18446744073709551616, -9223372036854775809])");
  ASSERT_TRUE(v);
  const auto& a = v->as<Value::Array>();
  EXPECT_EQ(a[0].as<std::uint64_t>(), UINT64_MAX);
  EXPECT_EQ(a[1].as<std::int64_t>(), INT64_MIN);
  EXPECT_TRUE(a[2].is<double>());
  EXPECT_TRUE(a[3].is<double>());
  // A number too small for a double becomes zero, while one too large, such as 1e400, is refused.
  EXPECT_EQ(outcome("1e-400"), "OK 0.0");
  // The surrogate pair joins into one code point: 0x10000 + (0x3D << 10) + 0x200 = 0x1F600,
  // written as four raw UTF-8 bytes. The escaped slash comes back bare.
  EXPECT_EQ(outcome("\"\\ud83d\\ude00\\u00e9\\/\""), "OK \"\xF0\x9F\x98\x80\xC3\xA9/\"");
}

TEST(Reader, NestingBudgetIs127Levels) {
  auto nested = [](std::size_t n) { return std::string(n, '[') + std::string(n, ']'); };
  EXPECT_TRUE(parse_value(nested(127)));
  EXPECT_EQ(outcome(nested(128)), "ERR recursion limit exceeded at line 1 column 128");
  // These brackets are never closed, yet the error is the depth limit at the 128th one, not an end
  // of input: parsing must stop there however long the input is.
  EXPECT_EQ(outcome(std::string(100000, '[')), "ERR recursion limit exceeded at line 1 column 128");
}

}  // namespace
}  // namespace qm::wire
