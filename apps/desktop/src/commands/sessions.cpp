// Signing in (password and QR code), restoring the stored sign-in, signing out, the last
// server, and the commands that use the signed-in session's gateway and configuration.

#include "commands/args.hpp"
#include "commands/rest.hpp"
#include "commands/table.hpp"
#include "runtime/log.hpp"
#include "wire/writer.hpp"

namespace qm::desktop::commands {

using api::ApiClient;
using wire::Uuid;

namespace {

constexpr std::string_view kSaveFailed =
    "자동 로그인 정보를 저장할 수 없습니다. 자동 로그인을 해제하고 다시 시도해 주세요.";
constexpr std::string_view kClearFailed =
    "기존 자동 로그인 정보를 삭제할 수 없습니다. 앱 설정 폴더의 접근 권한을 확인해 주세요.";
constexpr std::string_view kLogoutClearFailed =
    "이 PC에서 자동 로그인 정보를 삭제하지 못했습니다. 앱 설정 폴더의 접근 권한을 확인해 주세요.";
constexpr std::string_view kRestoreReadFailed =
    "자동 로그인 정보를 읽지 못했습니다. 기기 보안 저장소와 앱 설정 폴더를 확인해 주세요.";

// A channel the page opened for this call ({"__channel": id}). The sign-in asks no question
// over it, so nothing is ever sent on it.
struct PageChannel {
  std::uint64_t id = 0;
  static constexpr std::string_view wire_name = "Channel";
  static auto wire_fields() { return std::tuple{wire::field("__channel", &PageChannel::id)}; }
};

// The answer of a completed sign-in.
struct LoginResult {
  std::string server_url;
  model::Me me;
  static constexpr std::string_view wire_name = "LoginResult";
  static auto wire_fields() {
    return std::tuple{wire::field("server_url", &LoginResult::server_url), wire::field("me", &LoginResult::me)};
  }
};

struct QrStartRequest {
  std::string client = "desktop";
  static constexpr std::string_view wire_name = "QrStartRequest";
  static auto wire_fields() { return std::tuple{wire::field("client", &QrStartRequest::client)}; }
};

struct QrPollRequest {
  std::string poll_key;
  static constexpr std::string_view wire_name = "QrPollRequest";
  static auto wire_fields() { return std::tuple{wire::field("poll_key", &QrPollRequest::poll_key)}; }
};

Outcome failed(const api::ClientError& e) { return rejected(CommandError::from_client_error(e)); }

// Every value that crosses a co_await below is named first: g++ 12 destroys temporaries of
// a co_await expression twice.

std::expected<ApiClient, api::ClientError> client_for(Context& ctx, std::string_view server, std::string token = {}) {
  return ApiClient::create(server, std::move(token), ctx.state.session_settings().base_folder);
}

// A plain sign-in exchange whose reply must read as T.
template <class T, class Body>
runtime::Task<std::expected<T, api::ClientError>> post_sign_in(Context& ctx, const ApiClient& client,
                                                               std::string_view path, const Body& body) {
  auto call = [&client, path = std::string(path), json = wire::to_json(body)] { return client.post_plain(path, json); };
  auto reply = co_await ctx.rt.blocking(std::move(call));
  if (!reply) co_return std::unexpected(std::move(reply.error()));
  auto decoded = wire::from_text<T>(*reply);
  if (!decoded) co_return std::unexpected(api::bad_reply(decoded.error()));
  co_return std::move(*decoded);
}

// Starts the session for `client` and puts it in place of the one held, under a slot that
// is already locked. The start clears the user's leftover pastes that no restored share uses.
void install(Context& ctx, shell::AppState::Slot& slot, ApiClient client, const model::Me& me) {
  auto session = shell::start_signed_in_session(ctx.rt, ctx.state, std::move(client), me.user.id);
  // The old session ends before the new one is visible, and its files with it.
  if (*slot) ctx.state.files().clear();
  slot->reset();
  slot->emplace(std::move(session));
}

bool is_unauthorized(const api::ClientError& e) {
  const auto* api = std::get_if<api::ClientError::Api>(&e.kind);
  return api && api->status == 401;
}

// The server's trailing "/" removed, surrounding white space trimmed.
std::string comparable_server(std::string_view text) {
  auto first = text.find_first_not_of(" \t\r\n\f\v");
  if (first == std::string_view::npos) return {};
  text = text.substr(first, text.find_last_not_of(" \t\r\n\f\v") - first + 1);
  while (text.ends_with('/')) text.remove_suffix(1);
  return std::string(text);
}

}  // namespace

runtime::Task<Outcome> finish_login(Context& ctx, ApiClient client, std::string token, model::Me me, bool auto_login) {
  LoginResult result{client.server_url(), me};
  {
    // One hold of the session lock covers the save and the swap, so the stored sign-in is
    // always that of the session held.
    auto slot = co_await ctx.state.lock_session();
    const auto& store = ctx.state.store();
    auto save = [&store, &result, &token, auto_login] {
      return store.save_session(result.server_url, token, auto_login);
    };
    auto saved = co_await ctx.rt.blocking(std::move(save));
    if (saved) {
      install(ctx, slot, std::move(client), me);
      co_return resolved(result);
    }
    runtime::log(runtime::LogLevel::Warn, "qm_desktop_lib::commands", "could not update automatic login",
                 {{"error", saved.error()}});
  }
  // Undo the sign-in on the server; its outcome changes nothing here.
  auto logout = [&client] { return client.logout(); };
  auto ended = co_await ctx.rt.blocking(std::move(logout));
  (void)ended;
  co_return rejected(CommandError::file(std::string(auto_login ? kSaveFailed : kClearFailed)));
}

runtime::Task<Outcome> login(Context& ctx, Invocation& inv) {
  auto args = read_args<std::string, std::string, std::string, bool, PageChannel, std::optional<std::string>,
                        std::optional<std::string>>(inv, "serverUrl", "login", "password", "autoLogin", "visibility",
                                                    "otp", "newPassword");
  if (!args) co_return rejected_text(args.error());
  auto& [server, name, password, auto_login, visibility, otp, new_password] = *args;
  auto client = client_for(ctx, server);
  if (!client) co_return failed(client.error());
  model::LoginRequest body{
      name,         model::Secret(std::move(password)),
      "desktop",    otp,
      std::nullopt, new_password ? std::optional(model::Secret(std::move(*new_password))) : std::nullopt};
  auto answer = co_await post_sign_in<model::LoginResponse>(ctx, *client, "/auth/login", body);
  if (!answer) co_return failed(answer.error());
  std::string token = answer->token.reveal();
  ApiClient signed_in = client->with_token(token);
  model::Me me = std::move(answer->me);
  auto out = co_await finish_login(ctx, std::move(signed_in), std::move(token), std::move(me), auto_login);
  co_return out;
}

runtime::Task<Outcome> qr_start(Context& ctx, Invocation& inv) {
  auto args = read_args<std::string>(inv, "serverUrl");
  if (!args) co_return rejected_text(args.error());
  auto client = client_for(ctx, std::get<0>(*args));
  if (!client) co_return failed(client.error());
  QrStartRequest body;
  auto ticket = co_await post_sign_in<model::QrLogin>(ctx, *client, "/auth/qr/start", body);
  if (!ticket) co_return failed(ticket.error());
  co_return resolved(*ticket);
}

runtime::Task<Outcome> qr_poll(Context& ctx, Invocation& inv) {
  auto args = read_args<std::string, std::string, PageChannel>(inv, "serverUrl", "pollKey", "visibility");
  if (!args) co_return rejected_text(args.error());
  auto& [server, poll_key, visibility] = *args;
  auto client = client_for(ctx, server);
  if (!client) co_return failed(client.error());
  // The reply is read here rather than as a record: null means "not confirmed yet".
  auto call = [&client, json = wire::to_json(QrPollRequest{poll_key})] {
    return client->post_plain("/auth/qr/poll", json);
  };
  auto reply = co_await ctx.rt.blocking(std::move(call));
  if (!reply) co_return failed(reply.error());
  std::string_view text = *reply;
  auto first = text.find_first_not_of(" \t\r\n");
  if (first != std::string_view::npos && text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1) == "null")
    co_return resolved_null();
  auto answer = wire::from_text<model::LoginResponse>(text);
  if (!answer) co_return failed(api::bad_reply(answer.error()));
  std::string token = answer->token.reveal();
  ApiClient signed_in = client->with_token(token);
  model::Me me = std::move(answer->me);
  auto out = co_await finish_login(ctx, std::move(signed_in), std::move(token), std::move(me), false);
  co_return out;
}

runtime::Task<Outcome> restore_session(Context& ctx, Invocation&) {
  const auto& store = ctx.state.store();
  auto load = [&store] { return store.load_stored_session(); };
  auto loaded = co_await ctx.rt.blocking(std::move(load));
  if (!loaded) {
    // The store's texts never quote the secret.
    runtime::log(runtime::LogLevel::Warn, "qm_desktop_lib::commands", "could not read automatic login",
                 {{"error", loaded.error()}});
    co_return rejected(CommandError::file(std::string(kRestoreReadFailed)));
  }
  if (!*loaded) co_return resolved_null();
  const model::StoredSession& stored = **loaded;
  std::string wanted = comparable_server(ctx.state.default_server().value_or(""));
  std::string have = stored.server_url;
  while (have.ends_with('/')) have.pop_back();
  if (wanted.empty() || have != wanted) co_return resolved_null();

  auto client = client_for(ctx, stored.server_url, stored.token.reveal());
  if (!client) co_return failed(client.error());
  auto fetch = [&client] { return client->get_decode<model::Me>("/users/@me"); };
  auto me = co_await ctx.rt.blocking(std::move(fetch));
  if (!me) {
    if (!is_unauthorized(me.error())) co_return failed(me.error());
    // The token is no longer valid: forget it.
    auto clear = [&store] { return store.clear_stored_session(); };
    auto cleared = co_await ctx.rt.blocking(std::move(clear));
    (void)cleared;
    co_return resolved_null();
  }
  LoginResult result{client->server_url(), *me};
  auto slot = co_await ctx.state.lock_session();
  install(ctx, slot, std::move(*client), *me);
  co_return resolved(result);
}

runtime::Task<Outcome> logout(Context& ctx, Invocation&) {
  const auto& store = ctx.state.store();
  auto clear = [&store] { return store.clear_stored_session(); };
  auto cleared = co_await ctx.rt.blocking(std::move(clear));
  {
    auto slot = co_await ctx.state.lock_session();
    if (*slot) {
      // Commands that need the session wait until the server has ended it.
      auto end = [&client = (*slot)->client] { return client.logout(); };
      auto ended = co_await ctx.rt.blocking(std::move(end));
      (void)ended;
      slot->reset();
    }
  }
  // The picked files, pastes and image cache go; running transfers stop, and so do the
  // requests waiting for files through the server's storage and the voice room.
  ctx.state.files().clear();
  ctx.state.cloud().cancel_all();
  co_await ctx.state.media().leave();
  if (!cleared) co_return rejected(CommandError::file(std::string(kLogoutClearFailed)));
  co_return resolved_null();
}

runtime::Task<Outcome> last_server_url(Context& ctx, Invocation&) {
  const auto& store = ctx.state.store();
  auto read = [&store] { return store.last_server(); };
  auto last = co_await ctx.rt.blocking(std::move(read));
  if (!last) co_return resolved_null();
  Outcome o{true, {}};
  wire::write_string(o.json, *last);
  co_return o;
}

runtime::Task<Outcome> client_config(Context& ctx, Invocation&) {
  std::optional<model::ClientConfig> held;
  std::optional<ApiClient> client;
  {
    auto slot = co_await ctx.state.lock_session();
    if (!*slot) co_return rejected(CommandError::unauthorized());
    held = (*slot)->config->get();
    client = (*slot)->client;
  }
  if (held) co_return resolved(*held);
  // Not stored yet: ask the server, and leave the holder to the session's own task.
  auto fetch = [&client] { return client->client_config(); };
  auto fetched = co_await ctx.rt.blocking(std::move(fetch));
  co_return answer(fetched);
}

runtime::Task<Outcome> reconnect_now(Context& ctx, Invocation&) {
  auto slot = co_await ctx.state.lock_session();
  if (*slot && (*slot)->gateway) (*slot)->gateway->reconnect_now();
  co_return resolved_null();
}

runtime::Task<Outcome> send_typing(Context& ctx, Invocation& inv) {
  auto args = read_args<Uuid>(inv, "channelId");
  if (!args) co_return rejected_text(args.error());
  auto slot = co_await ctx.state.lock_session();
  if (*slot && (*slot)->gateway)
    (*slot)->gateway->send_op(gateway::ClientOp{gateway::ClientOp::Typing{std::get<0>(*args)}});
  co_return resolved_null();
}

runtime::Task<Outcome> send_message(Context& ctx, Invocation& inv) {
  auto args = read_args<Uuid, std::string, std::optional<Uuid>, std::optional<Uuid>, std::optional<bool>>(
      inv, "channelId", "content", "replyTo", "threadId", "alsoInChannel");
  if (!args) co_return rejected_text(args.error());
  auto& [channel, content, reply_to, thread_id, also] = *args;
  model::SendMessageRequest body;
  body.content = std::move(content);
  body.reply_to = reply_to;
  body.thread_id = thread_id;
  body.also_in_channel = also.value_or(false);
  auto call = [channel, body = std::move(body)](const ApiClient& c) { return c.send_message(channel, body); };
  co_return co_await rest_call(ctx, std::move(call));
}

runtime::Task<Outcome> delete_message(Context& ctx, Invocation& inv) {
  auto args = read_args<Uuid, Uuid>(inv, "channelId", "messageId");
  if (!args) co_return rejected_text(args.error());
  std::string path = "/channels/";
  std::get<0>(*args).append_to(path);
  path.append("/messages/");
  std::get<1>(*args).append_to(path);
  auto call = [path](const ApiClient& c) { return c.call_sealed_raw(path); };
  co_return co_await rest_call(ctx, std::move(call));
}

}  // namespace qm::desktop::commands
