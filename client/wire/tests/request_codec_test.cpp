// The engine pieces of request records: three-state fields, concealed failures and query
// strings.

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

#include "wire/patch.hpp"
#include "wire/query.hpp"
#include "wire/tests/wire_check.hpp"

namespace qm::wire {
namespace {

using testing::read_three;

// Runs small record types through the JSON reader and the query writer and compares the results
// with tables of exact text. Each record lists its fields in wire_fields, and that order sets the
// positions in array input, the order of JSON output and the order of query pairs. read_three
// gives a text outcome and a held outcome for one input; they must agree except that only the text
// one carries a position. Concealment is tested on whole records and then directly on message
// strings.
struct Move {
  std::optional<std::string> name;
  // Absent, null and set are three different states here, and null is written back as null. With
  // the optional is_private below, null and absent both end as no value and are left out.
  Patch<Uuid> category_id;
  bool sync = false;
  std::optional<bool> is_private;

  static constexpr std::string_view wire_name = "Move";
  // Array input fills fields by position, so ["a",null] sets name and clears category_id. A
  // missing name is read as empty and still written as null; sync is written even at its default;
  // the two Omit::IfNone fields disappear when they have no state to show.
  static auto wire_fields() {
    return std::tuple{
        field("name", &Move::name), defaulted("category_id", &Move::category_id, Patch<Uuid>{}, Omit::IfNone),
        defaulted("sync", &Move::sync), defaulted("is_private", &Move::is_private, std::nullopt, Omit::IfNone)};
  }
  bool operator==(const Move&) const = default;
};

TEST(Patch, KeepsAbsentNullAndSetApart) {
  // The duplicate case uses null twice on purpose: a field that was cleared must still count as
  // seen, or the second one would slip through.
  const std::pair<const char*, const char*> cases[] = {
      {R"({"name":"a"})", R"(OK {"name":"a","sync":false})"},
      {R"({"category_id":null})", R"(OK {"name":null,"category_id":null,"sync":false})"},
      {R"({"category_id":"123E4567-E89B-12D3-A456-426614174000"})",
       R"(OK {"name":null,"category_id":"123e4567-e89b-12d3-a456-426614174000","sync":false})"},
      {R"({"is_private":null,"sync":true})", R"(OK {"name":null,"sync":true})"},
      {R"({"is_private":false})", R"(OK {"name":null,"sync":false,"is_private":false})"},
      {R"(["a"])", R"(OK {"name":"a","sync":false})"},
      {R"(["a",null])", R"(OK {"name":"a","category_id":null,"sync":false})"},
      {R"({"category_id":null,"category_id":null})", "ERR duplicate field `category_id`"},
      {R"({"category_id":5})", "ERR invalid type: integer `5`, expected a formatted UUID string"},
  };
  for (auto [in, out] : cases) {
    auto o = read_three<Move>(in);
    EXPECT_EQ(testing::without_position(o.text), out) << in;
    EXPECT_EQ(o.held, out) << in;
  }
  auto cleared = from_text<Move>(R"({"category_id":null})");
  ASSERT_TRUE(cleared);
  EXPECT_TRUE(cleared->category_id.is_cleared());
  // Equality must tell a cleared field from an untouched one, since the two records differ in
  // nothing else.
  EXPECT_NE(*cleared, *from_text<Move>("{}"));
}

// wire_conceal makes read errors for this record leave out the input they would otherwise quote.
// The kind of value found, the expected type and the field name remain.
struct Login {
  std::string user;
  std::string token;
  static constexpr std::string_view wire_name = "Login";
  static constexpr bool wire_conceal = true;
  static auto wire_fields() { return std::tuple{field("user", &Login::user), field("token", &Login::token)}; }
  bool operator==(const Login&) const = default;
};

// The control for Login: same fields and same wire name but no wire_conceal, so any difference in
// error position between the two would come from concealment.
struct PlainLogin {
  std::string user;
  std::string token;
  static constexpr std::string_view wire_name = "Login";
  static auto wire_fields() { return std::tuple{field("user", &PlainLogin::user), field("token", &PlainLogin::token)}; }
  bool operator==(const PlainLogin&) const = default;
};

// Has no wire_conceal of its own, so it shows that the nested record's setting is enough.
struct Holder {
  Login login;
  static constexpr std::string_view wire_name = "Holder";
  static auto wire_fields() { return std::tuple{field("login", &Holder::login)}; }
  bool operator==(const Holder&) const = default;
};

TEST(Conceal, FailuresOfSecretRecordsQuoteNoInput) {
  // The first input holds an escaped quote, so a cut at the first quote mark would leave "123" in
  // the message. Its column 11 is the closing quote, counted over the raw bytes with the
  // backslash. A wrong number is reported at its last digit: 12345 fills columns 21 to 25.
  const std::pair<const char*, const char*> cases[] = {
      {R"("tok-\"123")", "ERR invalid type: string, expected struct Login at line 1 column 11"},
      {R"([{"a":1},"tok"])", "ERR invalid type: map, expected a string at line 1 column 1"},
      {R"({"user":"u","token":12345})", "ERR invalid type: integer, expected a string at line 1 column 25"},
      {R"({"user":"u","token":1.5})", "ERR invalid type: floating point, expected a string at line 1 column 23"},
      {R"({"user":"u"})", "ERR missing field `token` at line 1 column 12"},
  };
  for (auto [in, out] : cases) {
    auto o = read_three<Login>(in);
    EXPECT_EQ(o.text, out) << in;
    EXPECT_EQ(o.held, testing::without_position(out)) << in;
    // Concealing changes the words only, never where the fault is reported.
    auto plain = from_text<PlainLogin>(in).error();
    auto concealed = from_text<Login>(in).error();
    EXPECT_EQ(plain.line, concealed.line) << in;
    EXPECT_EQ(plain.column, concealed.column) << in;
  }
  // A secret record nested in another is concealed all the same.
  EXPECT_EQ(from_text<Holder>(R"({"login":"secret"})").error().message, "invalid type: string, expected struct Login");
}

TEST(Conceal, RewritesOnlyTheFoundValue) {
  // The found values imitate the message around them: one holds an escaped quote and ", expected
  // c", another holds backticks and ", expected". The cut must reach the end of the found value
  // and still keep the real expectation after it. Messages that quote no input, including one
  // naming a field, must pass unchanged.
  const std::pair<const char*, const char*> cases[] = {
      {R"(invalid type: string "a\"b, expected c", expected a boolean)", "invalid type: string, expected a boolean"},
      {"invalid value: integer `-1`, expected u32", "invalid value: integer, expected u32"},
      {"invalid type: floating point `2.0`, expected u32", "invalid type: floating point, expected u32"},
      {"invalid type: null, expected a string", "invalid type: null, expected a string"},
      {"unknown variant `x`, expected `` y`, expected one of `a`, `b`", "unknown variant, expected one of `a`, `b`"},
      {"UUID parsing failed: invalid character: found `z` at 3", "UUID parsing failed: invalid character at 3"},
      {"missing field `token`", "missing field `token`"},
      {"trailing characters", "trailing characters"},
  };
  for (auto [in, out] : cases) {
    std::string m = in;
    conceal_found_text(m);
    EXPECT_EQ(m, out) << in;
  }
}

// With every field optional, an empty Page yields an empty query; a field without a value adds no
// pair at all, not an empty one.
struct Page {
  std::optional<Uuid> before;
  std::optional<std::string> q;
  std::optional<std::uint32_t> limit;
  static constexpr std::string_view wire_name = "Page";
  static auto wire_fields() {
    return std::tuple{field("before", &Page::before), field("q", &Page::q), field("limit", &Page::limit)};
  }
};

TEST(Query, PresentPairsInDeclaredOrder) {
  auto id = *Uuid::parse("123E4567-E89B-12D3-A456-426614174000");
  EXPECT_EQ(query_string(Page{std::nullopt, std::nullopt, 50}), "limit=50");
  EXPECT_EQ(query_string(Page{id, std::nullopt, 50}), "before=123e4567-e89b-12d3-a456-426614174000&limit=50");
  // A space becomes "+", reserved characters are percent-encoded in upper-case hex, and the Korean
  // letter is encoded as its three UTF-8 bytes.
  EXPECT_EQ(query_string(Page{std::nullopt, "a b&c=d/한", std::nullopt}), "q=a+b%26c%3Dd%2F%ED%95%9C");
  EXPECT_EQ(query_string(Page{}), "");
  // The separator depends on the address: "?" when there is none, nothing after a trailing "?",
  // and "&" after an existing pair.
  const std::pair<const char*, const char*> addresses[] = {
      {"https://h/api/v1/channels/x/messages", "https://h/api/v1/channels/x/messages?limit=50"},
      {"https://h/m?", "https://h/m?limit=50"},
      {"https://h/m?a=1", "https://h/m?a=1&limit=50"},
  };
  for (auto [in, out] : addresses) {
    std::string a = in;
    append_query(a, Page{std::nullopt, std::nullopt, 50});
    EXPECT_EQ(a, out);
  }
  // With no pairs to add, not even a "?" may be appended.
  std::string unchanged = "https://h/m";
  append_query(unchanged, Page{});
  EXPECT_EQ(unchanged, "https://h/m");
}

}  // namespace
}  // namespace qm::wire
