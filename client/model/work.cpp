/*
 * Lists the work records for the catalogue. Speakers and transcript lines have entries of their
 * own, so they can be picked without a VoiceNote.
 */
#include "model/work.hpp"

#include "model/types.hpp"

namespace qm::model {

std::span<const WireType> work_wire_types() {
  static constexpr WireType types[] = {
      wire_type<Task>("Task"),
      wire_type<GtdProject>("GtdProject"),
      wire_type<AiSuggestion>("AiSuggestion"),
      wire_type<VoiceNote>("VoiceNote"),
      wire_type<VoiceNoteSpeaker>("VoiceNoteSpeaker"),
      wire_type<VoiceNoteLine>("VoiceNoteLine"),
  };
  return types;
}

}  // namespace qm::model
