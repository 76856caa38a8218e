/*
 * Lists the account records in a static array, so the returned span stays valid.
 */
#include "model/people.hpp"

#include "model/types.hpp"

namespace qm::model {

std::span<const WireType> people_wire_types() {
  static constexpr WireType types[] = {wire_type<User>("User"), wire_type<Me>("Me")};
  return types;
}

}  // namespace qm::model
