/*
 * Lists the role records in static storage, because the returned span owns nothing.
 */
#include "model/roles.hpp"

#include "model/types.hpp"

namespace qm::model {

std::span<const WireType> roles_wire_types() {
  static constexpr WireType types[] = {wire_type<Role>("Role"), wire_type<PermissionOverwrite>("PermissionOverwrite")};
  return types;
}

}  // namespace qm::model
