/*
 * Seals one request under the key, sends it through HttpClient and opens the reply with the same
 * key. The id, method and target form a context used for both directions, so the URL is settled
 * before the context is built and none of the three may change afterwards. Apart from a 204, which
 * yields empty bytes, reply content reaches the caller only after its record has opened.
 */
#include "api/sealed_exchange.hpp"

#include "api/url.hpp"
#include "model/session.hpp"
#include "protocol/exchange.hpp"
#include "protocol/sealed.hpp"
#include "wire/json.hpp"
#include "wire/text.hpp"
#include "wire/uuid_v7.hpp"

namespace qm::api {

std::expected<std::vector<std::uint8_t>, ClientError> send_sealed(HttpRequest request, const HttpClient& client,
                                                                  std::span<const std::uint8_t> key) {
  using protocol::as_bytes;
  if (request.build_error) return std::unexpected(ClientError::network(*request.build_error));
  auto url = Url::parse(request.url);
  if (!url) return std::unexpected(ClientError::network("builder error: " + url.error()));
  // A fragment never leaves the client, so it cannot be part of what both ends seal.
  url->fragment.reset();
  // The URL is rewritten from its parsed form so that the target sent is the one put into the
  // context.
  request.url = url->text();

  std::string id = wire::new_uuid_v7().to_string();
  std::string context = protocol::request_context(id, request.method, url->target());
  if (!valid_header_value(id)) return std::unexpected(ClientError::sealed_transport());
  request.headers.set(std::string(protocol::kSealHeader), id);
  // A length set by the caller would describe the plaintext, not the record that replaces it.
  request.headers.remove("Content-Length");

  // A missing body is sealed as empty plaintext and its record travels as hex in a header; a
  // present but empty body still travels as a body.
  std::span<const std::uint8_t> plaintext = request.body ? as_bytes(*request.body) : std::span<const std::uint8_t>();
  auto record = protocol::seal_record(key, as_bytes(context), plaintext);
  if (!record) return std::unexpected(ClientError::sealed_transport());
  if (request.body) {
    request.body->assign(record->begin(), record->end());
    request.headers.set("Content-Type", std::string(protocol::kSealedContentType));
  } else {
    std::string hex = wire::to_hex(*record);
    if (!valid_header_value(hex)) return std::unexpected(ClientError::sealed_transport());
    request.headers.set(std::string(protocol::kEmptyHeader), std::move(hex));
  }

  // The body is read only for a reply that can be sealed.
  auto policy = [](std::uint16_t status, const Headers& headers) -> std::optional<std::size_t> {
    const std::string* type = headers.find("Content-Type");
    if (status == 204 || !type || *type != protocol::kSealedContentType) return std::nullopt;
    return kReplyBodyLimit;
  };
  auto response = client.send(request, policy);
  if (!response) return std::unexpected(std::move(response.error()));
  if (response->status == 204) return std::vector<std::uint8_t>{};
  // The policy only left such a body unread; the reply itself still arrives here and has to be
  // refused.
  const std::string* type = response->headers.find("Content-Type");
  if (!type || *type != protocol::kSealedContentType) return std::unexpected(ClientError::sealed_transport());
  if (response->body_error) return std::unexpected(ClientError::network(*response->body_error));

  std::string& body = response->body;
  std::span<std::uint8_t> record_bytes(reinterpret_cast<std::uint8_t*>(body.data()), body.size());
  // The received status goes into the context, so a record sealed for a 200 does not open under a
  // 500.
  auto opened = protocol::open_record(key, as_bytes(protocol::reply_context(response->status, context)), record_bytes);
  if (!opened) return std::unexpected(ClientError::sealed_transport());
  if (response->status >= 200 && response->status <= 299)
    return std::vector<std::uint8_t>(opened->begin(), opened->end());
  auto error = wire::from_bytes<model::ErrorBody>(*opened);
  if (!error) return std::unexpected(ClientError::sealed_transport());
  return std::unexpected(ClientError::api(response->status, std::move(error->code), std::move(error->message)));
}

}  // namespace qm::api
