/*
 * Parses dates and date-times into calendar fields, converts those to and from a count of seconds
 * since 1970, and writes them back as text. The parsing helpers take a string_view by reference
 * and consume what they read from its front, so they must run in the order of the text; they
 * return null on success or one of the fixed messages. Numbers land in a Fields value, whose day
 * is checked against its month only after the whole text has been read. Timestamp goes through day
 * counts to apply the offset, while Date keeps its year, month and day as parsed.
 */
#include "wire/timestamp.hpp"

#include <cstdio>

namespace qm::wire {

namespace {

constexpr const char* kOutOfRange = "input is out of range";
constexpr const char* kImpossible = "no possible date and time matching input";
constexpr const char* kInvalid = "input contains invalid characters";
constexpr const char* kTooShort = "premature end of input";
constexpr const char* kTooLong = "trailing input";

constexpr std::int64_t kMaxYear = 262142;
constexpr std::int64_t kMinYear = -262143;

// Days since 1970-01-01 of a proleptic Gregorian date.
std::int64_t days_from_civil(std::int64_t y, unsigned m, unsigned d) {
  // Counting years from March puts the leap day at the end of the year, so January and February
  // belong to the year before. For 1970-01-01, y becomes 1969, era 4, yoe 369, doy 306 and doe
  // 135080; 4 * 146097 + 135080 - 719468 is 0.
  y -= m <= 2;
  // Division rounds toward zero, so negative years are shifted by 399 first to round down and keep
  // yoe in 0..399.
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const std::int64_t yoe = y - era * 400;
  const std::int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

void civil_from_days(std::int64_t z, std::int64_t& y, unsigned& m, unsigned& d) {
  // The reverse of days_from_civil: day 0 becomes 719468, then era 4, doe 135080, yoe 369, doy 306
  // and mp 10, which is 1 January; the last line gives back the year that starting in March took
  // off.
  z += 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const std::int64_t doe = z - era * 146097;
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const std::int64_t mp = (5 * doy + 2) / 153;
  d = static_cast<unsigned>(doy - (153 * mp + 2) / 5 + 1);
  m = static_cast<unsigned>(mp < 10 ? mp + 3 : mp - 9);
  y = yoe + era * 400 + (m <= 2);
}

bool leap(std::int64_t y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// m must be 1..12, which parse_date has made sure of before check_date calls this.
unsigned days_in_month(std::int64_t y, unsigned m) {
  static constexpr unsigned k[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && leap(y) ? 29 : k[m - 1];
}

// Length of the Unicode white-space character at the start of s, or 0.
std::size_t space_len(std::string_view s) {
  if (s.empty()) return 0;
  unsigned char c = static_cast<unsigned char>(s[0]);
  if (c == ' ' || (c >= 0x09 && c <= 0x0D)) return 1;
  if (c < 0x80) return 0;  // every wider space starts with a lead byte
  auto starts = [&](std::string_view p) { return s.substr(0, p.size()) == p; };
  static constexpr std::string_view wide[] = {
      "\xC2\x85",     "\xC2\xA0",     "\xE1\x9A\x80", "\xE2\x80\x80", "\xE2\x80\x81", "\xE2\x80\x82", "\xE2\x80\x83",
      "\xE2\x80\x84", "\xE2\x80\x85", "\xE2\x80\x86", "\xE2\x80\x87", "\xE2\x80\x88", "\xE2\x80\x89", "\xE2\x80\x8A",
      "\xE2\x80\xA8", "\xE2\x80\xA9", "\xE2\x80\xAF", "\xE2\x81\x9F", "\xE3\x80\x80"};
  for (auto w : wide)
    if (starts(w)) return w.size();
  return 0;
}

void trim_start(std::string_view& s) {
  while (std::size_t n = space_len(s)) s.remove_prefix(n);
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Reads between min and max digits; the parser's messages on failure.
const char* number(std::string_view& s, std::size_t min, std::size_t max, std::int64_t& v) {
  if (s.size() < min) return kTooShort;
  v = 0;
  std::size_t i = 0;
  for (; i < s.size() && i < max; ++i) {
    if (!is_digit(s[i])) {
      if (i < min) return kInvalid;
      break;
    }
    // Checked before the multiplication, so v * 10 plus a digit cannot overflow, and negating the
    // result in numeric cannot either.
    if (v > (INT64_MAX - 9) / 10) return kOutOfRange;
    v = v * 10 + (s[i] - '0');
  }
  s.remove_prefix(i);
  return nullptr;
}

// A sign lifts the width limit: "+12024" is read whole, while "12024" with width 4 stops at 1202
// and leaves the 4 for the next literal to refuse.
const char* numeric(std::string_view& s, std::size_t width, bool signed_allowed, std::int64_t& v) {
  trim_start(s);
  if (signed_allowed && !s.empty() && (s[0] == '-' || s[0] == '+')) {
    bool neg = s[0] == '-';
    s.remove_prefix(1);
    if (auto e = number(s, 1, SIZE_MAX, v)) return e;
    if (neg) v = -v;
    return nullptr;
  }
  return number(s, 1, width, v);
}

const char* literal(std::string_view& s, char c) {
  if (s.empty()) return kTooShort;
  if (s[0] != c) return kInvalid;
  s.remove_prefix(1);
  return nullptr;
}

struct Fields {
  std::int64_t year = 0, month = 0, day = 0;
  std::int64_t hour = 0, minute = 0, second = 0, nanos = 0;
};

// The date items, each number after optional white space: YYYY-MM-DD.
const char* parse_date(std::string_view& s, Fields& f) {
  if (auto e = numeric(s, 4, true, f.year)) return e;
  if (f.year < INT32_MIN || f.year > INT32_MAX) return kOutOfRange;
  trim_start(s);
  if (auto e = literal(s, '-')) return e;
  if (auto e = numeric(s, 2, false, f.month)) return e;
  if (f.month < 1 || f.month > 12) return kOutOfRange;
  trim_start(s);
  if (auto e = literal(s, '-')) return e;
  if (auto e = numeric(s, 2, false, f.day)) return e;
  if (f.day < 1 || f.day > 31) return kOutOfRange;
  return nullptr;
}

const char* check_date(const Fields& f) {
  if (f.year < kMinYear || f.year > kMaxYear) return kOutOfRange;
  if (static_cast<unsigned>(f.day) > days_in_month(f.year, static_cast<unsigned>(f.month))) return kOutOfRange;
  return nullptr;
}

const char* parse_time(std::string_view& s, Fields& f) {
  if (auto e = numeric(s, 2, false, f.hour)) return e;
  if (f.hour > 23) return kOutOfRange;
  trim_start(s);
  if (auto e = literal(s, ':')) return e;
  if (auto e = numeric(s, 2, false, f.minute)) return e;
  if (f.minute > 59) return kOutOfRange;
  trim_start(s);
  if (auto e = literal(s, ':')) return e;
  if (auto e = numeric(s, 2, false, f.second)) return e;
  // 60 is let through for a leap second, at any hour and minute; Timestamp::parse then folds it
  // into second 59.
  if (f.second > 60) return kOutOfRange;
  if (!s.empty() && s[0] == '.') {
    s.remove_prefix(1);
    std::size_t before = s.size();
    std::int64_t v;
    if (auto e = number(s, 1, 9, v)) return e;
    static constexpr std::int64_t scale[] = {0, 100000000, 10000000, 1000000, 100000, 10000, 1000, 100, 10, 1};
    // before - s.size() is the number of digits read, 1 to 9: ".25" gives 25 * scale[2] =
    // 250000000.
    f.nanos = v * scale[before - s.size()];
    while (!s.empty() && is_digit(s[0])) s.remove_prefix(1);  // digits past the ninth are dropped
  }
  trim_start(s);
  return nullptr;
}

// "Z", "z", or a signed HH[:]MM offset (colons and white space may separate them).
const char* parse_offset(std::string_view& s, std::int64_t& offset) {
  if (s.size() >= 3) {
    auto up = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; };
    if (up(s[0]) == 'U' && up(s[1]) == 'T' && up(s[2]) == 'C') {
      s.remove_prefix(3);
      offset = 0;
      return nullptr;
    }
  }
  if (!s.empty() && (s[0] == 'Z' || s[0] == 'z')) {
    s.remove_prefix(1);
    offset = 0;
    return nullptr;
  }
  bool negative;
  if (s.empty()) return kTooShort;
  if (s[0] == '+' || s[0] == '-') {
    negative = s[0] == '-';
    s.remove_prefix(1);
  } else if (s.substr(0, 3) == "\xE2\x88\x92") {  // U+2212 MINUS SIGN
    negative = true;
    s.remove_prefix(3);
  } else {
    return kInvalid;
  }
  // Minutes are required: "+05:30" and "+0530" both give 19800, while "+05" ends too early. Hours
  // up to 99 pass here and are bounded by the caller.
  if (s.size() < 2) return kTooShort;
  if (!is_digit(s[0]) || !is_digit(s[1])) return kInvalid;
  std::int64_t hours = (s[0] - '0') * 10 + (s[1] - '0');
  s.remove_prefix(2);
  while (!s.empty()) {
    if (s[0] == ':') {
      s.remove_prefix(1);
    } else if (std::size_t n = space_len(s)) {
      s.remove_prefix(n);
    } else {
      break;
    }
  }
  if (s.size() < 2) return kTooShort;
  std::int64_t minutes;
  if (s[0] >= '0' && s[0] <= '5' && is_digit(s[1])) {
    minutes = (s[0] - '0') * 10 + (s[1] - '0');
  } else if (s[0] >= '6' && s[0] <= '9' && is_digit(s[1])) {
    return kOutOfRange;
  } else {
    return kInvalid;
  }
  s.remove_prefix(2);
  offset = (hours * 3600 + minutes * 60) * (negative ? -1 : 1);
  return nullptr;
}

void two(std::string& out, unsigned v) {
  out += static_cast<char>('0' + v / 10);
  out += static_cast<char>('0' + v % 10);
}

void append_year(std::string& out, std::int64_t y) {
  char buf[24];
  // Outside 0..9999 the sign is written, and the width of 5 counts it: -1 becomes "-0001" and
  // 10000 becomes "+10000", forms that numeric reads back.
  if (y >= 0 && y <= 9999)
    std::snprintf(buf, sizeof buf, "%04d", static_cast<int>(y));
  else
    std::snprintf(buf, sizeof buf, "%+05lld", static_cast<long long>(y));
  out += buf;
}

}  // namespace

std::expected<Timestamp, std::string> Timestamp::parse(std::string_view s) {
  Fields f;
  auto fail = [](const char* e) { return std::unexpected(std::string(e)); };
  if (auto e = parse_date(s, f)) return fail(e);
  if (s.empty()) return fail(kTooShort);
  // One separator is taken here; further white space before the hour is skipped by numeric.
  if (s[0] != 'T' && s[0] != 't' && s[0] != ' ') return fail(kInvalid);
  s.remove_prefix(1);
  if (auto e = parse_time(s, f)) return fail(e);
  std::int64_t offset = 0;
  if (auto e = parse_offset(s, offset)) return fail(e);
  trim_start(s);
  if (!s.empty()) return fail(kTooLong);
  // Must come before from_civil, which does no checks: 2023-02-29 has passed parse_date and is
  // refused here.
  if (auto e = check_date(f)) return fail(e);
  // +23:59, or 86340 seconds, is the widest offset that passes; +24:00 is refused.
  if (offset <= -86400 || offset >= 86400) return fail(kOutOfRange);
  std::int64_t nanos = f.nanos;
  std::int64_t second = f.second;
  if (second == 60) {  // a leap second is carried as 59 plus a whole second of nanoseconds
    second = 59;
    nanos += 1000000000;
  }
  Timestamp t =
      from_civil(f.year, static_cast<unsigned>(f.month), static_cast<unsigned>(f.day), static_cast<unsigned>(f.hour),
                 static_cast<unsigned>(f.minute), static_cast<unsigned>(second), static_cast<std::uint32_t>(nanos));
  // 12:00 at +05:30 is 06:30 UTC. Offsets are whole minutes, so a leap second still sits on second
  // 59 after the shift.
  t.seconds -= offset;
  // The instant in UTC must still be a date the calendar can hold.
  std::int64_t y;
  unsigned m, d;
  // Rounds down for instants before 1970: second -1 gives (-1 - 86399) / 86400 = -1, the day
  // before.
  std::int64_t days = t.seconds >= 0 ? t.seconds / 86400 : (t.seconds - 86399) / 86400;
  civil_from_days(days, y, m, d);
  // The last hours of year 262142 with a negative offset can land in 262143, which check_date
  // could not see.
  if (y < kMinYear || y > kMaxYear) return fail(kImpossible);
  return t;
}

Timestamp Timestamp::from_civil(std::int64_t year, unsigned month, unsigned day, unsigned hour, unsigned minute,
                                unsigned second, std::uint32_t nanos) {
  return Timestamp{days_from_civil(year, month, day) * 86400 + hour * 3600 + minute * 60 + second, nanos};
}

void Timestamp::append_to(std::string& out) const {
  std::int64_t days = seconds >= 0 ? seconds / 86400 : (seconds - 86399) / 86400;
  // With days rounded down this stays in 0..86399; second -1 gives 86399, written as 23:59:59.
  std::int64_t secs = seconds - days * 86400;
  std::int64_t y;
  unsigned m, d;
  civil_from_days(days, y, m, d);
  unsigned sec = static_cast<unsigned>(secs % 60);
  std::uint32_t ns = nanos;
  // Undoes the leap-second form: second 59 with 1500000000 nanoseconds is written as 60.500.
  if (ns >= 1000000000) {
    ns -= 1000000000;
    sec += 1;
  }
  append_year(out, y);
  out += '-';
  two(out, m);
  out += '-';
  two(out, d);
  out += 'T';
  two(out, static_cast<unsigned>(secs / 3600));
  out += ':';
  two(out, static_cast<unsigned>(secs / 60 % 60));
  out += ':';
  two(out, sec);
  if (ns != 0) {
    char buf[16];
    // Picks the shortest of three widths that loses nothing: 500000000 gives .500, 1500000 gives
    // .001500 and 1500 gives .000001500.
    if (ns % 1000000 == 0)
      std::snprintf(buf, sizeof buf, ".%03u", ns / 1000000);
    else if (ns % 1000 == 0)
      std::snprintf(buf, sizeof buf, ".%06u", ns / 1000);
    else
      std::snprintf(buf, sizeof buf, ".%09u", ns);
    out += buf;
  }
  out += 'Z';
}

std::string Timestamp::to_string() const {
  std::string s;
  append_to(s);
  return s;
}

std::expected<Date, std::string> Date::parse(std::string_view s) {
  Fields f;
  if (auto e = parse_date(s, f)) return std::unexpected(std::string(e));
  trim_start(s);
  if (!s.empty()) return std::unexpected(std::string(kTooLong));
  if (auto e = check_date(f)) return std::unexpected(std::string(e));
  // The fields are bounded by now, so the narrowing casts keep their values. One-digit months and
  // days are accepted: "2024-1-5" is written back as 2024-01-05.
  return Date{static_cast<std::int32_t>(f.year), static_cast<std::uint8_t>(f.month), static_cast<std::uint8_t>(f.day)};
}

void Date::append_to(std::string& out) const {
  append_year(out, year);
  out += '-';
  two(out, month);
  out += '-';
  two(out, day);
}

std::string Date::to_string() const {
  std::string s;
  append_to(s);
  return s;
}

}  // namespace qm::wire
