#pragma once
// Reading the inside of one object or array from JSON text or bytes, with the bracket
// handling every reader of a composite value shares: the nesting budget, and on a failure
// whose position is still open, the closing of the bracket before the position is placed.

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
      if (is_map) r.settle_map();
      else r.settle_seq();
      r.fix_position();
    }
    return false;
  }
  return is_map ? r.end_map() : r.end_seq();
}

}  // namespace qm::wire
