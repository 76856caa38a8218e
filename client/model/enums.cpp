/*
 * Gathers the model's enums into one constant table, pairing each type with the name it is listed
 * under, and hands it out as a view.
 */
#include "model/enums.hpp"

#include "model/types.hpp"

namespace qm::model {

std::span<const WireType> enum_wire_types() {
  static constexpr WireType types[] = {
      wire_type<VoiceNoteStatus>("VoiceNoteStatus"),
      wire_type<AiSuggestionKind>("AiSuggestionKind"),
      wire_type<CommandOptionType>("CommandOptionType"),
      wire_type<ButtonStyle>("ButtonStyle"),
      wire_type<ClientDevice>("ClientDevice"),
      wire_type<CallStatus>("CallStatus"),
      wire_type<NotificationKind>("NotificationKind"),
      wire_type<TaskStatus>("TaskStatus"),
      wire_type<ProjectStatus>("ProjectStatus"),
      wire_type<RejectReason>("RejectReason"),
      wire_type<ChannelKind>("ChannelKind"),
      wire_type<OverwriteKind>("OverwriteKind"),
      wire_type<P2pRestartMode>("P2pRestartMode"),
  };
  // The array converts to a span that takes its length from the initializer, so a new entry needs
  // no count updated.
  return types;
}

}  // namespace qm::model
