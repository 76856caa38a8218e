// UUID, timestamp and date texts.

#include <gtest/gtest.h>

#include "wire/timestamp.hpp"
#include "wire/uuid.hpp"

namespace qm::wire {
namespace {

// Parses identifier, timestamp and date texts and checks either the normal form that to_string
// writes or the exact refusal message. Several spellings are accepted on input, but each value has
// one written form, so accepted cases compare with that form and not with the input. Each parse
// result must be tested before its value or error is read, which is why the loops assert first.
TEST(UuidText, AcceptedForms) {
  const char* canonical = "123e4567-e89b-12d3-a456-426614174000";
  // Hyphenated, braced, URN-prefixed and bare 32-digit forms are accepted, with letters in either
  // case; all are written back in lower case with hyphens.
  for (const char* form : {"123e4567-e89b-12d3-a456-426614174000", "123E4567-E89B-12D3-A456-426614174000",
                           "{123e4567-e89b-12d3-a456-426614174000}", "urn:uuid:123e4567-e89b-12d3-a456-426614174000",
                           "URN:UUID:123E4567-E89B-12D3-A456-426614174000", "123e4567e89b12d3a456426614174000"}) {
    auto u = Uuid::parse(form);
    ASSERT_TRUE(u) << form << ": " << u.error();
    EXPECT_EQ(u->to_string(), canonical) << form;
  }
}

TEST(UuidText, RefusalsSayWhy) {
  // Character positions count from 1 over the whole input, prefix included: "urn:uuid:" takes 9,
  // so a bad 36th character is at 45. Group numbers count from 0. A bad character is reported
  // ahead of a wrong length, and a multi-byte one is quoted whole. The group count is checked
  // before group lengths, and the first wrong group is the one named. Braces require the
  // hyphenated form, so 32 bare digits inside them count as one group.
  const std::pair<const char*, const char*> cases[] = {
      {"", "invalid length: found 0"},
      {"123", "invalid length: found 3"},
      {"123e4567e89b12d3a456426614174000ab", "invalid length: found 34"},
      {"g23e4567-e89b-12d3-a456-426614174000", "invalid character: found `g` at 1"},
      {"{g23e4567-e89b-12d3-a456-426614174000}", "invalid character: found `g` at 2"},
      {"urn:uuid:123e4567-e89b-12d3-a456-42661417400z", "invalid character: found `z` at 45"},
      {"\xEC\x95\x88", "invalid character: found `\xEC\x95\x88` at 1"},
      {"123e4567-e89b-12d3-a456", "invalid group count: expected 5, found 4"},
      {"123e4567-e89b-12d3-a456-4266-14174000", "invalid group count: expected 5, found 6"},
      {"{123e4567e89b12d3a456426614174000}", "invalid group count: expected 5, found 1"},
      {"123e456-7e89b-12d3-a456-426614174000", "invalid group length in group 0: expected 8, found 7"},
      {"123e4567-e89b-12d3-a4567-42661417400", "invalid group length in group 3: expected 4, found 5"},
      {"123e4567-e89b-12d3-a456-42661417400", "invalid group length in group 4: expected 12, found 11"},
      {"123e4567-e89b-12d3-a456-4266141740001", "invalid group length in group 4: expected 12, found 13"},
  };
  for (auto [text, why] : cases) {
    auto u = Uuid::parse(text);
    ASSERT_FALSE(u) << text;
    EXPECT_EQ(u.error(), why) << text;
  }
}

TEST(TimestampText, ReadAndWrittenBack) {
  // Offsets are folded into UTC: 09:30 at -0130 becomes 11:00, and 00:30 at +01:00 moves back into
  // the previous month. Fractions are written with 3, 6 or 9 digits, so .5 becomes .500, and a
  // tenth digit is dropped. A leap second stays :60 instead of rolling over. Years beyond four
  // digits or below zero carry a sign. The 1969 case checks a fraction before the epoch, where the
  // count of seconds is negative.
  const std::pair<const char*, const char*> cases[] = {
      {"2024-05-01T09:30:00Z", "2024-05-01T09:30:00Z"},
      {"2024-05-01 18:30:00+09:00", "2024-05-01T09:30:00Z"},
      {"2025-03-01T18:30:00+09:00", "2025-03-01T09:30:00Z"},
      {"2024-05-01t09:30:00.5z", "2024-05-01T09:30:00.500Z"},
      {"2024-05-01T09:30:00.000000001Z", "2024-05-01T09:30:00.000000001Z"},
      {"2024-05-01T09:30:00.123456Z", "2024-05-01T09:30:00.123456Z"},
      {"2024-05-01T09:30:00.1234567891Z", "2024-05-01T09:30:00.123456789Z"},
      {"2024-05-01T09:30:00 UTC", "2024-05-01T09:30:00Z"},
      {"2024-05-01T09:30:00 utc ", "2024-05-01T09:30:00Z"},
      {"2024-05-01T09:30:00-0130", "2024-05-01T11:00:00Z"},
      {"2024-05-01T00:30:00+01:00", "2024-04-30T23:30:00Z"},
      {"2016-12-31T23:59:60Z", "2016-12-31T23:59:60Z"},
      {"1969-12-31T23:59:59.999Z", "1969-12-31T23:59:59.999Z"},
      {"0000-01-01T00:00:00Z", "0000-01-01T00:00:00Z"},
      {"+10000-01-01T00:00:00Z", "+10000-01-01T00:00:00Z"},
      {"-0001-12-31T00:00:00Z", "-0001-12-31T00:00:00Z"},
      {"2024-02-29T12:00:00Z", "2024-02-29T12:00:00Z"},
  };
  for (auto [text, written] : cases) {
    auto t = Timestamp::parse(text);
    ASSERT_TRUE(t) << text << ": " << t.error();
    EXPECT_EQ(t->to_string(), written) << text;
  }
}

TEST(TimestampText, RefusalsUseTheDateParserMessages) {
  // An offset is mandatory, so a complete date and time without one is a premature end, not a
  // local time. Range errors cover values of the right shape: hour 24, offset minute 60, and 29
  // February in 2023, which is not a leap year.
  const std::pair<const char*, const char*> cases[] = {
      {"", "premature end of input"},
      {"2024-05-01", "premature end of input"},
      {"2024-05-01T09:30:00", "premature end of input"},
      {"2024-05-01T09:30:00+0", "premature end of input"},
      {"2024-05-01X09:30:00Z", "input contains invalid characters"},
      {"2024-05-01T09:30:00+ab:00", "input contains invalid characters"},
      {"2024/05/01T09:30:00Z", "input contains invalid characters"},
      {"2024-05-01T09:30:00+24:00", "input is out of range"},
      {"2024-05-01T09:30:00+09:60", "input is out of range"},
      {"2024-13-01T00:00:00Z", "input is out of range"},
      {"2023-02-29T00:00:00Z", "input is out of range"},
      {"2024-05-01T24:00:00Z", "input is out of range"},
      {"2024-05-01T09:30:00Zjunk", "trailing input"},
  };
  for (auto [text, why] : cases) {
    auto t = Timestamp::parse(text);
    ASSERT_FALSE(t) << text;
    EXPECT_EQ(t.error(), why) << text;
  }
}

TEST(DateText, ReadAndRefused) {
  // This same text is a premature end for Timestamp but complete for Date, which in turn refuses
  // even a lone "T" after the day.
  auto d = Date::parse("2024-05-01");
  ASSERT_TRUE(d);
  EXPECT_EQ(d->to_string(), "2024-05-01");
  EXPECT_EQ(Date::parse("2024-05-01T").error(), "trailing input");
  EXPECT_EQ(Date::parse("2024-02-30").error(), "input is out of range");
  EXPECT_EQ(Date::parse("2024-05").error(), "premature end of input");
}

}  // namespace
}  // namespace qm::wire
