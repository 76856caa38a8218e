#pragma once
// Server files read as a stream: the request both downloads and previews make, and small
// files fetched whole into memory (document previews and attachment images), refused before
// and while reading once they would pass a size limit.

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

// The Content-Length header's value, when it is a plain number.
std::optional<std::uint64_t> declared_length(const api::Headers& headers);

// Sends `request` and streams its reply; blocks. A success's headers go to `success.start`
// and its body's pieces to `success.piece`, either of which may stop it by returning false;
// the reply then tells whether its body came whole. An error status is the server's error,
// read from the start of its body.
std::expected<api::HttpResponse, api::ClientError> send_streamed(const api::ApiClient& client,
                                                                 const api::HttpRequest& request,
                                                                 const api::BodySink& success);

// A plain GET of the API path; blocks. A declared or streamed length above `limit` is the
// error Other(kTooLargeToPreview); an error status is the server's error.
std::expected<Fetched, api::ClientError> fetch_limited(const api::ApiClient& client, const std::string& path,
                                                       std::size_t limit);

}  // namespace qm::desktop::files
