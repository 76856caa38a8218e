#pragma once
// Records of the event stream whose own readers are being written in other model areas.
// Until each lands it is carried as a held value: any well-formed JSON, written back as it
// came. Each alias goes when its record arrives.

#include "wire/value.hpp"

namespace qm::model::pending {

using Message = wire::Value;
using Reaction = wire::Value;
using Attachment = wire::Value;
using ReadState = wire::Value;
using SavedItem = wire::Value;
using ScheduledMessage = wire::Value;
using Channel = wire::Value;
using Member = wire::Value;
using Role = wire::Value;
using VoiceParticipant = wire::Value;
using ChannelModeration = wire::Value;
using UserGroup = wire::Value;
using OrgUnit = wire::Value;
using SlashCommand = wire::Value;
using SidebarSection = wire::Value;
using ChannelCategory = wire::Value;
using Task = wire::Value;
using GtdProject = wire::Value;
using AiSuggestion = wire::Value;
using VoiceNote = wire::Value;
using VoiceNoteLine = wire::Value;

}  // namespace qm::model::pending
