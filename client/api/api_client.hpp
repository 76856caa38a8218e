#pragma once
// The client of one server: its base address, the session token and two HTTP clients (30 s
// for API calls, 60 s for uploads) that share one pool of connections. Copies are cheap and
// share the HTTP clients; nothing in a client changes after construction.
//
// The token authorises every request ("Authorization: Bearer <token>") and keys the sealing of
// every sealed exchange. Calls block the calling thread: run them on the runtime's blocking
// pool.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "api/address.hpp"
#include "api/dev_certificate.hpp"
#include "api/error.hpp"
#include "api/http.hpp"
#include "api/url.hpp"
#include "model/attachment.hpp"
#include "model/channels.hpp"
#include "model/members.hpp"
#include "model/message.hpp"
#include "model/requests.hpp"
#include "model/roles.hpp"
#include "model/session.hpp"
#include "model/webhooks.hpp"
#include "wire/json.hpp"
#include "wire/value.hpp"

namespace qm::api {

inline constexpr std::chrono::milliseconds kShortTimeout{30'000};
inline constexpr std::chrono::milliseconds kLongTimeout{60'000};
inline constexpr std::chrono::milliseconds kConnectTimeout{10'000};
// Downloads and uploads have no overall time limit; they fail when nothing moves this long.
inline constexpr std::chrono::milliseconds kTransferStall{30'000};

// A reply that does not read as the record a call expects: "잘못된 응답: " and the reader's text.
ClientError bad_reply(const wire::Error& e);

template <class T>
std::expected<T, ClientError> decode_reply(std::span<const std::uint8_t> bytes) {
  auto r = wire::from_bytes<T>(bytes);
  if (!r) return std::unexpected(bad_reply(r.error()));
  return std::move(*r);
}

class ApiClient {
 public:
  // Normalises the address (`InvalidUrl` on refusal) and builds both HTTP clients, trusting the
  // local development certificate found under `base_folder` for a loopback server.
  static std::expected<ApiClient, ClientError> create(std::string_view server_address, std::string token,
                                                      const std::filesystem::path& base_folder = user_base_folder());

  const Url& base() const { return base_; }
  // The base address's text without trailing "/".
  std::string server_url() const;
  bool has_token() const { return !token_.empty(); }
  // The same server and HTTP clients under another session token (a sign-in's answer).
  ApiClient with_token(std::string token) const {
    ApiClient copy = *this;
    copy.token_ = std::move(token);
    return copy;
  }
  // Ends every request of this client and of its copies, running or to come (a running one
  // within about a second): a session that ends leaves no request behind.
  void close() const;
  // "Bearer " and the token: for the gateway and relay connections, never for logs.
  std::string authorization_text() const { return api::authorization_text(token_); }

  // A request for "/api/v1" followed by `path`, with the authorisation when there is a token.
  HttpRequest request(std::string_view method, std::string_view path) const;

  // Sealed calls on the short client.
  std::expected<std::vector<std::uint8_t>, ClientError> send_sealed_bytes(HttpRequest request) const;
  std::expected<std::vector<std::uint8_t>, ClientError> call_sealed_raw(std::string_view path) const;  // DELETE
  // Any method; `query` (an object of texts, numbers and booleans) becomes form-encoded pairs
  // in its member order, `body` goes out as JSON. An empty reply is the JSON null.
  std::expected<wire::Value, ClientError> get_json(std::string_view method, std::string_view path,
                                                   const std::optional<wire::Value>& query,
                                                   const std::optional<wire::Value>& body) const;

  // The JSON call: the reply must read as T.
  template <class T>
  std::expected<T, ClientError> call_json(HttpRequest request) const {
    auto bytes = send_sealed_bytes(std::move(request));
    if (!bytes) return std::unexpected(std::move(bytes.error()));
    return decode_reply<T>(*bytes);
  }
  template <class T>
  std::expected<T, ClientError> get_decode(std::string_view path) const {
    return call_json<T>(request("GET", path));
  }
  template <class T, class B>
  std::expected<T, ClientError> post_json(std::string_view path, const B& body) const {
    return call_json<T>(with_json(request("POST", path), body));
  }
  template <class T, class B>
  std::expected<T, ClientError> patch_json(std::string_view path, const B& body) const {
    return call_json<T>(with_json(request("PATCH", path), body));
  }
  template <class T, class B>
  std::expected<T, ClientError> put_json(std::string_view path, const B& body) const {
    return call_json<T>(with_json(request("PUT", path), body));
  }

  // The body as JSON, typed "application/json" unless a type is set already.
  template <class B>
  static HttpRequest with_json(HttpRequest request, const B& body) {
    return with_json_text(std::move(request), wire::to_json(body));
  }
  static HttpRequest with_json_text(HttpRequest request, std::string json);

  std::expected<model::Message, ClientError> send_message(const wire::Uuid& channel_id,
                                                          const model::SendMessageRequest& body) const;
  std::expected<model::ClientConfig, ClientError> client_config() const;
  std::expected<void, ClientError> p2p_offer_call(const wire::Uuid& offer_id) const;
  std::expected<void, ClientError> logout() const;
  // A plain (unsealed) POST of a JSON body on the short client, for the sign-in resources;
  // the reply body of a success status, or the error the reply carries.
  std::expected<std::string, ClientError> post_plain(std::string_view path, std::string json) const;
  // Plain, on the transfer client: the reply's body goes to `sink` piece by piece. The
  // request's abort flag ends it.
  std::expected<HttpResponse, ClientError> send_streaming(const HttpRequest& request, const BodySink& sink) const;
  // Plain, on the transfer client: the file read from `source` as the raw body, with its
  // type and length, ended by `abort` when that is set.
  std::expected<model::Attachment, ClientError> upload_attachment(const wire::Uuid& channel_id,
                                                                  std::string_view file_name,
                                                                  std::string_view content_type, BodySource source,
                                                                  AbortFlag abort) const;
  // Plain, on the long client: the bytes as given, with their type and length.
  std::expected<model::Attachment, ClientError> upload_attachment(const wire::Uuid& channel_id,
                                                                  std::string_view file_name,
                                                                  std::string_view content_type, std::uint64_t length,
                                                                  std::string body) const;

  // Channels, messages, direct messages and voice.
  std::expected<model::Channel, ClientError> open_dm(const wire::Uuid& user_id) const;
  std::expected<model::Channel, ClientError> update_channel(const wire::Uuid& channel_id,
                                                            const model::UpdateChannelRequest& req) const;
  std::expected<model::Channel, ClientError> create_channel(const model::CreateChannelRequest& req) const;
  std::expected<model::Message, ClientError> edit_message(const wire::Uuid& channel_id, const wire::Uuid& message_id,
                                                          std::string content) const;
  std::expected<std::vector<model::Message>, ClientError> list_messages(const wire::Uuid& channel_id,
                                                                        std::optional<wire::Uuid> before,
                                                                        std::optional<wire::Uuid> after,
                                                                        std::optional<wire::Uuid> around) const;
  std::expected<model::VoiceJoinResponse, ClientError> voice_join(const wire::Uuid& channel_id) const;
  std::expected<std::vector<model::PermissionOverwrite>, ClientError> list_overwrites(
      const wire::Uuid& channel_id) const;

  // Roles, users, bots and webhooks.
  std::expected<model::Role, ClientError> update_role(const wire::Uuid& role_id,
                                                      const model::UpdateRoleRequest& req) const;
  std::expected<model::Role, ClientError> create_role(const model::CreateRoleRequest& req) const;
  std::expected<model::CreateBotResponse, ClientError> create_bot(const model::CreateBotRequest& req) const;
  std::expected<model::Member, ClientError> set_user_roles(const wire::Uuid& user_id,
                                                           std::vector<wire::Uuid> role_ids) const;
  std::expected<model::Member, ClientError> update_user(const wire::Uuid& user_id,
                                                        const model::UpdateUserRequest& req) const;
  std::expected<model::Member, ClientError> create_user(const model::CreateUserRequest& req) const;
  std::expected<model::Webhook, ClientError> create_webhook(const wire::Uuid& channel_id, std::string name) const;
  std::expected<std::vector<model::Webhook>, ClientError> list_webhooks(const wire::Uuid& channel_id) const;

 private:
  ApiClient(Url base, std::string token, std::shared_ptr<ConnectionPool> connections, HttpClient short_client,
            HttpClient long_client, HttpClient transfer_client)
      : base_(std::move(base)),
        token_(std::move(token)),
        connections_(std::move(connections)),
        short_(std::move(short_client)),
        long_(std::move(long_client)),
        transfer_(std::move(transfer_client)) {}

  Url base_;
  std::string token_;
  std::shared_ptr<ConnectionPool> connections_;  // shared by the three clients and every copy
  HttpClient short_;
  HttpClient long_;
  HttpClient transfer_;
};

}  // namespace qm::api
