#include "model/members.hpp"

#include "model/types.hpp"

namespace qm::model {

std::span<const WireType> members_wire_types() {
  static constexpr WireType types[] = {wire_type<UserStatus>("UserStatus"), wire_type<DndSchedule>("DndSchedule"),
                                       wire_type<Profile>("Profile"), wire_type<Member>("Member")};
  return types;
}

}  // namespace qm::model
