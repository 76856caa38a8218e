#pragma once
// The one error value of the JSON readers: a message, and where it was found when the input
// was JSON text or bytes.

#include <cstdint>
#include <string>
#include <string_view>

namespace qm::wire {

struct Error {
  std::string message;
  // 1-based line and column of the fault; 0 when the error carries no position (a read from
  // a held value).
  std::uint32_t line = 0;
  std::uint32_t column = 0;

  bool has_position() const { return line != 0; }
  // The text a caller receives: the message, then " at line L column C" when positioned.
  std::string text() const;

  bool operator==(const Error&) const = default;
};

// What a value turned out to be, as named in "invalid type" and "invalid value" messages.
std::string unexpected_null();
std::string unexpected_bool(bool v);
std::string unexpected_unsigned(std::uint64_t v);
std::string unexpected_signed(std::int64_t v);
std::string unexpected_float(double v);
std::string unexpected_string(std::string_view s);
inline std::string unexpected_sequence() { return "sequence"; }
inline std::string unexpected_map() { return "map"; }

std::string invalid_type(std::string_view unexpected, std::string_view expected);
std::string invalid_value(std::string_view unexpected, std::string_view expected);
std::string invalid_length(std::size_t n, std::string_view expected);
std::string missing_field(std::string_view key);
std::string duplicate_field(std::string_view key);
// "unknown variant `x`, expected `a`", "... `a` or `b`", "... one of `a`, `b`, `c`".
template <class Names>
std::string unknown_variant(std::string_view text, const Names& names);
std::string unknown_variant_list(std::string_view text, const std::string_view* names, std::size_t count);

template <class Names>
std::string unknown_variant(std::string_view text, const Names& names) {
  return unknown_variant_list(text, std::data(names), std::size(names));
}

// Float text for messages: the shortest digits that read back to the same number, written
// positionally, with ".0" when there are no fractional digits.
std::string float_text(double v);

}  // namespace qm::wire
