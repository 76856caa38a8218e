#include "wire/error.hpp"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "wire/writer.hpp"

namespace qm::wire {

std::string Error::text() const {
  if (!has_position()) return message;
  return message + " at line " + std::to_string(line) + " column " + std::to_string(column);
}

std::string unexpected_null() { return "null"; }
std::string unexpected_bool(bool v) { return v ? "boolean `true`" : "boolean `false`"; }
std::string unexpected_unsigned(std::uint64_t v) { return "integer `" + std::to_string(v) + "`"; }
std::string unexpected_signed(std::int64_t v) { return "integer `" + std::to_string(v) + "`"; }
std::string unexpected_float(double v) { return "floating point `" + float_text(v) + "`"; }

std::string unexpected_string(std::string_view s) {
  std::string out = "string ";
  write_string(out, s);
  return out;
}

std::string invalid_type(std::string_view unexpected, std::string_view expected) {
  std::string out = "invalid type: ";
  out.append(unexpected).append(", expected ").append(expected);
  return out;
}

std::string invalid_value(std::string_view unexpected, std::string_view expected) {
  std::string out = "invalid value: ";
  out.append(unexpected).append(", expected ").append(expected);
  return out;
}

std::string invalid_length(std::size_t n, std::string_view expected) {
  std::string out = "invalid length " + std::to_string(n) + ", expected ";
  out.append(expected);
  return out;
}

std::string missing_field(std::string_view key) {
  std::string out = "missing field `";
  out.append(key).append("`");
  return out;
}

std::string duplicate_field(std::string_view key) {
  std::string out = "duplicate field `";
  out.append(key).append("`");
  return out;
}

std::string unknown_variant_list(std::string_view text, const std::string_view* names, std::size_t count) {
  std::string out = "unknown variant `";
  out.append(text).append("`, ");
  if (count == 0) return out + "there are no variants";
  out += "expected ";
  auto quoted = [&](std::string_view n) { out.append("`").append(n).append("`"); };
  if (count == 1) {
    quoted(names[0]);
  } else if (count == 2) {
    quoted(names[0]);
    out += " or ";
    quoted(names[1]);
  } else {
    out += "one of ";
    for (std::size_t i = 0; i < count; ++i) {
      if (i) out += ", ";
      quoted(names[i]);
    }
  }
  return out;
}

std::string float_text(double v) {
  if (std::isnan(v)) return "NaN";
  if (std::isinf(v)) return v < 0 ? "-inf" : "inf";
  // Shortest round-trip digits in scientific form, then laid out positionally.
  char buf[64];
  auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
  std::string_view sci(buf, static_cast<std::size_t>(res.ptr - buf));
  std::string out;
  if (sci.front() == '-') {
    out += '-';
    sci.remove_prefix(1);
  }
  auto e = sci.find('e');
  std::string digits;
  for (char c : sci.substr(0, e))
    if (c != '.') digits += c;
  int exp = 0;
  std::from_chars(sci.data() + e + 1 + (sci[e + 1] == '+'), sci.data() + sci.size(), exp);
  // digits = d0 d1 d2 ..., value = d0.d1d2... * 10^exp
  int point = exp + 1;  // digits before the decimal point
  if (digits == "0") point = 1;
  if (point <= 0) {
    out += "0.";
    out.append(static_cast<std::size_t>(-point), '0');
    out += digits;
  } else if (static_cast<std::size_t>(point) >= digits.size()) {
    out += digits;
    out.append(static_cast<std::size_t>(point) - digits.size(), '0');
    out += ".0";
  } else {
    out.append(digits, 0, static_cast<std::size_t>(point));
    out += '.';
    out.append(digits, static_cast<std::size_t>(point));
  }
  return out;
}

}  // namespace qm::wire
