/*
 * Reads server replies piece by piece and keeps error replies apart from successful ones.
 * send_streamed wraps the caller's sink in its own: once the status is known, each piece goes
 * either to the caller or to a bounded buffer from which the error is built. fetch_limited is a
 * caller of it whose sink gathers the body in memory. The sinks work on locals of the blocking
 * call by reference, so they are valid only until that call returns.
 */
#include "files/fetch.hpp"

#include <charconv>

#include "api/error_reply.hpp"
#include "protocol/sealed.hpp"

namespace qm::desktop::files {

namespace {

// The error of a reply with an error status, from the start of its body (none when reading
// it failed).
api::ClientError reply_error(std::uint16_t status, const api::HttpResponse& reply, const std::string& body) {
  const std::string* type = reply.headers.find("Content-Type");
  std::optional<std::span<const std::uint8_t>> bytes;
  if (!reply.body_error) bytes = protocol::as_bytes(body);
  return api::error_from_reply(status, type ? std::optional<std::string_view>(*type) : std::nullopt, bytes);
}

}  // namespace

// std::from_chars takes no sign or space for an unsigned number, and the end check refuses
// trailing text: "1024" gives 1024, while "", "+5", "12a" and a value beyond 64 bits give none.
std::optional<std::uint64_t> declared_length(const api::Headers& headers) {
  const std::string* text = headers.find("Content-Length");
  if (!text) return std::nullopt;
  std::uint64_t n = 0;
  auto [end, ec] = std::from_chars(text->data(), text->data() + text->size(), n);
  if (ec != std::errc() || end != text->data() + text->size()) return std::nullopt;
  return n;
}

std::expected<api::HttpResponse, api::ClientError> send_streamed(const api::ApiClient& client,
                                                                 const api::HttpRequest& request,
                                                                 const api::BodySink& success) {
  std::uint16_t status = 0;
  std::string error_body;
  // Also true while status is still 0, so the caller's sink gets no piece before its start has
  // seen the headers.
  auto failed = [&status] { return status < 200 || status > 299; };
  api::BodySink sink;
  sink.start = [&](std::uint16_t s, const api::Headers& headers) {
    status = s;
    return failed() || success.start(s, headers);  // an error's body is read for its text
  };
  sink.piece = [&](std::string_view piece) {
    if (!failed()) return success.piece(piece);
    // A piece that would pass the limit is not cut to fit; it is left out whole and reading stops.
    if (error_body.size() + piece.size() > api::kErrorReplyLimit) return false;
    error_body.append(piece);
    return true;
  };
  auto reply = client.send_streaming(request, sink);
  if (reply && failed()) return std::unexpected(reply_error(status, *reply, error_body));
  return reply;
}

std::expected<Fetched, api::ClientError> fetch_limited(const api::ApiClient& client, const std::string& path,
                                                       std::size_t limit) {
  Fetched out;
  bool too_large = false;
  api::BodySink sink;
  sink.start = [&](std::uint16_t, const api::Headers& headers) {
    if (const std::string* type = headers.find("Content-Type")) out.content_type = *type;
    // A missing or unreadable length is let through here, since the piece callback counts the real
    // bytes. A length equal to the limit passes; one byte more stops the reply before its body.
    if (auto length = declared_length(headers); length && *length > limit) {
      too_large = true;
      return false;
    }
    return true;
  };
  sink.piece = [&](std::string_view piece) {
    // Tested before the insert, so the buffer never grows past the limit: with a limit of 100 and
    // 90 bytes held, a piece of 11 is refused.
    if (out.bytes.size() + piece.size() > limit) {
      too_large = true;
      return false;
    }
    out.bytes.insert(out.bytes.end(), piece.begin(), piece.end());
    return true;
  };
  auto reply = send_streamed(client, client.request("GET", path), sink);
  if (!reply) return std::unexpected(std::move(reply.error()));
  // Tested before body_error, so that a stop made by this sink is reported as the size limit and
  // not as a network failure.
  if (too_large) return std::unexpected(api::ClientError::other(std::string(kTooLargeToPreview)));
  if (reply->body_error) return std::unexpected(api::ClientError::network(*reply->body_error));
  return out;
}

}  // namespace qm::desktop::files
