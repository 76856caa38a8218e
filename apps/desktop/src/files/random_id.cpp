/*
 * Builds a version 4 UUID from the kernel's random bytes, looping because getrandom may return
 * fewer than requested.
 */
#include "files/random_id.hpp"

#include <sys/random.h>

#include <stdexcept>

namespace qm::desktop::files {

wire::Uuid new_uuid_v4() {
  wire::Uuid id;
  std::size_t got = 0;
  while (got < id.bytes.size()) {
    ssize_t n = getrandom(id.bytes.data() + got, id.bytes.size() - got, 0);
    if (n < 0) throw std::runtime_error("internal: no random source");
    got += static_cast<std::size_t>(n);
  }
  // The version goes in the high four bits: 0xAB becomes 0x4B.
  id.bytes[6] = static_cast<std::uint8_t>((id.bytes[6] & 0x0F) | 0x40);
  id.bytes[8] = static_cast<std::uint8_t>((id.bytes[8] & 0x3F) | 0x80);
  return id;
}

}  // namespace qm::desktop::files
