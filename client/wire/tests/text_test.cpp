// The shared text helpers: ASCII-only case folding, UTF-8 forms at each length boundary.

#include <gtest/gtest.h>

#include "wire/text.hpp"

namespace qm::wire {
namespace {

// Checks the text helpers against exact bytes: case folding, UTF-8 encoding and validation, and
// hex in both directions. The append functions add to the string they are given, and the encoder's
// output is passed to the validator so the two must agree.
TEST(Text, CaseFoldingTouchesAsciiLettersOnly) {
  EXPECT_TRUE(iequals("Content-Type", "content-TYPE"));
  EXPECT_FALSE(iequals("Content-Type", "Content-Typ"));
  EXPECT_FALSE(iequals("@", "`"));  // 0x40 and 0x60 differ by the case bit but are not letters
  EXPECT_FALSE(iequals("[", "{"));
  EXPECT_FALSE(iequals("\xC3\x84", "\xC3\xA4"));  // Ä and ä: not ASCII
  // The expected literal is split because a hex escape takes every hex digit that follows; joined,
  // the "c" of "cher" would become part of \x9C.
  EXPECT_EQ(ascii_lower("BÜCHER.Example"),
            "b\xC3\x9C"
            "cher.example");
}

TEST(Text, Utf8AtEachLengthBoundary) {
  // Each pair of code points is the last of one length and the first of the next, such as 0x7F in
  // one byte and 0x80 in two; 0x10FFFF is the highest allowed.
  struct Case {
    char32_t cp;
    std::string_view bytes;
  } cases[] = {{0x7F, "\x7F"},
               {0x80, "\xC2\x80"},
               {0x7FF, "\xDF\xBF"},
               {0x800, "\xE0\xA0\x80"},
               {0xFFFF, "\xEF\xBF\xBF"},
               {0x10000, "\xF0\x90\x80\x80"},
               {0x10FFFF, "\xF4\x8F\xBF\xBF"}};
  for (const auto& c : cases) {
    std::string out;
    append_utf8(out, c.cp);
    EXPECT_EQ(out, c.bytes) << static_cast<unsigned>(c.cp);
    EXPECT_TRUE(valid_utf8(out));
  }
  // In order: an overlong zero, a surrogate, a value above 0x10FFFF, a lone continuation byte and
  // a cut-off sequence.
  for (std::string_view bad : {"\xC0\x80", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\x80", "\xE0\xA0"})
    EXPECT_FALSE(valid_utf8(bad)) << bad.size();
}

TEST(Text, HexDigits) {
  EXPECT_EQ(hex_value('0'), 0);
  EXPECT_EQ(hex_value('9'), 9);
  EXPECT_EQ(hex_value('a'), 10);
  EXPECT_EQ(hex_value('F'), 15);
  // Mostly the direct neighbours of the valid ranges, where an off-by-one comparison would show.
  for (unsigned char c : {'g', 'G', '/', ':', '@', '`', '\0'}) EXPECT_EQ(hex_value(c), -1) << int(c);
}

TEST(Text, HexRoundTripsAndRefusesJunk) {
  const std::vector<std::uint8_t> sample = {0x00, 0xff, 0x10, 0xab, 0x01};
  EXPECT_EQ(to_hex(sample), "00ff10ab01");
  EXPECT_EQ(to_hex(sample, HexCase::Upper), "00FF10AB01");
  EXPECT_EQ(from_hex(to_hex(sample)), sample);
  EXPECT_EQ(from_hex("AB01"), (std::vector<std::uint8_t>{0xab, 0x01}));
  EXPECT_EQ(from_hex(""), std::vector<std::uint8_t>{});
  // "a" fails for its odd length; the others have even length and fail on a character.
  for (std::string_view junk : {"a", "zz", "0g", "a b ", "g0"}) EXPECT_FALSE(from_hex(junk)) << junk;
  std::string out = "%";
  append_hex(out, std::uint8_t{0x2f}, HexCase::Upper);
  EXPECT_EQ(out, "%2F");
}

}  // namespace
}  // namespace qm::wire
