/*
 * Ties plain records to JSON: each has a wire name and a static wire_fields() that pairs keys with
 * member pointers, which the wire codec uses to read and write it. ChannelModeration nests a list
 * of VoiceBlock, whose own tuple covers the inner objects.
 */
#pragma once
// Who is in a channel's voice, and how that voice is moderated.

#include <optional>
#include <tuple>
#include <vector>

#include "wire/codec.hpp"

namespace qm::model {

using wire::Timestamp;
using wire::Uuid;

struct VoiceParticipant {
  Uuid channel_id;
  Uuid user_id;
  Timestamp joined_at;

  static constexpr std::string_view wire_name = "VoiceParticipant";
  // The tuple holds pointers to members, not values, so it describes the type and needs no
  // instance.
  static auto wire_fields() {
    using wire::field;
    return std::tuple{field("channel_id", &VoiceParticipant::channel_id), field("user_id", &VoiceParticipant::user_id),
                      field("joined_at", &VoiceParticipant::joined_at)};
  }
  bool operator==(const VoiceParticipant&) const = default;
};

// A block of one user's microphone, camera or both.
struct VoiceBlock {
  Uuid user_id;
  bool mic = false;
  bool camera = false;

  static constexpr std::string_view wire_name = "VoiceBlock";
  // A new member needs an entry here too; without one the codec does not see it, while operator==
  // still compares it.
  static auto wire_fields() {
    using wire::field;
    return std::tuple{field("user_id", &VoiceBlock::user_id), field("mic", &VoiceBlock::mic),
                      field("camera", &VoiceBlock::camera)};
  }
  bool operator==(const VoiceBlock&) const = default;
};

struct ChannelModeration {
  Uuid channel_id;
  bool voice_approval = false;
  bool voice_waiting = false;
  std::optional<Uuid> owner_id;
  // Vectors keep order and duplicates, so the same moderators in another order compare unequal.
  std::vector<Uuid> moderators;
  std::vector<VoiceBlock> blocks;

  static constexpr std::string_view wire_name = "ChannelModeration";
  static auto wire_fields() {
    using wire::defaulted;
    using wire::field;
    return std::tuple{field("channel_id", &ChannelModeration::channel_id),
                      defaulted("voice_approval", &ChannelModeration::voice_approval),
                      defaulted("voice_waiting", &ChannelModeration::voice_waiting),
                      field("owner_id", &ChannelModeration::owner_id),
                      field("moderators", &ChannelModeration::moderators),
                      field("blocks", &ChannelModeration::blocks)};
  }
  bool operator==(const ChannelModeration&) const = default;
};

}  // namespace qm::model
