#pragma once
// Fresh random identifiers (UUID version 4) for transfers, tokens and offers.

#include "wire/uuid.hpp"

namespace qm::desktop::files {

wire::Uuid new_uuid_v4();

}  // namespace qm::desktop::files
