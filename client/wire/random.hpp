#pragma once
// Random bytes from the kernel's generator, and the identifiers drawn from them.

#include <cstdint>
#include <span>

#include "wire/uuid.hpp"

namespace qm::wire {

// Fills `out`; waits only while the kernel's generator is not yet seeded after boot. Throws
// std::runtime_error when the system has no such generator.
void fill_random(std::span<std::uint8_t> out);
// A fresh random UUID (version 4).
Uuid new_uuid_v4();

}  // namespace qm::wire
