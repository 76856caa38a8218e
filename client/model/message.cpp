#include "model/message.hpp"

#include "model/types.hpp"

namespace qm::model {

std::span<const WireType> message_wire_types() {
  static constexpr WireType types[] = {
      wire_type<MessageAuthor>("MessageAuthor"),
      wire_type<ForwardedFrom>("ForwardedFrom"),
      wire_type<MessageDeletion>("MessageDeletion"),
  };
  return types;
}

}  // namespace qm::model
