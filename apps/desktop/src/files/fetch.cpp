#include "files/fetch.hpp"

#include <charconv>

#include "api/error_reply.hpp"
#include "protocol/sealed.hpp"

namespace qm::desktop::files {

api::ClientError reply_error(std::uint16_t status, const api::HttpResponse& reply, const std::string& body) {
  const std::string* type = reply.headers.find("Content-Type");
  std::optional<std::span<const std::uint8_t>> bytes;
  if (!reply.body_error) bytes = protocol::as_bytes(body);
  return api::error_from_reply(status, type ? std::optional<std::string_view>(*type) : std::nullopt, bytes);
}

std::expected<Fetched, api::ClientError> fetch_limited(const api::ApiClient& client, const std::string& path,
                                                       std::size_t limit) {
  Fetched out;
  std::uint16_t status = 0;
  bool too_large = false;
  std::string error_body;
  api::BodySink sink;
  sink.start = [&](std::uint16_t s, const api::Headers& headers) {
    status = s;
    if (s < 200 || s > 299) return true;
    if (const std::string* type = headers.find("Content-Type")) out.content_type = *type;
    if (const std::string* length = headers.find("Content-Length")) {
      std::uint64_t n = 0;
      auto [end, ec] = std::from_chars(length->data(), length->data() + length->size(), n);
      if (ec == std::errc() && end == length->data() + length->size() && n > limit) {
        too_large = true;
        return false;
      }
    }
    return true;
  };
  sink.piece = [&](std::string_view piece) {
    if (status < 200 || status > 299) {
      if (error_body.size() + piece.size() > api::kErrorReplyLimit) return false;
      error_body.append(piece);
      return true;
    }
    if (out.bytes.size() + piece.size() > limit) {
      too_large = true;
      return false;
    }
    out.bytes.insert(out.bytes.end(), piece.begin(), piece.end());
    return true;
  };
  auto reply = client.send_streaming(client.request("GET", path), sink);
  if (!reply) return std::unexpected(std::move(reply.error()));
  if (status < 200 || status > 299) return std::unexpected(reply_error(status, *reply, error_body));
  if (too_large) return std::unexpected(api::ClientError::other(std::string(kTooLargeToPreview)));
  if (reply->body_error) return std::unexpected(api::ClientError::network(*reply->body_error));
  return out;
}

}  // namespace qm::desktop::files
