#pragma once
// UTC instants to the nanosecond, read from RFC 3339 text and written ending in "Z".

#include <compare>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

namespace qm::wire {

struct Timestamp {
  std::int64_t seconds = 0;  // since 1970-01-01T00:00:00Z
  // 0..999'999'999; a leap second is held as second 59 with 1'000'000'000 added here.
  std::uint32_t nanos = 0;

  // RFC 3339 date-time with an offset, converted to UTC. The error is the date parser's
  // message ("input is out of range", "premature end of input", ...).
  static std::expected<Timestamp, std::string> parse(std::string_view text);
  static Timestamp from_civil(std::int64_t year, unsigned month, unsigned day, unsigned hour, unsigned minute,
                              unsigned second, std::uint32_t nanos = 0);
  // YYYY-MM-DDTHH:MM:SS, a fraction of 3, 6 or 9 digits when not whole, then "Z".
  std::string to_string() const;
  void append_to(std::string& out) const;

  auto operator<=>(const Timestamp&) const = default;
};

// A calendar date (year, month, day) as "YYYY-MM-DD".
struct Date {
  std::int32_t year = 1970;
  std::uint8_t month = 1;
  std::uint8_t day = 1;

  static std::expected<Date, std::string> parse(std::string_view text);
  std::string to_string() const;
  void append_to(std::string& out) const;

  auto operator<=>(const Date&) const = default;
};

}  // namespace qm::wire
