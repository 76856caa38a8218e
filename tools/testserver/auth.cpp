/*
 * Answers the test server's sign-in, account, consent and client-configuration requests.
 * add_routes registers the handlers and returns an Auth; the stateful handlers hold the same
 * State, so a test can change the answers while the server runs. State is read and written under
 * its mutex. A password sign-in and a confirmed QR poll both call revoke_token(false), which ends
 * an earlier sign-out, before they build the same body with login_answer.
 */
#include "testserver/auth.hpp"

#include "testserver/workspace.hpp"

namespace qm::testserver::auth {

namespace {

// The text of a top-level string member, or none. Enough for the sign-in bodies the client
// writes (compact, keys in a fixed order, values without escapes).
std::optional<std::string> text_member(std::string_view body, std::string_view key) {
  // The quotes and colon are part of the needle, so "password" does not match inside
  // "new_password".
  std::string needle = "\"" + std::string(key) + "\":";
  auto at = body.find(needle);
  if (at == std::string_view::npos) return std::nullopt;
  at += needle.size();
  // A value that does not open with a quote, such as null or a number, counts as absent. At the
  // very end of the body substr gives an empty view, which is unequal too.
  if (body.substr(at, 1) != "\"") return std::nullopt;
  auto end = body.find('"', at + 1);
  if (end == std::string_view::npos) return std::nullopt;
  // For {"login":"minji.kim"} the opening quote is at 9 and the closing one at 19, so 9 characters
  // are taken from 10.
  return std::string(body.substr(at + 1, end - at - 1));
}

std::string login_answer(const TestServer& server) {
  return R"({"token":")" + server.token() + R"(","me":)" + me_json() + "}";
}

Reply login(TestServer& server, const Request& r) {
  auto name = text_member(r.body, "login");
  auto password = text_member(r.body, "password");
  if (text_member(r.body, "client") != "desktop") return Reply::error(400, "bad_request", "client must be desktop");
  // A missing member is an empty optional, which equals none of these names, so it is refused like
  // a wrong one.
  bool known = name == kLogin || name == kOtpLogin || name == kChangeLogin;
  if (!known || password != kPassword)
    return Reply::error(401, "invalid_credentials", "아이디 또는 비밀번호가 올바르지 않습니다.");
  // Checked only after the password, so otp_required also tells the client that name and password
  // were right; it repeats the whole request with the code added.
  if (name == kOtpLogin && text_member(r.body, "otp") != kOtp)
    return Reply::error(401, "otp_required", "휴대폰 인증 앱의 6자리 코드를 입력하세요.");
  if (name == kChangeLogin && text_member(r.body, "new_password") != kNewPassword)
    return Reply::error(403, "password_change_required", "새 비밀번호를 설정해야 합니다.");
  server.revoke_token(false);
  return Reply::json(200, login_answer(server));
}

// The transfer-consent record as a client first finds it: the terms accepted and both
// transfers decided, so a client goes straight to its workspace.
std::string default_consent(std::string_view user_id) {
  return R"({"user_id":")" + std::string(user_id) +
         R"(","terms_version":"terms-2026-11-01-1","terms_accepted":true,"push_version":"push-2026-12-15-1",)"
         R"("push":true,"ai_version":"ai-2026-12-14-1","ai":true})";
}

}  // namespace

std::string me_json(std::string_view user_id) {
  return R"({"invisible":false,"visibility_revision":0,"user":{"id":")" + std::string(user_id) +
         R"(","username":"minji.kim","display_name":"김민지","avatar_url":null,"is_bot":false},)"
         R"("email":"minji.kim@quillmere.test","role_ids":[],"permissions":4429701124})";
}

// A poll leaves the flag set, so later polls with the right key sign in as well.
void Auth::confirm_qr() {
  std::lock_guard lock(state->mutex);
  state->qr_confirmed = true;
}

// Setting the status back to 200 also ends an earlier fail_client_config.
void Auth::set_client_config(std::string json) {
  std::lock_guard lock(state->mutex);
  state->config_status = 200;
  state->config_json = std::move(json);
}

void Auth::fail_client_config(unsigned status) {
  std::lock_guard lock(state->mutex);
  state->config_status = status;
}

// The handlers keep a bare pointer to the server, which must outlive them, and their own share of
// the state, so the returned Auth may go first.
Auth add_routes(TestServer& server) {
  Auth auth;
  auto state = auth.state;
  TestServer* s = &server;
  server.route(
      "POST", "/api/v1/auth/login", [s](const Request& r) { return login(*s, r); }, false);
  server.route(
      "POST", "/api/v1/auth/qr/start",
      [](const Request& r) {
        if (text_member(r.body, "client") != "desktop")
          return Reply::error(400, "bad_request", "client must be desktop");
        return Reply::json(200, R"({"image":"data:image/png;base64,iVBORw0KGgo=","poll_key":")" +
                                    std::string(kPollKey) + R"(","number":")" + std::string(kQrNumber) + R"("})");
      },
      false);
  server.route(
      "POST", "/api/v1/auth/qr/poll",
      [s, state](const Request& r) {
        if (text_member(r.body, "poll_key") != kPollKey)
          return Reply::error(404, "qr_expired", "QR 코드가 만료되었습니다.");
        std::lock_guard lock(state->mutex);
        // The answer is JSON null with white space around it, so a client has to parse the body,
        // not compare it.
        if (!state->qr_confirmed) return Reply::json(200, " null\n");
        s->revoke_token(false);
        return Reply::json(200, login_answer(*s));
      },
      false);
  // Another user (TestServer::add_user) gets its own id under the same profile.
  server.route("GET", "/api/v1/users/@me",
               [](const Request& r) { return Reply::json(200, r.user_id.empty() ? me_json() : me_json(r.user_id)); });
  // One record per user; a PUT replaces it with the object the client sends.
  server.route("GET", "/api/v1/users/@me/transfer-consent", [state](const Request& r) {
    // An empty user_id stands for the seeded account.
    std::string user = r.user_id.empty() ? std::string(workspace::kMe) : r.user_id;
    std::lock_guard lock(state->mutex);
    auto kept = state->consent.find(user);
    return Reply::json(200, kept == state->consent.end() ? default_consent(user) : kept->second);
  });
  server.route("PUT", "/api/v1/users/@me/transfer-consent", [state](const Request& r) {
    std::string user = r.user_id.empty() ? std::string(workspace::kMe) : r.user_id;
    auto body = std::string_view(r.body);
    // Only the outer braces and the caller's own id in compact form are checked; a space after the
    // colon is refused.
    bool object = body.starts_with('{') && body.ends_with('}');
    if (!object || body.find(R"("user_id":")" + user + "\"") == std::string_view::npos)
      return Reply::error(400, "bad_request", "동의 기록이 올바르지 않습니다.");
    std::lock_guard lock(state->mutex);
    state->consent[user] = r.body;
    return Reply::json(200, r.body);
  });
  server.route("GET", "/api/v1/client-config", [state](const Request&) {
    std::lock_guard lock(state->mutex);
    if (state->config_status != 200)
      return Reply::error(state->config_status, "config_unavailable", "설정을 읽을 수 없습니다.");
    return Reply::json(200, state->config_json);
  });
  server.route("POST", "/api/v1/auth/logout", [s](const Request&) {
    s->revoke_token(true);
    return Reply::json(200, "");
  });
  return auth;
}

}  // namespace qm::testserver::auth
