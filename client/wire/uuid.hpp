#pragma once
// 128-bit identifiers and their text forms.

#include <array>
#include <compare>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

namespace qm::wire {

struct Uuid {
  std::array<std::uint8_t, 16> bytes{};

  // Reads 32 hex digits, the hyphenated 8-4-4-4-12 form, that form in braces, or after
  // "urn:uuid:" (any letter case). The error is the detail after "UUID parsing failed: ".
  static std::expected<Uuid, std::string> parse(std::string_view text);
  // Only the 36-character hyphenated form, in either letter case; false for anything else.
  static bool parse_hyphenated(std::string_view text, Uuid& out);
  // 36 characters, lower-case, hyphenated.
  std::string to_string() const;
  void append_to(std::string& out) const;

  bool is_nil() const;
  auto operator<=>(const Uuid&) const = default;
};

}  // namespace qm::wire
