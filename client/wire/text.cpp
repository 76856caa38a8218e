/*
 * Compares and lowers ASCII text, encodes and checks UTF-8, and turns bytes into hex digits and
 * back. The functions share no state, and the append forms add to the caller's string without
 * clearing it. Case is handled byte by byte, so multi-byte characters pass through whole.
 */
#include "wire/text.hpp"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace qm::wire {

bool iequals(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::ranges::equal(a, b, [](char x, char y) { return ascii_lower(x) == ascii_lower(y); });
}

std::string ascii_lower(std::string_view s) {
  std::string out(s);
  // The lambda picks the one-character overload; the bare name is overloaded and could not be
  // deduced here.
  std::ranges::transform(out, out.begin(), [](char c) { return ascii_lower(c); });
  return out;
}

// U+20AC takes the three-byte branch: 0x20AC >> 12 is 2, giving E2, and the next two groups of six
// bits give 82 and AC. Surrogates are not refused here.
void append_utf8(std::string& out, char32_t cp) {
  auto byte = [&out](char32_t b) { out += static_cast<char>(b); };
  if (cp < 0x80) {
    byte(cp);
  } else if (cp < 0x800) {
    byte(0xC0 | (cp >> 6));
    byte(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    byte(0xE0 | (cp >> 12));
    byte(0x80 | ((cp >> 6) & 0x3F));
    byte(0x80 | (cp & 0x3F));
  } else {
    byte(0xF0 | (cp >> 18));
    byte(0x80 | ((cp >> 12) & 0x3F));
    byte(0x80 | ((cp >> 6) & 0x3F));
    byte(0x80 | (cp & 0x3F));
  }
}

bool valid_utf8(std::string_view s) {
  const auto* p = reinterpret_cast<const std::uint8_t*>(s.data());
  const auto* end = p + s.size();
  while (p < end) {
    // Eight bytes with no high bit set are all ASCII and are skipped together; memcpy makes the
    // read legal at any alignment.
    if (end - p >= 8) {
      std::uint64_t w;
      std::memcpy(&w, p, 8);
      if ((w & 0x8080808080808080ULL) == 0) {
        p += 8;
        continue;
      }
    }
    std::uint8_t c = *p;
    if (c < 0x80) {
      ++p;
      continue;
    }
    // Three-byte characters outside the ranges that need a closer look (overlong forms after
    // E0, surrogates after ED A0): Hangul and most other scripts.
    if (c >= 0xE1 && end - p >= 3 && (p[1] & 0xC0) == 0x80 && (p[2] & 0xC0) == 0x80 &&
        (c <= 0xEC || c == 0xEE || c == 0xEF || (c == 0xED && p[1] < 0xA0))) {
      p += 3;
      continue;
    }
    std::size_t n;
    std::uint32_t cp;
    // n counts the continuation bytes. C0 and C1 could only start overlong forms, and F5 upward
    // would pass U+10FFFF, so they fall to the refusal.
    if (c >= 0xC2 && c <= 0xDF) {
      n = 1;
      cp = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
      n = 2;
      cp = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      n = 3;
      cp = c & 0x07;
    } else {
      return false;
    }
    if (static_cast<std::size_t>(end - p) <= n) return false;
    for (std::size_t i = 1; i <= n; ++i) {
      if ((p[i] & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (p[i] & 0x3F);
    }
    // E0 80 80 decodes to 0 and is refused as overlong; ED A0 80 decodes to D800, a surrogate.
    if ((n == 2 && cp < 0x800) || (n == 3 && (cp < 0x10000 || cp > 0x10FFFF)) || (cp >= 0xD800 && cp <= 0xDFFF))
      return false;
    p += n + 1;
  }
  return true;
}

void append_hex(std::string& out, std::span<const std::uint8_t> bytes, HexCase letters) {
  const char* digits = letters == HexCase::Upper ? "0123456789ABCDEF" : "0123456789abcdef";
  for (std::uint8_t b : bytes) {
    out += digits[b >> 4];
    out += digits[b & 0xF];
  }
}

std::string to_hex(std::span<const std::uint8_t> bytes, HexCase letters) {
  std::string out;
  out.reserve(2 * bytes.size());
  append_hex(out, bytes, letters);
  return out;
}

std::optional<std::vector<std::uint8_t>> from_hex(std::string_view text) {
  // An empty text passes and gives an empty vector, which is distinct from nullopt.
  if (text.size() % 2 != 0) return std::nullopt;
  std::vector<std::uint8_t> out;
  out.reserve(text.size() / 2);
  for (std::size_t i = 0; i < text.size(); i += 2) {
    int hi = hex_value(static_cast<unsigned char>(text[i]));
    int lo = hex_value(static_cast<unsigned char>(text[i + 1]));
    if (hi < 0 || lo < 0) return std::nullopt;
    out.push_back(static_cast<std::uint8_t>(hi << 4 | lo));
  }
  return out;
}

}  // namespace qm::wire
