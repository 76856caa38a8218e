// Versions and their order, the update server's answer, and the date the interface shows.

#include <gtest/gtest.h>

#include "shell/update_release.hpp"
#include "wire/json.hpp"

namespace qm::desktop::shell {
namespace {

// A text that does not parse fails the test without ending it: the caller goes on with a default
// Version, so later comparisons in the same test may fail as well.
Version v(std::string_view text) {
  auto parsed = Version::parse(text);
  EXPECT_TRUE(parsed) << text << ": " << parsed.error();
  return parsed.value_or(Version{});
}

TEST(Version, ReadsSemanticVersionsAndRefusesTheRest) {
  // The text must come back unchanged, build metadata included, although that part does not count
  // when versions are ordered.
  for (std::string_view text :
       {"1.7.0", "0.0.0", "10.20.30", "1.8.0-beta.1", "1.8.0-rc.1+build.5", "1.8.0+20250131", "1.0.0-alpha-a.b-c"})
    EXPECT_EQ(v(text).text(), text);
  // Refused are missing or extra numbers, leading zeros (also in a numeric pre-release part,
  // "-01"), empty identifiers, surrounding spaces and a number too large for 64 bits. The "v"
  // prefix is refused here too, yet read_release below accepts "v1.8.0", so it has to be dropped
  // before the parse.
  for (std::string_view text : {"", "1.7", "1.7.0.1", "01.7.0", "1.07.0", "1.7.x", "1.7.0-", "1.7.0-01", "1.7.0+",
                                "1.7.0-a..b", "v1.7.0", " 1.7.0", "1.7.0 ", "99999999999999999999.0.0"})
    EXPECT_FALSE(Version::parse(text)) << text;
}

TEST(Version, OrdersByPrecedence) {
  // Each is lower than the next, as the semantic-version rules order them.
  const char* ascending[] = {"1.0.0-alpha",  "1.0.0-alpha.1", "1.0.0-alpha.beta", "1.0.0-beta",
                             "1.0.0-beta.2", "1.0.0-beta.11", "1.0.0-rc.1",       "1.0.0",
                             "1.0.1",        "1.2.0",         "1.10.0",           "2.0.0"};
  // Comparing neighbours in both directions catches an order that is right only one way round. The
  // list holds pairs that plain text order gets wrong: beta.2 before beta.11, and 1.2.0 before
  // 1.10.0.
  for (std::size_t i = 0; i + 1 < std::size(ascending); ++i) {
    EXPECT_EQ(v(ascending[i]).precedence(v(ascending[i + 1])), std::strong_ordering::less) << ascending[i];
    EXPECT_EQ(v(ascending[i + 1]).precedence(v(ascending[i])), std::strong_ordering::greater) << ascending[i];
  }
  // Build metadata takes no part in precedence, so a release that differs only after the "+" is
  // not newer.
  EXPECT_EQ(v("1.8.0+a").precedence(v("1.8.0+b")), std::strong_ordering::equal);
}

// The hour loses its leading zero, the fraction loses trailing zeros but keeps at least one digit,
// and the offset gains seconds: 09:05:00+09:00 becomes 9:05:00.0 +09:00:00, and .250 becomes .25.
// The time is not converted to another zone.
TEST(ReleaseDate, IsWrittenWithItsOwnOffset) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"2025-01-31T09:05:00+09:00", "2025-01-31 9:05:00.0 +09:00:00"},
      {"2025-01-31T00:00:07.250Z", "2025-01-31 0:00:07.25 +00:00:00"},
      {"2024-12-31T23:59:59.123456789-05:30", "2024-12-31 23:59:59.123456789 -05:30:00"},
      {"2025-06-01T12:30:00.000+00:00", "2025-06-01 12:30:00.0 +00:00:00"},
  };
  for (const auto& c : cases) {
    auto out = format_release_date(c.in);
    ASSERT_TRUE(out) << c.in << ": " << out.error();
    EXPECT_EQ(*out, c.out) << c.in;
  }
  // A date without a time is refused, and so is a month 13.
  EXPECT_FALSE(format_release_date("2025-01-31"));
  EXPECT_FALSE(format_release_date("2025-13-01T00:00:00Z"));
}

TEST(Release, ReadsTheOfferForThisPlatform) {
  const Version current = v("1.7.0");
  const std::string key = platform_key();
  EXPECT_TRUE(key.starts_with("linux-")) << key;
  // A case has one of three results: an offer, no update (both `offered` and `error` empty) or a
  // failure. Version 1.6.9 comes without any download and still counts as no update, so the
  // version is compared before the download is looked for.
  struct Case {
    std::string json;
    std::optional<UpdateInfo> offered;  // when the check finds an update
    std::string error;                  // when it fails
  } cases[] = {
      {R"({"version":"v1.8.0","notes":"  고침\n","pub_date":"2025-01-31T09:05:00+09:00","platforms":{")" + key +
           R"(":{"url":"https://h/f","signature":"s"}}})",
       UpdateInfo{"1.8.0", "", "  고침\n", "2025-01-31 9:05:00.0 +09:00:00"}},
      {R"({"name":"1.8.0","url":"https://h/f","signature":"s","notes":" \n\t"})", UpdateInfo{"1.8.0", "", {}, {}}},
      {R"({"version":"1.8.0-beta.1","url":"https://h/f","signature":"s","extra":[1,2]})",
       UpdateInfo{"1.8.0-beta.1", "", {}, {}}},
      // Not newer: no update, whatever else the answer holds.
      {R"({"version":"1.7.0","url":"https://h/f","signature":"s"})", std::nullopt},
      {R"({"version":"1.6.9"})", std::nullopt},
      {R"({"version":"1.7.0-rc.1","url":"u","signature":"s"})", std::nullopt},
      // Failures.
      {R"({"version":"1.8.0","platforms":{"windows-x86_64":{"url":"u","signature":"s"}}})",
       {},
       "no release for the platform " + key},
      {R"({"version":"1.8.0","url":"https://h/f"})", {}, "the release names no download"},
      {R"({"url":"https://h/f","signature":"s"})", {}, "the release names no version"},
      {R"({"version":"1.8"})", {}, "the release's version: \"1.8\" is not MAJOR.MINOR.PATCH"},
      {R"({"version":"1.8.0","pub_date":"yesterday","url":"u","signature":"s"})", {}, "the release's pub_date:"},
      {R"([1])", {}, "the release description does not read:"},
  };
  for (const auto& c : cases) {
    auto r = read_release(c.json, key, current);
    if (!c.error.empty()) {
      ASSERT_FALSE(r) << c.json;
      // Only the beginning is compared, because some messages go on with the parser's own detail.
      EXPECT_TRUE(r.error().starts_with(c.error)) << r.error();
      continue;
    }
    ASSERT_TRUE(r) << c.json << ": " << r.error();
    ASSERT_EQ(r->has_value(), c.offered.has_value()) << c.json;
    if (!c.offered) continue;
    // The first star opens the expected result, the second the optional release inside it.
    const Release& got = **r;
    // A Release does not carry the running version, so `current` stays empty here. Notes of
    // nothing but white space become null, while other notes keep their spaces and line ends.
    EXPECT_EQ((UpdateInfo{got.version.text(), "", got.notes, got.date}), *c.offered) << c.json;
    EXPECT_EQ(got.url, "https://h/f") << c.json;
    EXPECT_EQ(got.signature, "s") << c.json;
  }
}

TEST(Release, InfoAndProgressAreWrittenWithEveryKey) {
  EXPECT_EQ(wire::to_json(UpdateInfo{"1.8.0", "1.7.0", {}, {}}),
            R"({"version":"1.8.0","current":"1.7.0","notes":null,"date":null})");
  // An unknown total is written as null and its key is not left out, so a reader finds the same
  // keys in each event.
  EXPECT_EQ(wire::to_json(UpdateProgress{5, {}}), R"({"downloaded":5,"total":null})");
  EXPECT_EQ(wire::to_json(UpdateProgress{5, 10}), R"({"downloaded":5,"total":10})");
}

}  // namespace
}  // namespace qm::desktop::shell
