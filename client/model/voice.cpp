/*
 * Lists the voice records for the catalogue, from a constant table with static storage, so the
 * returned span outlives the call.
 */
#include "model/voice.hpp"

#include "model/types.hpp"

namespace qm::model {

std::span<const WireType> voice_wire_types() {
  static constexpr WireType types[] = {wire_type<VoiceParticipant>("VoiceParticipant"),
                                       wire_type<ChannelModeration>("ChannelModeration"),
                                       wire_type<VoiceBlock>("VoiceBlock")};
  return types;
}

}  // namespace qm::model
