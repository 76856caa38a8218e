#pragma once
// Records of the event stream whose own readers are being written in another model area.
// Until each lands it is carried as a held value: any well-formed JSON, written back as it
// came. Each alias goes when its record arrives.

#include "wire/value.hpp"

namespace qm::model::pending {

using Task = wire::Value;
using GtdProject = wire::Value;
using AiSuggestion = wire::Value;
using VoiceNote = wire::Value;
using VoiceNoteLine = wire::Value;

}  // namespace qm::model::pending
