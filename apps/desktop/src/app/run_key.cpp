#include "app/run_key.hpp"

#include <openssl/rand.h>

#include <array>

#include "wire/text.hpp"

namespace qm::desktop::app {

bool system_random(std::span<unsigned char> bytes) {
  return RAND_bytes(bytes.data(), static_cast<int>(bytes.size())) == 1;
}

std::optional<std::string> draw_run_key(const RandomFill& fill) {
  std::array<unsigned char, 24> bytes{};
  if (!fill(bytes)) return std::nullopt;
  return wire::to_hex(bytes);
}

}  // namespace qm::desktop::app
