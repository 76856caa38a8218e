/*
 * Appends JSON strings and numbers to the caller's buffer, keeping what it already holds. Strings
 * go through an escape table built at compile time. Floats are first split by shortest_digits into
 * sign, digits and point, from which write_f64 picks a positional or an exponent layout.
 */
#include "wire/writer.hpp"

#include <charconv>
#include <cmath>
#include <utility>

#include "wire/text.hpp"

namespace qm::wire {

namespace {
// For each byte: 0 = written as is, otherwise the letter of its short escape, or 'u'.
constexpr auto kEscape = [] {
  struct Table {
    char c[256];
  } t{};
  // Must run before the loop below, which replaces some of these entries with short escapes.
  for (int i = 0; i < 0x20; ++i) t.c[i] = 'u';
  for (auto [byte, letter] :
       {std::pair{'\b', 'b'}, {'\t', 't'}, {'\n', 'n'}, {'\f', 'f'}, {'\r', 'r'}, {'"', '"'}, {'\\', '\\'}})
    t.c[static_cast<unsigned char>(byte)] = letter;
  return t;
}();
}  // namespace

void write_string(std::string& out, std::string_view s) {
  out.reserve(out.size() + s.size() + 2);
  out += '"';
  std::size_t start = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    // The cast keeps bytes from 0x80 up from becoming negative indexes where char is signed.
    char esc = kEscape.c[static_cast<unsigned char>(s[i])];
    if (!esc) continue;
    // Copies the pending run of plain bytes in one piece; the append after the loop does the same
    // for the last run.
    out.append(s.data() + start, i - start);
    out += '\\';
    if (esc == 'u') {
      out += "u00";
      append_hex(out, static_cast<std::uint8_t>(s[i]));
    } else {
      out += esc;
    }
    start = i + 1;
  }
  out.append(s.data() + start, s.size() - start);
  out += '"';
}

void write_u64(std::string& out, std::uint64_t v) {
  // The longest 64-bit integer takes 20 characters, so to_chars cannot run out of room.
  char buf[24];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  out.append(buf, r.ptr);
}

void write_i64(std::string& out, std::int64_t v) {
  char buf[24];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  out.append(buf, r.ptr);
}

Digits shortest_digits(double v) {
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
  std::string_view sci(buf, static_cast<std::size_t>(r.ptr - buf));
  Digits d;
  if (sci.front() == '-') {
    d.negative = true;
    sci.remove_prefix(1);
  }
  auto e = sci.find('e');
  for (char c : sci.substr(0, e))
    if (c != '.') d.digits += c;
  int exp = 0;
  // from_chars rejects a leading plus, so it is skipped, while a minus is left for it to read. 150
  // prints as `1.5e+02`, giving digits `15`, exponent 2 and point 3.
  std::from_chars(sci.data() + e + 1 + (sci[e + 1] == '+'), sci.data() + sci.size(), exp);
  d.point = d.digits == "0" ? 1 : exp + 1;
  return d;
}

void write_f64(std::string& out, double v) {
  if (!std::isfinite(v)) {
    write_null(out);
    return;
  }
  Digits d = shortest_digits(v);
  if (d.negative) out += '-';
  const std::string& digits = d.digits;
  int len = static_cast<int>(digits.size());
  int kk = d.point;
  // Examples by branch: 1500 has digits `15` and point 4, giving `1500.0`; 12.5 has point 2 and
  // splits after `12`; 0.00001 has point -4, giving four zeros after `0.`; 0.000001 has point -5
  // and becomes `1e-6`.
  if (len <= kk && kk <= 21) {
    out += digits;
    out.append(static_cast<std::size_t>(kk - len), '0');
    out += ".0";
  } else if (0 < kk && kk <= 21) {
    out.append(digits, 0, static_cast<std::size_t>(kk));
    out += '.';
    out.append(digits, static_cast<std::size_t>(kk));
  } else if (-5 < kk && kk <= 0) {
    out += "0.";
    out.append(static_cast<std::size_t>(-kk), '0');
    out += digits;
  } else {
    out += digits[0];
    if (len > 1) {
      out += '.';
      out.append(digits, 1);
    }
    out += 'e';
    write_i64(out, kk - 1);
  }
}

}  // namespace qm::wire
