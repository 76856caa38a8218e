#include "model/session.hpp"

#include "model/types.hpp"

namespace qm::model {

std::span<const WireType> session_wire_types() {
  static constexpr WireType types[] = {wire_type<ErrorBody>("ErrorBody")};
  return types;
}

}  // namespace qm::model
