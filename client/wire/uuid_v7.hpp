#pragma once
// Time-ordered identifiers (UUID version 7): Unix milliseconds, then a counter that keeps
// identifiers of one millisecond increasing within the process, then random bits.

#include "wire/uuid.hpp"

namespace qm::wire {

Uuid new_uuid_v7();

}  // namespace qm::wire
