/*
 * Carries out the client's API calls over HTTP and turns the replies into model types or a
 * ClientError. ApiClient::create checks the address and builds three HTTP clients that differ in
 * their time limits: short for ordinary calls, long for uploads held in memory, transfer for
 * streamed ones. Most calls build a request from the base address and token, then go through
 * send_sealed_bytes, which seals with the token. Uploads and post_plain go through send_plain
 * instead, which sends the body as it is. The calls are const, and close() acts on the connection
 * pool the three clients share.
 */
#include "api/api_client.hpp"

#include "api/error_reply.hpp"
#include "api/sealed_exchange.hpp"
#include "protocol/sealed.hpp"
#include "wire/query.hpp"

namespace qm::api {

namespace {

// Identifiers reach paths only in their canonical text.
std::string path(std::string_view head, const wire::Uuid& id, std::string_view tail = {}) {
  // The head begins with "/" because api_request joins the path straight onto the API root. An
  // identifier's text needs no escaping, so it is inserted as it is.
  std::string out(head);
  id.append_to(out);
  out.append(tail);
  return out;
}

// One query pair's value: texts as they are, numbers in decimal, booleans as words. Other
// kinds have no pair form.
std::optional<std::string> pair_value(const wire::Value& v) {
  if (const auto* s = v.get_if<std::string>()) return *s;
  if (const auto* b = v.get_if<bool>()) return *b ? "true" : "false";
  // Numbers go through the JSON writer, so a query shows them just as a JSON body would.
  if (v.is<std::uint64_t>() || v.is<std::int64_t>() || v.is<double>()) {
    std::string out;
    wire::write_value(out, v);
    return out;
  }
  // An object, for one, ends here, and get_json turns the missing text into an error before
  // anything is sent.
  return std::nullopt;
}

// A plain exchange: the body of a success status, or the error the reply carries.
std::expected<std::string, ClientError> send_plain(const HttpClient& http, const HttpRequest& r) {
  // The size limit for the body depends on the status: success replies get kReplyBodyLimit, the
  // rest kErrorReplyLimit.
  auto response = http.send(r, [](std::uint16_t status, const Headers&) {
    return std::optional<std::size_t>(status >= 200 && status <= 299 ? kReplyBodyLimit : kErrorReplyLimit);
  });
  if (!response) return std::unexpected(std::move(response.error()));
  // The status is judged before body_error, so a 404 whose body broke off is still reported as a
  // 404 and not as a network failure.
  if (response->status < 200 || response->status > 299) {
    const std::string* type = response->headers.find("Content-Type");
    std::optional<std::span<const std::uint8_t>> bytes;
    // Left unset when the body could not be read, which lets error_from_reply tell that case from
    // an empty body. The span points into response, which outlives the call.
    if (!response->body_error) bytes = protocol::as_bytes(response->body);
    return std::unexpected(
        error_from_reply(response->status, type ? std::optional<std::string_view>(*type) : std::nullopt, bytes));
  }
  // With a success status a broken body is a failure, since the part that arrived must not pass
  // for the whole reply.
  if (response->body_error) return std::unexpected(ClientError::network(*response->body_error));
  return std::move(response->body);
}

}  // namespace

// Made with `other` and not `network`: the exchange itself worked, but the text of the reply could
// not be read.
ClientError bad_reply(const wire::Error& e) { return ClientError::other("잘못된 응답: " + e.text()); }

std::expected<ApiClient, ClientError> ApiClient::create(std::string_view server_address, std::string token,
                                                        const std::filesystem::path& base_folder) {
  auto base = normalize_server_url(server_address);
  if (!base) return std::unexpected(std::move(base.error()));
  // The loopback test runs on the normalised address. For such a host the proxy is bypassed, since
  // a proxy would look for localhost on its own machine.
  HttpSettings common{.connect_timeout = kConnectTimeout, .no_proxy = is_loopback_host(*base)};
  // Works on the common settings before they are copied below, so all three clients receive what
  // it adds.
  if (auto added = add_local_dev_certificate(common, *base, base_folder); !added)
    return std::unexpected(std::move(added.error()));
  // The pool must be in place before the copies are made. Each client then holds the same pool,
  // and so does the ApiClient, which is how close() reaches the connections of all three.
  common.connections = ConnectionPool::create();
  HttpSettings short_settings = common, long_settings = common, transfer_settings = common;
  short_settings.request_timeout = kShortTimeout;
  long_settings.request_timeout = kLongTimeout;
  // A long upload cannot be held to a fixed total time, so this client has a zero request timeout
  // and a stall limit in its place.
  transfer_settings.request_timeout = std::chrono::milliseconds(0);
  transfer_settings.stall_timeout = kTransferStall;
  auto short_client = HttpClient::create(std::move(short_settings));
  if (!short_client) return std::unexpected(std::move(short_client.error()));
  auto long_client = HttpClient::create(std::move(long_settings));
  if (!long_client) return std::unexpected(std::move(long_client.error()));
  auto transfer_client = HttpClient::create(std::move(transfer_settings));
  if (!transfer_client) return std::unexpected(std::move(transfer_client.error()));
  // The base and the pool are moved only here, after their last use above. A failure on the way
  // returns earlier and leaves no half-built client.
  return ApiClient(std::move(*base), std::move(token), std::move(common.connections), std::move(*short_client),
                   std::move(*long_client), std::move(*transfer_client));
}

void ApiClient::close() const {
  // The calls made through this client share the pool, so closing it concerns all of them, uploads
  // and streams included.
  if (connections_) connections_->close();  // none in a client moved from
}

std::string ApiClient::server_url() const {
  // Trailing slashes are dropped, so the text is the same whether or not the stored address ends
  // in one.
  std::string text = base_.text();
  while (text.ends_with('/')) text.pop_back();
  return text;
}

HttpRequest ApiClient::request(std::string_view method, std::string_view path) const {
  return api_request(base_, token_, method, path);
}

HttpRequest ApiClient::with_json_text(HttpRequest request, std::string json) {
  // A Content-Type the caller has already set is kept; JSON is only the default.
  if (!request.headers.find("Content-Type")) request.headers.set("Content-Type", "application/json");
  request.body = std::move(json);
  return request;
}

std::expected<std::vector<std::uint8_t>, ClientError> ApiClient::send_sealed_bytes(HttpRequest request) const {
  // get_json, logout and call_sealed_raw all end here, so they share the short client's time
  // limit. The token serves twice: in the Authorization header and as the key bytes for sealing.
  return send_sealed(std::move(request), short_, protocol::as_bytes(token_));
}

std::expected<std::vector<std::uint8_t>, ClientError> ApiClient::call_sealed_raw(std::string_view path) const {
  // The method is fixed to DELETE and no body is set; callers choose only the path.
  return send_sealed_bytes(request("DELETE", path));
}

std::expected<wire::Value, ClientError> ApiClient::get_json(std::string_view method, std::string_view path,
                                                            const std::optional<wire::Value>& query,
                                                            const std::optional<wire::Value>& body) const {
  // The method is the caller's, so despite the name this also serves requests with a body. Query
  // and body are both optional and independent of each other.
  HttpRequest r = request(method, path);
  if (query) {
    const auto* members = query->get_if<wire::Value::Object>();
    // Reported as an error before anything is sent, as are values without a pair form below.
    if (!members) return std::unexpected(ClientError::network("builder error: the query is not an object"));
    std::string pairs;
    for (const auto& [name, value] : *members) {
      auto text = pair_value(value);
      if (!text)
        return std::unexpected(ClientError::network("builder error: query value of `" + name + "` is " +
                                                    value.describe() + ", expected a text, number or boolean"));
      // Names and values are encoded separately, so an "&" or "=" inside them cannot split a pair.
      // An object with limit 50 and pinned true becomes "limit=50&pinned=true".
      if (!pairs.empty()) pairs += '&';
      wire::append_form_encoded(pairs, name);
      pairs += '=';
      wire::append_form_encoded(pairs, *text);
    }
    // A path may already carry a query, in which case the pairs are joined with "&". An empty
    // object leaves the URL as it was, without a bare "?".
    if (!pairs.empty()) r.url.append(r.url.find('?') == std::string::npos ? "?" : "&").append(pairs);
  }
  if (body) {
    std::string json;
    wire::write_value(json, *body);
    // Goes through with_json_text so that the content type is set along with the body.
    r = with_json_text(std::move(r), std::move(json));
  }
  auto bytes = send_sealed_bytes(std::move(r));
  if (!bytes) return std::unexpected(std::move(bytes.error()));
  // An empty body is not valid JSON, so without this test a success without content would be
  // reported as a bad reply.
  if (bytes->empty()) return wire::Value();
  auto value = wire::parse_value(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
  if (!value) return std::unexpected(bad_reply(value.error()));
  return std::move(*value);
}

std::expected<model::Message, ClientError> ApiClient::send_message(const wire::Uuid& channel_id,
                                                                   const model::SendMessageRequest& body) const {
  return post_json<model::Message>(path("/channels/", channel_id, "/messages"), body);
}

std::expected<model::ClientConfig, ClientError> ApiClient::client_config() const {
  return get_decode<model::ClientConfig>("/client-config");
}

std::expected<void, ClientError> ApiClient::p2p_offer_call(const wire::Uuid& offer_id) const {
  // Sends a DELETE for the offer. The reply's bytes are dropped, and only success or failure
  // reaches the caller.
  auto bytes = call_sealed_raw(path("/p2p-offers/", offer_id));
  if (!bytes) return std::unexpected(std::move(bytes.error()));
  return {};
}

std::expected<void, ClientError> ApiClient::logout() const {
  // Only tells the server: the token stays in this object and the connections stay open until
  // close() is called.
  auto bytes = send_sealed_bytes(request("POST", "/auth/logout"));
  if (!bytes) return std::unexpected(std::move(bytes.error()));
  return {};
}

std::expected<std::string, ClientError> ApiClient::post_plain(std::string_view path, std::string json) const {
  // Neither the request nor the reply is sealed here, but the Authorization header is still sent
  // when the client has a token.
  HttpRequest r = with_json_text(request("POST", path), std::move(json));
  return send_plain(short_, r);
}

namespace {

HttpRequest upload_request(const ApiClient& client, const wire::Uuid& channel_id, std::string_view file_name,
                           std::string_view content_type, std::uint64_t length) {
  // The path ends in "filename=", so the encoded name must be the next thing appended to the URL.
  // Encoding keeps a "&" or "#" in a file name from ending the value early.
  HttpRequest r = client.request("POST", path("/channels/", channel_id, "/attachments?filename="));
  wire::append_form_encoded(r.url, file_name);
  r.headers.set("Content-Type", std::string(content_type));
  // The length is stated up front, so the body that follows must have exactly this many bytes.
  r.headers.set("Content-Length", std::to_string(length));
  return r;
}

// Takes the whole result of send_plain, so both uploads can pass it on unchecked; an error goes
// through untouched.
std::expected<model::Attachment, ClientError> read_attachment(std::expected<std::string, ClientError> reply) {
  if (!reply) return std::unexpected(std::move(reply.error()));
  auto attachment = wire::from_text<model::Attachment>(*reply);
  if (!attachment)
    return std::unexpected(ClientError::network("error decoding response body: " + attachment.error().text()));
  return std::move(*attachment);
}

}  // namespace

std::expected<model::Attachment, ClientError> ApiClient::upload_attachment(const wire::Uuid& channel_id,
                                                                           std::string_view file_name,
                                                                           std::string_view content_type,
                                                                           std::uint64_t length,
                                                                           std::string body) const {
  // The length is a separate argument that becomes Content-Length, so it has to equal body.size().
  // The whole body is in memory here and goes out under the long client's time limit.
  HttpRequest r = upload_request(*this, channel_id, file_name, content_type, length);
  r.body = std::move(body);
  return read_attachment(send_plain(long_, r));
}

std::expected<model::Attachment, ClientError> ApiClient::upload_attachment(const wire::Uuid& channel_id,
                                                                           std::string_view file_name,
                                                                           std::string_view content_type,
                                                                           BodySource source, AbortFlag abort) const {
  // source.length is read here, before the source is moved into the request below.
  HttpRequest r = upload_request(*this, channel_id, file_name, content_type, source.length);
  r.source = std::move(source);
  // The flag travels with the request, so a caller that keeps its own handle can stop the upload
  // while it runs.
  r.abort = std::move(abort);
  return read_attachment(send_plain(transfer_, r));
}

std::expected<HttpResponse, ClientError> ApiClient::send_streaming(const HttpRequest& request,
                                                                   const BodySink& sink) const {
  // The response comes back as it is: unlike send_plain, nothing here turns an error status into a
  // ClientError, so the caller has to look at the status.
  return transfer_.send(request, sink);
}

std::expected<model::Channel, ClientError> ApiClient::open_dm(const wire::Uuid& user_id) const {
  return post_json<model::Channel>("/dms", model::OpenDmRequest{user_id});
}

std::expected<model::Channel, ClientError> ApiClient::update_channel(const wire::Uuid& channel_id,
                                                                     const model::UpdateChannelRequest& req) const {
  return patch_json<model::Channel>(path("/channels/", channel_id), req);
}

std::expected<model::Channel, ClientError> ApiClient::create_channel(const model::CreateChannelRequest& req) const {
  return post_json<model::Channel>("/channels", req);
}

std::expected<model::Message, ClientError> ApiClient::edit_message(const wire::Uuid& channel_id,
                                                                   const wire::Uuid& message_id,
                                                                   std::string content) const {
  // path() takes a single identifier, so the message's own is appended afterwards; the tail
  // "/messages/" ends in the slash it needs.
  std::string p = path("/channels/", channel_id, "/messages/");
  message_id.append_to(p);
  // Only the content is filled in; the other two members go out unset.
  return patch_json<model::Message>(p, model::EditMessageRequest{std::move(content), std::nullopt, std::nullopt});
}

std::expected<std::vector<model::Message>, ClientError> ApiClient::list_messages(
    const wire::Uuid& channel_id, std::optional<wire::Uuid> before, std::optional<wire::Uuid> after,
    std::optional<wire::Uuid> around) const {
  HttpRequest r = request("GET", path("/channels/", channel_id, "/messages"));
  // The three anchors are passed on as given; nothing here checks that at most one of them is set.
  wire::append_query(r.url, model::MessageListQuery{before, after, around, 50});
  return call_json<std::vector<model::Message>>(std::move(r));
}

std::expected<model::VoiceJoinResponse, ClientError> ApiClient::voice_join(const wire::Uuid& channel_id) const {
  // Uses call_json directly because this POST has no body to encode.
  return call_json<model::VoiceJoinResponse>(request("POST", path("/channels/", channel_id, "/voice/join")));
}

std::expected<std::vector<model::PermissionOverwrite>, ClientError> ApiClient::list_overwrites(
    const wire::Uuid& channel_id) const {
  return get_decode<std::vector<model::PermissionOverwrite>>(path("/channels/", channel_id, "/overwrites"));
}

std::expected<model::Role, ClientError> ApiClient::update_role(const wire::Uuid& role_id,
                                                               const model::UpdateRoleRequest& req) const {
  return patch_json<model::Role>(path("/roles/", role_id), req);
}

std::expected<model::Role, ClientError> ApiClient::create_role(const model::CreateRoleRequest& req) const {
  return post_json<model::Role>("/roles", req);
}

std::expected<model::CreateBotResponse, ClientError> ApiClient::create_bot(const model::CreateBotRequest& req) const {
  return post_json<model::CreateBotResponse>("/bots", req);
}

std::expected<model::Member, ClientError> ApiClient::set_user_roles(const wire::Uuid& user_id,
                                                                    std::vector<wire::Uuid> role_ids) const {
  // The list is sent as given, also when it is empty.
  return put_json<model::Member>(path("/users/", user_id, "/roles"), model::SetUserRolesRequest{std::move(role_ids)});
}

std::expected<model::Member, ClientError> ApiClient::update_user(const wire::Uuid& user_id,
                                                                 const model::UpdateUserRequest& req) const {
  return patch_json<model::Member>(path("/users/", user_id), req);
}

std::expected<model::Member, ClientError> ApiClient::create_user(const model::CreateUserRequest& req) const {
  return post_json<model::Member>("/users", req);
}

std::expected<model::Webhook, ClientError> ApiClient::create_webhook(const wire::Uuid& channel_id,
                                                                     std::string name) const {
  // Only the name is filled in; the second member stays unset.
  return post_json<model::Webhook>(path("/channels/", channel_id, "/webhooks"),
                                   model::CreateWebhookRequest{std::move(name), std::nullopt});
}

std::expected<std::vector<model::Webhook>, ClientError> ApiClient::list_webhooks(const wire::Uuid& channel_id) const {
  return get_decode<std::vector<model::Webhook>>(path("/channels/", channel_id, "/webhooks"));
}

}  // namespace qm::api
