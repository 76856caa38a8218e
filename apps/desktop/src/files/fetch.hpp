#pragma once
// Small server files fetched whole into memory (document previews and attachment images),
// refused before and while reading once they would pass a size limit.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "api/api_client.hpp"

namespace qm::desktop::files {

inline constexpr std::string_view kTooLargeToPreview = "미리보기하기에는 너무 큰 파일입니다";

struct Fetched {
  std::vector<std::uint8_t> bytes;
  std::optional<std::string> content_type;
};

// The error of a reply with an error status, from the start of its body (none when reading
// it failed).
api::ClientError reply_error(std::uint16_t status, const api::HttpResponse& reply, const std::string& body);

// A plain GET of the API path; blocks. A declared or streamed length above `limit` is the
// error Other(kTooLargeToPreview); an error status is the server's error.
std::expected<Fetched, api::ClientError> fetch_limited(const api::ApiClient& client, const std::string& path,
                                                       std::size_t limit);

}  // namespace qm::desktop::files
