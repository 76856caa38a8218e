#pragma once
// Test helper: reads one JSON input as T from text, bytes and a held value, and reports each
// outcome as "OK <json written back>" or "ERR <message as a caller receives it>".

#include <span>
#include <string>
#include <string_view>

#include "wire/json.hpp"

namespace qm::wire::testing {

struct Outcome {
  std::string text, bytes, held;
};

template <class T>
std::string describe(const std::expected<T, Error>& r) {
  return r ? "OK " + to_json(*r) : "ERR " + r.error().text();
}

template <class T>
Outcome read_three(std::string_view json) {
  Outcome o;
  o.text = describe(from_text<T>(json));
  o.bytes = describe(from_bytes<T>(std::span(reinterpret_cast<const std::uint8_t*>(json.data()), json.size())));
  auto held = parse_value(json);
  o.held = held ? describe(from_held<T>(std::move(*held))) : "ERR " + held.error().text();
  return o;
}

// The message without its position, as a held-value read reports it.
inline std::string without_position(const std::string& outcome) {
  auto at = outcome.rfind(" at line ");
  return at == std::string::npos ? outcome : outcome.substr(0, at);
}

}  // namespace qm::wire::testing
