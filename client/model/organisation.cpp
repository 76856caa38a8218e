/*
 * Lists the chart and group records in a static array that outlives the returned span.
 */
#include "model/organisation.hpp"

#include "model/types.hpp"

namespace qm::model {

std::span<const WireType> organisation_wire_types() {
  static constexpr WireType types[] = {wire_type<OrgUnit>("OrgUnit"), wire_type<UserGroup>("UserGroup")};
  return types;
}

}  // namespace qm::model
