#pragma once
// Standard Base64 (RFC 4648 section 4, with padding). Reading is strict: only the alphabet,
// padding only at the end and only as much as the length needs, and the bits beside the
// padding zero, so that every byte string has exactly one text form.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace qm::wire {

std::string encode_base64(std::span<const std::uint8_t> bytes);
std::string encode_base64(std::string_view bytes);
// The bytes of the text; none when it is not Base64 in the form above.
std::optional<std::string> decode_base64(std::string_view text);

}  // namespace qm::wire
