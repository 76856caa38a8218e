/*
 * Joins the lists of the model areas into one table, built on the first call and kept, and finds
 * an entry in it by exact name.
 */
#include "model/types.hpp"

#include <vector>

namespace qm::model {

std::span<const WireType> all_wire_types() {
  static const std::vector<WireType> all = [] {
    std::vector<WireType> v;
    for (auto area :
         {enum_wire_types(), people_wire_types(), members_wire_types(), roles_wire_types(), channels_wire_types(),
          organisation_wire_types(), voice_wire_types(), commands_wire_types(), webhooks_wire_types(),
          message_wire_types(), session_wire_types(), work_wire_types(), requests_wire_types(), event_wire_types()})
      v.insert(v.end(), area.begin(), area.end());
    return v;
  }();
  return all;
}

const WireType* find_wire_type(std::string_view name) {
  // A linear scan: the first equal name wins, and the pointer stays valid because the table never
  // changes.
  for (const auto& t : all_wire_types())
    if (t.name == name) return &t;
  return nullptr;
}

}  // namespace qm::model
