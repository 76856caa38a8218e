#pragma once
// Compact JSON output: every writer appends to one growing buffer.

#include <cstdint>
#include <string>
#include <string_view>

namespace qm::wire {

// Appends s as a JSON string: quotation mark and backslash escaped, \b \t \n \f \r short,
// other bytes below 0x20 as \u00xx; everything else (solidus, DEL, non-ASCII) unchanged.
void write_string(std::string& out, std::string_view s);
void write_u64(std::string& out, std::uint64_t v);
void write_i64(std::string& out, std::int64_t v);
// Shortest round-trip form; positional for moderate exponents ("1.0", "0.001", "1e30").
// Non-finite numbers have no JSON form and are written as null.
void write_f64(std::string& out, double v);
// The shortest decimal digits that read back to the finite number v, with the exponent of
// the first digit: v = 0.d1d2d3... * 10^(point). Used by the writer and by message texts.
struct Digits {
  bool negative = false;
  std::string digits;
  int point = 0;  // how many digits stand before the decimal point (may be <= 0)
};
Digits shortest_digits(double v);

inline void write_bool(std::string& out, bool v) { out += v ? "true" : "false"; }
inline void write_null(std::string& out) { out += "null"; }

}  // namespace qm::wire
