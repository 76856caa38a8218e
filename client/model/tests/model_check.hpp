#pragma once
// Helpers of the record tests: one input read from text, bytes and a held value, with the
// outcome each reader gives; and the round trip of a complete record.
//
// Records are compared with EXPECT_TRUE(a == b) rather than EXPECT_EQ so that a failure never
// prints a record's bytes (some records hold secrets).

#include <gtest/gtest.h>

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

#include "wire/tests/wire_check.hpp"

namespace qm::model::testing {

inline constexpr const char* kId = "123e4567-e89b-12d3-a456-426614174000";
inline constexpr const char* kId2 = "00000000-0000-4000-8000-0000000000ff";

// " at line 1 column C", where C is the last byte of the last `marker` in `input`, or of the
// whole input when no marker is given.
inline std::string at(std::string_view input, std::string_view marker = {}) {
  std::size_t end = marker.empty() ? input.size() : input.rfind(marker) + marker.size();
  return " at line 1 column " + std::to_string(end);
}

// The same, counting to the end of the first `marker`.
inline std::string at_first(std::string_view input, std::string_view marker = {}) {
  std::size_t end = marker.empty() ? input.size() : input.find(marker) + marker.size();
  return " at line 1 column " + std::to_string(end);
}

struct Expect {
  std::string input;
  std::string outcome;                // "OK <json>" or "ERR <text>" from text and bytes
  std::optional<std::string> held{};  // the held outcome when it is not `outcome` without its position
};

template <class T>
void expect_all(const Expect& e) {
  auto o = wire::testing::read_three<T>(e.input);
  EXPECT_EQ(o.text, e.outcome) << e.input;
  EXPECT_EQ(o.bytes, o.text) << e.input;
  EXPECT_EQ(o.held, e.held.value_or(wire::testing::without_position(e.outcome))) << e.input;
}

template <class T>
void expect_all(std::initializer_list<Expect> cases) {
  for (const auto& c : cases) expect_all<T>(c);
}

// An error met before the position is known: the text reader's error `text` and the held
// reader's `held` differ in more than the position.
template <class T>
void expect_split(std::string_view input, std::string_view text, std::string_view held) {
  auto o = wire::testing::read_three<T>(input);
  EXPECT_EQ(o.text, text) << input;
  EXPECT_EQ(o.bytes, o.text) << input;
  EXPECT_EQ(o.held, held) << input;
}

// Like expect_all, with the position left out of the comparison; `held` is given only where
// the held reader's message differs in more than the position. What reads also reads back
// equal from what was written.
struct Read {
  std::string input;
  std::string outcome;  // "OK <json>" or "ERR <message>" without position
  std::string held = {};
};

template <class T>
void expect_read(const Read& c) {
  auto o = wire::testing::read_three<T>(c.input);
  EXPECT_EQ(wire::testing::without_position(o.text), c.outcome) << c.input;
  EXPECT_EQ(o.bytes, o.text) << c.input;
  EXPECT_EQ(o.held, c.held.empty() ? c.outcome : c.held) << c.input;
  if (!o.text.starts_with("OK ")) return;
  auto again = wire::from_text<T>(o.text.substr(3));
  ASSERT_TRUE(again) << o.text;
  EXPECT_TRUE(*again == *wire::from_text<T>(c.input)) << "round trip of " << c.input;
}

// A complete record: text, bytes and held input give one record, written as `written`, and
// the written text reads back to an equal record.
template <class T>
void round_trips(std::string_view input, std::string_view written) {
  auto text = wire::from_text<T>(input);
  auto bytes = wire::from_bytes<T>(std::span(reinterpret_cast<const std::uint8_t*>(input.data()), input.size()));
  auto parsed = wire::parse_value(input);
  ASSERT_TRUE(text) << text.error().text();
  ASSERT_TRUE(bytes) << bytes.error().text();
  ASSERT_TRUE(parsed) << parsed.error().text();
  auto held = wire::from_held<T>(std::move(*parsed));
  ASSERT_TRUE(held) << held.error().text();
  EXPECT_TRUE(*bytes == *text);
  EXPECT_TRUE(*held == *text);
  EXPECT_EQ(wire::to_json(*text), written);
  auto back = wire::from_text<T>(written);
  ASSERT_TRUE(back) << back.error().text();
  EXPECT_TRUE(*back == *text);
}

// A canonical JSON form reads from every input as one value that is written back unchanged.
template <class T>
void expect_round_trip(std::string_view json) {
  round_trips<T>(json, json);
}

}  // namespace qm::model::testing
