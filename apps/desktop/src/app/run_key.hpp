#pragma once
// The page bridge's key for one run: given to the application's own page only, and carried by
// every invocation the bridge serves.

#include <functional>
#include <optional>
#include <span>
#include <string>

namespace qm::desktop::app {

// Fills the bytes from a cryptographic source; false when it could not.
using RandomFill = std::function<bool(std::span<unsigned char>)>;

// The system's cryptographic random source.
bool system_random(std::span<unsigned char> bytes);

// 24 random bytes as 48 hex digits, or none when the source failed: a key made of whatever
// the buffer held would be guessable.
std::optional<std::string> draw_run_key(const RandomFill& fill = system_random);

}  // namespace qm::desktop::app
