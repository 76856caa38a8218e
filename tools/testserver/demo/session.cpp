/*
 * Signs users of the demo in and out and answers the requests about their own account. A login is
 * resolved to a user id, its password is checked against a salted hash, and a random token is
 * returned while the store keeps the token's digest. Later requests come back through the lookup
 * given to the server, which hashes the token and finds that record again. The demo account's
 * first password lives in a setting, but a record under "passwords" takes precedence at sign-in
 * once there is one.
 */
#include "testserver/demo/session.hpp"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/sha.h>

#include <array>

#include "testserver/auth.hpp"
#include "testserver/demo/areas.hpp"
#include "testserver/workspace.hpp"
#include "wire/random.hpp"
#include "wire/text.hpp"

namespace qm::testserver::demo {

namespace {

// The count is not stored beside the hash, so changing it makes every password kept so far stop
// matching.
constexpr int kRounds = 60'000;
constexpr std::string_view kPasswordKey = "account.password";

// A QR code's picture for the sign-in screen (a valid PNG; the demo has no phone to scan it).
constexpr std::string_view kQrImage =
    "data:image/"
    "png;base64,"
    "iVBORw0KGgoAAAANSUhEUgAAAHQAAAB0AQAAAAB84SuKAAAAxklEQVR42sWVyw3DMAxDuQH331IbqKScfnIUC7RJEOjlYFgkraDvF37OAOhnioDZTW"
    "HRRcJQVbqnyLi03DesrVTM7kdi3Ppb8MjYlvKt74bnoj98+LtgiSlBJIkqBlx2A7Ck1QF3OUy249rfkrVcTUNAxjV+"
    "aD9qKWBFUTCNRdw8y0mSYsCQGTpOs27CfEaJiHhc8IHg5eeST5573gz4zBOOGREbZMlIE7IiBRvSKXsceCYl7EQoS6pe82jDZ55j8pjwf/"
    "9fD0jazcb1MnOCAAAAAElFTkSuQmCC";

std::string random_hex(std::size_t bytes) {
  std::vector<std::uint8_t> raw(bytes);
  wire::fill_random(raw);
  return wire::to_hex(raw);
}

std::string derive(std::string_view password, std::span<const std::uint8_t> salt) {
  std::array<std::uint8_t, 32> key{};
  PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()), salt.data(), static_cast<int>(salt.size()),
                    kRounds, EVP_sha256(), static_cast<int>(key.size()), key.data());
  return wire::to_hex(key);
}

// CRYPTO_memcmp reads the same number of bytes from both sides, so the sizes must be equal before
// it runs.
bool same_text(std::string_view a, std::string_view b) {
  return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

// "salt:key" of a new password.
std::string hashed(std::string_view password) {
  // A new salt each time gives two accounts with the same password different text. The 16 bytes
  // become 32 hex digits, so the colon is at index 32 and the 64 digits of the key follow it.
  std::array<std::uint8_t, 16> salt{};
  wire::fill_random(salt);
  return wire::to_hex(salt) + ":" + derive(password, salt);
}

bool hash_matches(const std::string& kept, std::string_view password) {
  auto colon = kept.find(':');
  // Text without a colon, or with a salt that is not hexadecimal, matches no password.
  if (colon == std::string::npos) return false;
  auto salt = wire::from_hex(std::string_view(kept).substr(0, colon));
  return salt && same_text(kept.substr(colon + 1), derive(password, *salt));
}

// The account a sign-in names: the demo account's login, or a member's user name (an
// account an administrator made, with a kept password).
std::optional<std::string> account_of(const Demo& demo, std::string_view login) {
  // Tested before the members, so a member with the same user name cannot take over the demo
  // login.
  if (login == kDemoLogin) return std::string(workspace::kMe);
  for (const auto& m : demo.store.list("members")) {
    const Value* u = member(m, "user");
    // A member without a kept password is passed over. The sign-in route depends on this: it falls
    // back to the demo account's password when no record exists, and such a member would otherwise
    // get in with it.
    if (u && text(*u, "username") == login && demo.store.get("passwords", text(*u, "id"))) return text(*u, "id");
  }
  return std::nullopt;
}

bool disabled(const Demo& demo, std::string_view user) {
  // A user with no member record, or a record without the flag, counts as enabled.
  auto m = demo.store.get("members", user);
  const Value* off = m ? member(*m, "is_disabled") : nullptr;
  return off && *off == Value(true);
}

Value account(const Demo& demo, const std::string& user) {
  auto kept = demo.store.get("accounts", user);
  return kept ? *kept : parse_json(auth::me_json(user));
}

}  // namespace

std::string new_password(Store& store) {
  static constexpr char kAlphabet[] = "abcdefghijkmnpqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ23456789";
  std::array<unsigned char, 16> raw{};
  wire::fill_random(raw);
  std::string password;
  for (unsigned char b : raw) password += kAlphabet[b % (sizeof kAlphabet - 1)];
  store.set_setting(kPasswordKey, hashed(password));
  return password;
}

bool password_matches(const Store& store, std::string_view password) {
  // Until new_password has stored a hash there is no setting, and every password is refused.
  auto kept = store.setting(kPasswordKey);
  return kept && hash_matches(*kept, password);
}

void set_password(Store& store, std::string_view user, std::string_view password, bool temporary) {
  // Hash and flag are written as one record, so a new password also replaces the old temporary
  // state.
  store.put_keyed("passwords", user,
                  Value(Value::Object{{"hash", Value(hashed(password))}, {"temporary", Value(temporary)}}));
}

// No salt is used here because the digest serves as a lookup key: the same token must give the
// same text each time.
std::string sha256_hex(std::string_view text) {
  std::array<std::uint8_t, SHA256_DIGEST_LENGTH> digest{};
  SHA256(reinterpret_cast<const unsigned char*>(text.data()), text.size(), digest.data());
  return wire::to_hex(digest);
}

bool digest_matches(std::string_view kept, std::string_view secret) { return same_text(kept, sha256_hex(secret)); }

std::string open_session(Store& store, std::string_view user) {
  // The prefix has 8 characters and the random part 64, so a token is 72 long. It can't be
  // recovered from the store later, since the record's id is its digest.
  std::string token = "qm-demo-" + random_hex(32);
  Value record(Value::Object{
      {"id", Value(sha256_hex(token))}, {"user_id", Value(std::string(user))}, {"created_at", Value(now())}});
  store.put("sessions", record);
  return token;
}

std::optional<Session> find_session(const Store& store, std::string_view token) {
  auto record = store.get("sessions", sha256_hex(token));
  if (!record) return std::nullopt;
  // The presence of "signed_out_at" is what marks a session as ended; its value is not looked at.
  return Session{text(*record, "user_id"), member(*record, "signed_out_at") != nullptr};
}

// A signed-out session is kept (by its hash) so that its late requests read as signed out.
void close_session(Store& store, std::string_view token) {
  auto record = store.get("sessions", sha256_hex(token));
  if (!record) return;
  set(*record, "signed_out_at", now());
  store.put("sessions", *record);
}

void close_sessions_of(Store& store, std::string_view user) {
  for (auto record : store.list("sessions")) {
    // Sessions already ended are skipped, so they keep the time of their first sign-out.
    if (text(record, "user_id") != user || member(record, "signed_out_at")) continue;
    set(record, "signed_out_at", now());
    store.put("sessions", record);
  }
}

// The handlers hold `demo` by reference, so it must outlive the server that calls them.
void add_session_routes(Demo& demo) {
  demo.seed([](Demo& d) {
    for (std::string_view user : {workspace::kMe}) d.store.put_keyed("accounts", user, parse_json(auth::me_json(user)));
  });
  // A token the demo never issued (one kept by a client from before a --fresh start) reads as
  // signed out too, so the client hears a 401 it can open and goes back to the sign-in.
  demo.server.set_session_lookup([&demo](const std::string& token) {
    return find_session(demo.store, token).value_or(Session{{}, true});
  });

  demo.route(
      "POST", "/api/v1/auth/login",
      [&demo](const Call& call) {
        auto body = object_body(call.request);
        if (!body) return body.error();
        static const Field kFields[] = {{.name = "login", .required = true, .max = 200, .label = "아이디"},
                                        {.name = "password", .required = true, .max = 200, .label = "비밀번호"}};
        if (auto refused = check(*body, kFields, true)) return *refused;
        auto user = account_of(demo, text(*body, "login"));
        auto kept = user ? demo.store.get("passwords", *user) : std::nullopt;
        // A kept record decides alone. Without one the user can only be the demo account, because
        // account_of returns a member only if a password is kept for it.
        bool known = user && (kept ? hash_matches(text(*kept, "hash"), text(*body, "password"))
                                   : password_matches(demo.store, text(*body, "password")));
        // An unknown login and a wrong password get the same answer, so the reply does not tell
        // which logins exist.
        if (!known) return Reply::error(401, "invalid_credentials", "아이디 또는 비밀번호가 올바르지 않습니다.");
        // Comes after the password check, so only someone who knows the password learns that the
        // account is suspended.
        if (disabled(demo, *user))
          return Reply::error(403, "account_disabled", "정지된 계정입니다. 관리자에게 문의하세요.");
        // A temporary password signs in once a new one is given, which replaces it.
        if (kept && *member(*kept, "temporary") == Value(true)) {
          // This member is not in kFields, so its length is checked by hand. The first try with a
          // temporary password gets the 403, and the client then repeats the login with
          // "new_password" added. A refusal on the way leaves the temporary password in force.
          std::string fresh = text(*body, "new_password");
          if (fresh.empty()) return Reply::error(403, "password_change_required", "새 비밀번호를 설정해야 합니다.");
          if (fresh.size() < 8 || fresh.size() > 128) return bad_request("새 비밀번호는 8자 이상으로 입력하세요.");
          if (fresh == text(*body, "password")) return bad_request("임시 비밀번호와 다른 비밀번호를 입력하세요.");
          set_password(demo.store, *user, fresh, false);
        }
        // The session is opened last, so a refused sign-in leaves no record behind.
        Value answer(Value::Object{{"token", Value(open_session(demo.store, *user))}, {"me", account(demo, *user)}});
        return json_reply(200, answer);
      },
      false);
  demo.route("POST", "/api/v1/auth/logout", [&demo](const Call& call) {
    // Ends the caller's own session only; the main token of a test run is revoked as before.
    if (call.request.token == demo.server.token())
      demo.server.revoke_token(true);
    else
      close_session(demo.store, call.request.token);
    return Reply::json(200, "");
  });
  demo.route(
      "POST", "/api/v1/auth/qr/start",
      [](const Call&) {
        Value answer(Value::Object{{"image", Value(std::string(kQrImage))},
                                   {"poll_key", Value("qr-" + random_hex(12))},
                                   {"number", Value(std::string(auth::kQrNumber))}});
        return json_reply(200, answer);
      },
      false);
  // Nobody scans the demo's code: every poll is still waiting.
  demo.route(
      "POST", "/api/v1/auth/qr/poll", [](const Call&) { return Reply::json(200, "null"); }, false);
  demo.route("GET", "/api/v1/users/@me",
             [&demo](const Call& call) { return json_reply(200, account(demo, call.user)); });
  demo.route("GET", "/api/v1/client-config", [](const Call&) {
    return Reply::json(200, R"({"max_upload_bytes":104857600,"ice_servers":[],"p2p_relay":"auto",)"
                            R"("p2p_relay_max_mb":0,"p2p_restart":true})");
  });
  demo.route("GET", "/api/v1/users/@me/transfer-consent", [&demo](const Call& call) {
    // Until the user has sent a choice, the answer is a fixed record with everything accepted.
    auto kept = demo.store.get("consent", call.user);
    if (kept) return json_reply(200, *kept);
    return Reply::json(
        200, R"({"user_id":")" + call.user +
                 R"(","terms_version":"terms-2026-11-01-1","terms_accepted":true,)"
                 R"("push_version":"push-2026-12-15-1","push":true,"ai_version":"ai-2026-12-14-1","ai":true})");
  });
  demo.route("PUT", "/api/v1/users/@me/transfer-consent", [&demo](const Call& call) {
    auto body = object_body(call.request);
    if (!body) return body.error();
    static const Field kFields[] = {{.name = "user_id", .type = Type::Id, .required = true, .nullable = false},
                                    {.name = "terms_version", .required = true, .max = 100},
                                    {.name = "terms_accepted", .type = Type::Bool, .required = true},
                                    {.name = "push", .type = Type::Bool},
                                    {.name = "ai", .type = Type::Bool}};
    if (auto refused = check(*body, kFields, true)) return *refused;
    // The record names its user, and it must be the caller, under whose id it is stored.
    if (text(*body, "user_id") != call.user) return bad_request("동의 기록이 올바르지 않습니다.");
    demo.store.put_keyed("consent", call.user, *body);
    return json_reply(200, *body);
  });
}

}  // namespace qm::testserver::demo
