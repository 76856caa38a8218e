#pragma once
// Reading the inside of one object or array from JSON text or bytes, with the bracket
// handling every reader of a composite value shares: the nesting budget, and on a failure
// whose position is still open, the closing of the bracket before the position is placed.

#include <string>
#include <string_view>

#include "wire/reader.hpp"

namespace qm::wire {

// At the opening bracket ('{' when is_map, else '['). `inside` reads up to, not including,
// the closing bracket.
template <class Inside>
bool read_nested(Reader& r, bool is_map, Inside&& inside) {
  if (!r.enter()) return false;
  bool ok = inside();
  r.leave();
  if (!ok) {
    if (r.pending()) {
      if (is_map)
        r.settle_map();
      else
        r.settle_seq();
      r.fix_position();
    }
    return false;
  }
  return is_map ? r.end_map() : r.end_seq();
}

// At a value that may be written as an object or as an array: `inside(is_map)` reads the
// inside of whichever it is; anything else is the invalid type `expected`.
template <class Inside>
bool read_map_or_seq(Reader& r, std::string_view expected, Inside&& inside) {
  int c = r.peek_ws();
  if (c < 0) return r.fail_peek(std::string(msg::eof_value));
  bool is_map = c == '{';
  if (!is_map && c != '[') return r.invalid_type(expected);
  return read_nested(r, is_map, [&] { return inside(is_map); });
}

}  // namespace qm::wire
