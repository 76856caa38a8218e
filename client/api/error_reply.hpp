#pragma once
// Plain (unsealed) HTTP error replies as client errors.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "api/error.hpp"

namespace qm::api {

// An error reply's body is read up to this size; a longer one counts as unreadable.
inline constexpr std::size_t kErrorReplyLimit = 64 * 1024;

// Always `Api`: the server's ErrorBody when the body reads as one, otherwise the code "http"
// with the body's text, the status's reason phrase, or "error". `body` is none when reading
// it failed.
ClientError error_from_reply(std::uint16_t status, std::optional<std::string_view> content_type,
                             std::optional<std::span<const std::uint8_t>> body);

// "Not Found" for 404; empty for a status without a standard phrase.
std::string_view reason_phrase(unsigned status);

// The "charset" parameter of a Content-Type value, unquoted; empty when there is none.
std::string charset_of(std::string_view content_type);

// Bytes to UTF-8 text: a byte-order mark wins over `charset` and is removed; an unknown
// character set reads as UTF-8; malformed sequences become U+FFFD.
std::string decode_text(std::span<const std::uint8_t> bytes, std::string_view charset);

}  // namespace qm::api
