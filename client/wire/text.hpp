#pragma once
// Small text helpers shared by the core: ASCII case, UTF-8 encoding and checking, hex digits.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qm::wire {

// ASCII letters compared without regard to case; every other byte must match exactly.
bool iequals(std::string_view a, std::string_view b);

// ASCII capitals made small; other bytes (UTF-8 included) unchanged.
constexpr char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c; }
std::string ascii_lower(std::string_view s);

// Appends the UTF-8 form of a code point (at most U+10FFFF).
void append_utf8(std::string& out, char32_t cp);

// True when s is well-formed UTF-8 (no surrogates, no overlong forms, at most U+10FFFF).
bool valid_utf8(std::string_view s);

// The value of a hexadecimal digit of either case, or -1.
constexpr int hex_value(unsigned char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

enum class HexCase { Lower, Upper };

// Appends two hexadecimal digits per byte, the high half first.
void append_hex(std::string& out, std::span<const std::uint8_t> bytes, HexCase letters = HexCase::Lower);
inline void append_hex(std::string& out, std::uint8_t byte, HexCase letters = HexCase::Lower) {
  append_hex(out, std::span(&byte, 1), letters);
}
std::string to_hex(std::span<const std::uint8_t> bytes, HexCase letters = HexCase::Lower);
// The bytes of an even number of hexadecimal digits of either case; none for anything else.
std::optional<std::vector<std::uint8_t>> from_hex(std::string_view text);

}  // namespace qm::wire
