/*
 * Lists the channel types with their wire names in one constant table.
 */
#include "model/channels.hpp"

#include "model/types.hpp"

namespace qm::model {

std::span<const WireType> channels_wire_types() {
  static constexpr WireType types[] = {wire_type<ChannelMembership>("ChannelMembership"),
                                       wire_type<SidebarSection>("SidebarSection"),
                                       wire_type<ChannelCategory>("ChannelCategory"), wire_type<Channel>("Channel")};
  // The span stays valid after return because the table is static.
  return types;
}

}  // namespace qm::model
