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
inline void write_bool(std::string& out, bool v) { out += v ? "true" : "false"; }
inline void write_null(std::string& out) { out += "null"; }

}  // namespace qm::wire
