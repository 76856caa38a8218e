#pragma once
// Reading inside one object or array with the engine's closing rules: the bracket is entered
// against the depth budget, and when the body fails with an error still to be placed, the
// closing bracket is settled first so that the error stands where the container ended.

#include "wire/reader.hpp"

namespace qm::wire {

// At the opening bracket; body() reads the members or elements.
template <class Body>
bool read_enclosed(Reader& r, bool is_map, Body&& body) {
  if (!r.enter()) return false;
  bool ok = body();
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
