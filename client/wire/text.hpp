#pragma once
// Small text helpers shared by the core: ASCII case, UTF-8 encoding and checking, hex digits.

#include <string>
#include <string_view>

namespace qm::wire {

// ASCII letters compared without regard to case; every other byte must match exactly.
bool iequals(std::string_view a, std::string_view b);

// A copy with ASCII capitals made small; other bytes (UTF-8 included) unchanged.
std::string ascii_lower(std::string_view s);

// Appends the UTF-8 form of a code point (at most U+10FFFF).
void append_utf8(std::string& out, char32_t cp);

// True when s is well-formed UTF-8 (no surrogates, no overlong forms, at most U+10FFFF).
bool valid_utf8(std::string_view s);

// The value of a hexadecimal digit of either case, or -1.
int hex_value(unsigned char c);

}  // namespace qm::wire
