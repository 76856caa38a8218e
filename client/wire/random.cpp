#include "wire/random.hpp"

#include <sys/random.h>

#include <cerrno>
#include <stdexcept>

namespace qm::wire {

void fill_random(std::span<std::uint8_t> out) {
  while (!out.empty()) {
    ssize_t got = getrandom(out.data(), out.size(), 0);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) throw std::runtime_error("internal: no random source");
    out = out.subspan(static_cast<std::size_t>(got));
  }
}

Uuid new_uuid_v4() {
  Uuid id;
  fill_random(id.bytes);
  id.bytes[6] = static_cast<std::uint8_t>((id.bytes[6] & 0x0F) | 0x40);
  id.bytes[8] = static_cast<std::uint8_t>((id.bytes[8] & 0x3F) | 0x80);
  return id;
}

}  // namespace qm::wire
