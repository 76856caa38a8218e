#pragma once
// Compact JSON with every object's members sorted by key, for comparing what the native side
// writes with an example: the interface does not depend on member order.

#include <algorithm>
#include <string>

#include "wire/json.hpp"

namespace qm::testing {

inline void sort_members(wire::Value& v) {
  if (auto* a = v.get_if<wire::Value::Array>())
    for (auto& e : *a) sort_members(e);
  if (auto* o = v.get_if<wire::Value::Object>()) {
    for (auto& m : *o) sort_members(m.second);
    std::sort(o->begin(), o->end(), [](const auto& x, const auto& y) { return x.first < y.first; });
  }
}

inline std::string canonical(const wire::Value& v) {
  wire::Value copy = v;
  sort_members(copy);
  std::string out;
  wire::write_value(out, copy);
  return out;
}

}  // namespace qm::testing
