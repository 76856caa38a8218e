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
  Digits d = shortest_digits(v);
  std::string out = d.negative ? "-" : "";
  const std::string& digits = d.digits;
  int point = d.point;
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
