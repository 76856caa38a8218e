/*
 * Reads UUID text into 16 bytes and writes it back in lower case with hyphens. Uuid::parse first
 * tries decode_hyphenated on the plain 36-character form; other text goes through body_of, a shape
 * check and the digit-by-digit decode, which also take bare digits, braces and the urn:uuid:
 * prefix. Text that fails both is scanned again by explain, which builds the message. With SSE2
 * the first path handles sixteen digits at a time, otherwise it uses a lookup table; both accept
 * the same texts.
 */
#include "wire/uuid.hpp"

#include <array>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "wire/text.hpp"

namespace qm::wire {

namespace {

#if !defined(__SSE2__)
// Each byte's digit value, or kNotHex: a bit no digit has, so that one test of the OR of all
// the values finds any bad digit.
constexpr unsigned kNotHex = 0x10;
constexpr auto kHexTable = [] {
  std::array<std::uint8_t, 256> t{};
  for (std::size_t c = 0; c < t.size(); ++c) {
    int v = hex_value(static_cast<unsigned char>(c));
    t[c] = static_cast<std::uint8_t>(v < 0 ? kNotHex : static_cast<unsigned>(v));
  }
  return t;
}();
#endif

// The form the server writes, 8-4-4-4-12 with hyphens, decoded without a detour; any other
// text goes the general way.
bool decode_hyphenated(std::string_view s, Uuid& out) {
  // s must hold 36 characters, which parse_hyphenated checks; the reads below reach index 35
  // without a test.
  if (s[8] != '-' || s[13] != '-' || s[18] != '-' || s[23] != '-') return false;
#if defined(__SSE2__)
  // The 32 digits side by side in two registers, then sixteen at a time: each byte's value
  // as a digit or a letter of either case, a flag where it is neither, and each pair packed
  // into one byte.
  auto word = [&s](std::size_t at, std::size_t len) {
    // len is at most 8; a shorter piece leaves the upper bytes zero, so two four-digit groups can
    // be joined by a shift of 32 bits.
    std::uint64_t w = 0;
    std::memcpy(&w, s.data() + at, len);
    return w;
  };
  __m128i first =
      _mm_set_epi64x(static_cast<long long>(word(9, 4) | word(14, 4) << 32), static_cast<long long>(word(0, 8)));
  __m128i second =
      _mm_set_epi64x(static_cast<long long>(word(28, 8)), static_cast<long long>(word(19, 4) | word(24, 4) << 32));
  auto values = [](__m128i v, int& bad) {
    const __m128i minus_one = _mm_set1_epi8(-1);
    // Subtraction wraps within a byte and the comparisons are signed, so only '0' to '9' end in
    // 0..9. Setting bit 0x20 below folds capitals onto small letters before the same kind of test
    // for 0..5.
    __m128i d = _mm_sub_epi8(v, _mm_set1_epi8('0'));
    __m128i is_digit = _mm_and_si128(_mm_cmpgt_epi8(d, minus_one), _mm_cmplt_epi8(d, _mm_set1_epi8(10)));
    __m128i l = _mm_sub_epi8(_mm_or_si128(v, _mm_set1_epi8(0x20)), _mm_set1_epi8('a'));
    __m128i is_letter = _mm_and_si128(_mm_cmpgt_epi8(l, minus_one), _mm_cmplt_epi8(l, _mm_set1_epi8(6)));
    // movemask gives one bit per valid character; the XOR flips them, so a bad one in either call
    // leaves bad nonzero.
    bad |= _mm_movemask_epi8(_mm_or_si128(is_digit, is_letter)) ^ 0xFFFF;
    __m128i value =
        _mm_or_si128(_mm_and_si128(d, is_digit), _mm_and_si128(_mm_add_epi8(l, _mm_set1_epi8(10)), is_letter));
    // Little-endian pairs: the high digit is the low byte of each 16-bit lane.
    return _mm_or_si128(_mm_and_si128(_mm_slli_epi16(value, 4), _mm_set1_epi16(0x00F0)), _mm_srli_epi16(value, 8));
  };
  int bad = 0;
  __m128i lo = values(first, bad);
  __m128i hi = values(second, bad);
  if (bad) return false;
  // Each 16-bit lane holds one finished byte: "4f" starts as the lane 0x0F04 and becomes 0x40 |
  // 0x0F = 0x4F. No lane exceeds 255, so the saturating pack changes nothing.
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out.bytes.data()), _mm_packus_epi16(lo, hi));
  return true;
#else
  static constexpr std::uint8_t kDigits[16] = {0, 2, 4, 6, 9, 11, 14, 16, 19, 21, 24, 26, 28, 30, 32, 34};
  unsigned seen = 0;
  for (int i = 0; i < 16; ++i) {
    unsigned hi = kHexTable[static_cast<unsigned char>(s[kDigits[i]])];
    unsigned lo = kHexTable[static_cast<unsigned char>(s[kDigits[i] + 1])];
    seen |= hi | lo;
    out.bytes[i] = static_cast<std::uint8_t>((hi << 4) | (lo & 0xF));
  }
  // out has been filled by now even when this is false, so its bytes count only after a true
  // result.
  return (seen & kNotHex) == 0;
#endif
}

constexpr std::string_view kUrn = "urn:uuid:";
constexpr std::size_t kGroupStart[5] = {0, 9, 14, 19, 24};
constexpr std::size_t kGroupLen[5] = {8, 4, 4, 4, 12};

// Takes the prefix or braces off; `offset` is how many characters went before the body.
std::string_view body_of(std::string_view text, std::size_t& offset, bool& plain) {
  offset = 0;
  plain = false;
  if (text.size() >= 2 && text.front() == '{' && text.back() == '}') {
    offset = 1;
    return text.substr(1, text.size() - 2);
  }
  if (text.size() >= kUrn.size() && iequals(text.substr(0, kUrn.size()), kUrn)) {
    offset = kUrn.size();
    return text.substr(kUrn.size());
  }
  plain = true;
  return text;
}

bool decode(std::string_view hex_with_hyphens, Uuid& out) {
  std::size_t n = 0;
  for (char c : hex_with_hyphens) {
    if (c == '-') continue;
    int v = hex_value(static_cast<unsigned char>(c));
    if (v < 0 || n >= 32) return false;
    // The high half assigns, clearing what an earlier failed attempt left in out; the low half is
    // then merged in.
    if (n % 2 == 0)
      out.bytes[n / 2] = static_cast<std::uint8_t>(v << 4);
    else
      out.bytes[n / 2] |= static_cast<std::uint8_t>(v);
    ++n;
  }
  return n == 32;
}

bool hyphenated_ok(std::string_view s) {
  if (s.size() != 36) return false;
  for (std::size_t i = 0; i < 36; ++i) {
    bool hyphen_place = i == 8 || i == 13 || i == 18 || i == 23;
    // Refuses a missing hyphen as well as an extra one; decode alone would skip hyphens anywhere.
    if (hyphen_place != (s[i] == '-')) return false;
    if (!hyphen_place && hex_value(static_cast<unsigned char>(s[i])) < 0) return false;
  }
  return true;
}

// The reason a text that is no UUID was refused.
std::string explain(std::string_view text) {
  std::size_t offset;
  bool plain;
  std::string_view body = body_of(text, offset, plain);
  std::size_t hyphens = 0;
  std::size_t bounds[4] = {0, 0, 0, 0};
  for (std::size_t i = 0; i < body.size();) {
    unsigned char c = static_cast<unsigned char>(body[i]);
    if (c >= 0x80) {
      std::size_t len = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
      return "invalid character: found `" + std::string(body.substr(i, len)) + "` at " + std::to_string(i + offset + 1);
    }
    if (c == '-') {
      if (hyphens < 4) bounds[hyphens] = i;
      ++hyphens;
    } else if (hex_value(c) < 0) {
      return "invalid character: found `" + std::string(1, static_cast<char>(c)) + "` at " +
             std::to_string(i + offset + 1);
    }
    ++i;
  }
  if (hyphens == 0 && plain) return "invalid length: found " + std::to_string(text.size());
  if (hyphens != 4) return "invalid group count: expected 5, found " + std::to_string(hyphens + 1);
  for (std::size_t g = 0; g < 4; ++g) {
    // The first group that ends at the wrong place is reported, so those before it are right and
    // its length follows from its known start: a first hyphen at 7 gives group 0, expected 8,
    // found 7.
    if (bounds[g] != kGroupStart[g + 1] - 1)
      return "invalid group length in group " + std::to_string(g) + ": expected " + std::to_string(kGroupLen[g]) +
             ", found " + std::to_string(bounds[g] - kGroupStart[g]);
  }
  // With all four hyphens in place only the last group can be wrong, since a 36-character body
  // would have been accepted.
  return "invalid group length in group 4: expected 12, found " + std::to_string(body.size() - kGroupStart[4]);
}

}  // namespace

std::expected<Uuid, std::string> Uuid::parse(std::string_view text) {
  Uuid out;
  if (parse_hyphenated(text, out)) return out;
  bool ok = false;
  if (text.size() == 32) {
    ok = text.find('-') == std::string_view::npos && decode(text, out);
  } else {
    std::size_t offset;
    bool plain;
    std::string_view body = body_of(text, offset, plain);
    // The body must be exactly 36 characters: 36 alone, 38 with braces, 45 with the nine-character
    // prefix. Bare digits in braces or after the prefix are thus refused.
    bool shape = (text.size() == 36 && plain) || (text.size() == 38 && offset == 1) ||
                 (text.size() == 45 && offset == kUrn.size());
    ok = shape && hyphenated_ok(body) && decode(body, out);
  }
  if (ok) return out;
  return std::unexpected(explain(text));
}

bool Uuid::parse_hyphenated(std::string_view text, Uuid& out) {
  return text.size() == 36 && decode_hyphenated(text, out);
}

void Uuid::append_to(std::string& out) const {
  for (std::size_t i = 0; i < 16; ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) out += '-';
    append_hex(out, bytes[i]);
  }
}

std::string Uuid::to_string() const {
  std::string s;
  s.reserve(36);
  append_to(s);
  return s;
}

bool Uuid::is_nil() const {
  for (auto b : bytes)
    if (b) return false;
  return true;
}

}  // namespace qm::wire
