#pragma once
// The sealed HTTP exchange: the request body (or its absence) travels as a record sealed
// under a context naming this very request, and the reply must come back sealed under the
// context naming this reply to it. Anything else is refused as a whole.

#include <cstdint>
#include <expected>
#include <span>
#include <vector>

#include "api/error.hpp"
#include "api/http.hpp"

namespace qm::api {

// The opened reply bytes (empty for a 204), or the error: `Network` for transport failures,
// `Api` for a sealed error reply with a readable ErrorBody, the sealed-transport failure for
// everything else.
std::expected<std::vector<std::uint8_t>, ClientError> send_sealed(HttpRequest request, const HttpClient& client,
                                                                  std::span<const std::uint8_t> key);

}  // namespace qm::api
