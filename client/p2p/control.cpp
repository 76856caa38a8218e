/*
 * Hands the Control methods to the wire codec, so the message layout is described in the header
 * alone.
 */
#include "p2p/control.hpp"

#include "wire/json.hpp"

namespace qm::p2p {

std::string Control::serialize() const { return wire::to_json(*this); }

std::expected<Control, wire::Error> Control::deserialize_json_bytes(std::span<const std::uint8_t> bytes) {
  return wire::from_bytes<Control>(bytes);
}

int Control::variant_from_str(std::string_view tag) { return wire::Codec<Control>::find(tag); }

}  // namespace qm::p2p
