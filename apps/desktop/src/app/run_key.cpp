/*
 * Draws the run's key by filling 24 bytes from a replaceable source and writing them as hex, with
 * no key when the source reports failure.
 */
#include "app/run_key.hpp"

#include <array>

#include "wire/random.hpp"
#include "wire/text.hpp"

namespace qm::desktop::app {

bool system_random(std::span<unsigned char> bytes) {
  wire::fill_random(bytes);
  return true;
}

std::optional<std::string> draw_run_key(const RandomFill& fill) {
  std::array<unsigned char, 24> bytes{};
  if (!fill(bytes)) return std::nullopt;
  return wire::to_hex(bytes);
}

}  // namespace qm::desktop::app
