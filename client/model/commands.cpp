/*
 * Lists the slash command types with their wire names for callers to walk.
 */
#include "model/commands.hpp"

#include "model/types.hpp"

namespace qm::model {

std::span<const WireType> commands_wire_types() {
  static constexpr WireType types[] = {wire_type<SlashCommand>("SlashCommand"),
                                       wire_type<CommandOption>("CommandOption"),
                                       wire_type<CommandChoice>("CommandChoice")};
  // Points into static storage, so callers need not copy it.
  return types;
}

}  // namespace qm::model
