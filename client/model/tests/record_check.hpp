#pragma once
// Table helpers for the record tests: one input read as T from JSON text, bytes and a held
// value, compared with the outcome each should give.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

#include "wire/json.hpp"
#include "wire/tests/wire_check.hpp"

namespace qm::model::testing {

inline constexpr const char* kId = "123e4567-e89b-12d3-a456-426614174000";
inline constexpr const char* kId2 = "00000000-0000-4000-8000-0000000000ff";

struct Expect {
  std::string input;
  std::string outcome;                // "OK <written>" or "ERR <message at line L column C>"
  std::optional<std::string> held{};  // when the held read differs from the outcome without position
};

template <class T>
void expect_all(const Expect& e) {
  auto o = wire::testing::read_three<T>(e.input);
  EXPECT_EQ(o.text, e.outcome) << e.input;
  EXPECT_EQ(o.bytes, o.text) << e.input;
  EXPECT_EQ(o.held, e.held.value_or(wire::testing::without_position(e.outcome))) << e.input;
}

template <class T>
void expect_table(std::initializer_list<Expect> cases) {
  for (const auto& c : cases) expect_all<T>(c);
}

// " at line 1 column C" where C counts up to the end of the first `marker` in `input`, or to
// the end of the input when no marker is given.
inline std::string at(std::string_view input, std::string_view marker = {}) {
  std::size_t end = marker.empty() ? input.size() : input.find(marker) + marker.size();
  return " at line 1 column " + std::to_string(end);
}

// A canonical JSON form (as the writer gives it) reads from every input as the same value,
// and that value is written back as the same text.
template <class T>
void expect_round_trip(const std::string& json) {
  auto text = wire::from_text<T>(json);
  ASSERT_TRUE(text) << text.error().text() << "\n" << json;
  auto bytes = wire::from_bytes<T>(std::span(reinterpret_cast<const std::uint8_t*>(json.data()), json.size()));
  auto held = wire::parse_value(json);
  ASSERT_TRUE(bytes && held) << json;
  auto from_held = wire::from_held<T>(std::move(*held));
  ASSERT_TRUE(from_held) << from_held.error().text();
  EXPECT_EQ(*bytes, *text);
  EXPECT_EQ(*from_held, *text);
  EXPECT_EQ(wire::to_json(*text), json);
  EXPECT_EQ(*wire::from_text<T>(wire::to_json(*text)), *text);
}

}  // namespace qm::model::testing
