// Signing in, restoring, signing out and the session's own commands, through the real
// dispatch against the test server, with the automatic login kept by a real Secret Service
// (the test runs under scripts/with-keyring.sh).

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <thread>

#include "commands/tests/harness.hpp"
#include "probe/run_probe.hpp"
#include "tests/support/eventually.hpp"
#include "tests/support/run_on.hpp"
#include "testserver/auth.hpp"
#include "testserver/gateway.hpp"

namespace qm::desktop::commands {
namespace {

using qm::testing::eventually;
using testing::Harness;
using namespace std::chrono_literals;
namespace auth = testserver::auth;

// Each test calls commands through the harness and then compares three views: the command's JSON
// answer, the requests the test server recorded, and what the client's state and store now hold.
// The harness member comes first because the login routes are added to its server while the
// fixture is being built. server_auth stays at hand so that a test can change the server's
// behaviour in the middle of a run, for example confirm a QR code or make the settings fail.
struct SignIn : ::testing::Test {
  Harness h;
  auth::Auth server_auth = auth::add_routes(*h.server);

  // Two extra slashes are put after the server address, so the comparisons with the bare base URL
  // also prove that they are stripped. `extra` is spliced in unescaped just before the closing
  // brace and must therefore start with a comma, as in ,"otp":"246810".
  std::string login_args(std::string_view login, bool auto_login, std::string_view extra = "") const {
    return R"({"serverUrl":")" + h.server->base_url() + R"(//","login":")" + std::string(login) +
           R"(","password":"correct horse","autoLogin":)" + (auto_login ? "true" : "false") +
           R"(,"visibility":{"__channel":1})" + std::string(extra) + "}";
  }
  // The tests compare this with the whole answer as text, so key order and spacing count. The
  // address in it is the one without trailing slashes.
  std::string login_result() const {
    return R"({"server_url":")" + h.server->base_url() + R"(","me":)" + auth::me_json() + "}";
  }
  // Two layers are unwrapped here: a failed read fails the test, while a successful read with
  // nothing stored gives nullopt. Both return nullopt, but only the first leaves a failure behind.
  std::optional<model::StoredSession> stored() const {
    auto s = h.state.store().load_stored_session();
    EXPECT_TRUE(s) << s.error();
    return s ? *s : std::nullopt;
  }
  // The requests to `path`, in order.
  std::vector<testserver::SeenRequest> requests(std::string_view path) const {
    std::vector<testserver::SeenRequest> out;
    for (auto& r : h.server->seen())
      if (r.target == path) out.push_back(r);
    // The target is compared whole, so a query string or a longer path does not count as a match.
    return out;
  }
  // Whether a session is held, and whether it has a gateway.
  std::pair<bool, bool> held() {
    // The session sits behind a lock that is awaited, so a small coroutine looks at it and hands
    // the result to the test thread through this promise. The references given to the coroutine
    // stay valid because the test thread blocks in get() until the value is set.
    std::promise<std::pair<bool, bool>> p;
    auto look = [](shell::AppState& state, std::promise<std::pair<bool, bool>>& out) -> runtime::Task<> {
      std::pair<bool, bool> seen;
      {
        auto slot = co_await state.lock_session();
        // The gateway is looked at only when a session is held, so the pair can be (false,false),
        // (true,false) or (true,true), but never (false,true).
        seen = {slot->has_value(), *slot && (*slot)->gateway.has_value()};
      }
      out.set_value(seen);  // only once the lock is back: the state may go right after
    };
    h.rt.spawn_detached(look(h.state, p));
    return p.get_future().get();
  }
  // Nothing the tests see may hold the token or the password.
  void expect_no_secret(std::string_view text) const {
    // The whole text is printed on failure, which shows where in an answer or file the secret
    // turned up.
    EXPECT_EQ(text.find(h.server->token()), std::string_view::npos) << text;
    EXPECT_EQ(text.find("correct horse"), std::string_view::npos) << text;
  }
};

TEST_F(SignIn, PasswordSignInSendsThePlainRequestStoresTheSessionAndStartsIt) {
  Outcome o = h.invoke("login", login_args(auth::kLogin, true));
  EXPECT_EQ(o, (Outcome{true, login_result()}));
  expect_no_secret(o.json);
  auto sent = requests("/api/v1/auth/login");
  ASSERT_EQ(sent.size(), 1u);
  // Comparing the whole body shows two things: fields that were not given go out as explicit
  // nulls, and autoLogin and visibility stay on this side and are not sent to the server.
  EXPECT_EQ(
      sent[0].body,
      R"({"login":"minji.kim","password":"correct horse","client":"desktop","otp":null,"email_code":null,"new_password":null})");
  EXPECT_EQ(sent[0].header("Authorization"), nullptr);
  EXPECT_EQ(sent[0].opened, std::nullopt) << "sign-in is not sealed";

  auto s = stored();
  // Stops the test here when nothing was stored, because the next lines dereference the value.
  ASSERT_TRUE(s);
  EXPECT_EQ(s->server_url, h.server->base_url());
  EXPECT_EQ(s->token.reveal(), h.server->token());
  EXPECT_EQ(h.state.store().last_server(), h.server->base_url()) << "trailing slashes removed";
  EXPECT_EQ(held(), std::make_pair(true, true));
  // The session's gateway connects with the new token, and the bridge tells the page.
  EXPECT_TRUE(h.server->gateway().wait_for([](const auto& c) { return !c.empty() && c[0].status == 101; }));
  // The recorded payload is JSON text, so the word is expected with its quotes.
  const testing::Recorder::Event connected{"gateway://status", R"("connected")"};
  auto told = [&] {
    auto events = h.recorder.seen();
    return std::ranges::find(events, connected) != events.end();
  };
  // The server sees the connection open before the client has necessarily reported it, so the
  // recorder is polled rather than read once.
  EXPECT_TRUE(eventually(told));
  auto events = h.recorder.seen();
  // Without an idle source nothing about idleness is reported.
  EXPECT_TRUE(std::ranges::none_of(events, [](const auto& e) { return e.name == "gateway://idle"; }));

  // The data folder holds no token or password.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(h.home.path / "data")) {
    // This runs while automatic login is still on, the state in which the token has to be kept
    // somewhere. The files are read as raw bytes so that binary formats are searched too.
    std::ifstream in(entry.path(), std::ios::binary);
    std::string content((std::istreambuf_iterator<char>(in)), {});
    expect_no_secret(content);
  }

  // Without automatic login the stored session goes and the last server stays.
  EXPECT_TRUE(h.invoke("login", login_args(auth::kLogin, false)).ok);
  EXPECT_EQ(stored(), std::nullopt);
  EXPECT_EQ(h.state.store().last_server(), h.server->base_url());
}

// An empty `code` marks a case that must succeed. The table runs top to bottom with one login
// request per row, and the indexes used after the loop depend on that: sent[2] is the row with the
// one-time code, sent[4] the one with the new password.
TEST_F(SignIn, ServerRefusalsKeepTheirCodeAndTheFollowUpStepsSendWhatTheyCarry) {
  struct Case {
    std::string_view login, extra, code;
  };
  const Case cases[] = {
      {"nobody", "", "invalid_credentials"},
      {auth::kOtpLogin, "", "otp_required"},
      {auth::kOtpLogin, R"(,"otp":"246810")", ""},
      {auth::kChangeLogin, R"(,"newPassword":null)", "password_change_required"},
      {auth::kChangeLogin, R"(,"newPassword":"battery staple")", ""},
  };
  for (const auto& c : cases) {
    Outcome o = h.invoke("login", login_args(c.login, false, c.extra));
    // Names the row in any failure below, since all rows share the same expectations.
    SCOPED_TRACE(std::string(c.login) + std::string(c.extra));
    if (c.code.empty()) {
      EXPECT_EQ(o, (Outcome{true, login_result()}));
    } else {
      EXPECT_FALSE(o.ok);
      // Only the code is fixed; the message may be any text, so the comparison stops at its
      // opening quote.
      EXPECT_TRUE(o.json.starts_with(R"({"code":")" + std::string(c.code) + R"(","message":")")) << o.json;
    }
  }
  auto sent = requests("/api/v1/auth/login");
  // Five rows and five requests: a refusal is passed on to the caller and not tried again behind
  // its back.
  ASSERT_EQ(sent.size(), 5u);
  // The follow-up value goes into its own field while the other two stay null; here the code
  // 246810 is sent as otp.
  EXPECT_NE(sent[2].body.find(R"("otp":"246810","email_code":null,"new_password":null)"), std::string::npos);
  EXPECT_NE(sent[4].body.find(R"("otp":null,"email_code":null,"new_password":"battery staple")"), std::string::npos);
}

TEST_F(SignIn, ASecondSignInEndsTheFirstSession) {
  ASSERT_TRUE(h.invoke("login", login_args(auth::kLogin, false)).ok);
  auto& gw = h.server->gateway();
  // The first connection must be open before the second sign-in, otherwise there would be nothing
  // whose closing could be observed. The server lists connections in the order they came, so index
  // 0 stays the first session's.
  ASSERT_TRUE(gw.wait_for([](const auto& c) { return c.size() == 1 && c[0].status == 101; }));
  ASSERT_TRUE(h.invoke("login", login_args(auth::kLogin, false)).ok);
  // The first connection is closed; the second one stays.
  EXPECT_TRUE(gw.wait_for([](const auto& c) { return c.size() == 2 && c[0].ended && !c[1].ended; }));
}

// The answer has status 200 but its token is a number where text is expected. Decoding fails, and
// the command reports this under the code "network", with a message that starts with a fixed
// Korean text.
TEST_F(SignIn, AnswersThatAreNoLoginResponseAreNetworkErrors) {
  // A second harness with a server of its own, where the login route is the one set up below
  // instead of the fixture's.
  Harness bare(false);
  bare.server->route(
      "POST", "/api/v1/auth/login",
      [](const testserver::Request&) { return testserver::Reply::json(200, R"({"token":7})"); }, false);
  std::string args = R"({"serverUrl":")" + bare.server->base_url() +
                     R"(","login":"a","password":"b","autoLogin":true,"visibility":{"__channel":3}})";
  Outcome o = bare.invoke("login", args);
  EXPECT_FALSE(o.ok);
  EXPECT_TRUE(o.json.starts_with(R"({"code":"network","message":"잘못된 응답: )")) << o.json;
  EXPECT_EQ(o.json.find("7"), std::string::npos) << "the token's value is not quoted: " << o.json;
}

TEST_F(SignIn, QrSignInPollsUntilConfirmedAndKeepsNoAutomaticLogin) {
  // Signing in with automatic login first gives the QR sign-in a stored session to remove; without
  // it the later check for nothing stored would prove nothing.
  ASSERT_TRUE(h.invoke("login", login_args(auth::kLogin, true)).ok);
  ASSERT_TRUE(stored());
  // Left without its closing brace on purpose: each call below appends either the brace alone or
  // more fields and then the brace.
  std::string server = R"({"serverUrl":")" + h.server->base_url() + R"(")";
  EXPECT_EQ(
      h.invoke("qr_start", server + "}"),
      (Outcome{true, R"({"image":"data:image/png;base64,iVBORw0KGgo=","poll_key":"qr-poll-7f3a","number":"042"})"}));
  std::string poll = server + R"(,"pollKey":"qr-poll-7f3a","visibility":{"__channel":9}})";
  // A poll before confirmation is a success with the answer null, not an error, so the caller can
  // simply poll again.
  EXPECT_EQ(h.invoke("qr_poll", poll), (Outcome{true, "null"})) << "surrounded by white space";
  EXPECT_TRUE(stored()) << "a pending poll changes nothing";
  server_auth.confirm_qr();
  EXPECT_EQ(h.invoke("qr_poll", poll), (Outcome{true, login_result()}));
  // The stored session from the password sign-in is gone: a QR sign-in carries no autoLogin choice
  // and clears what was kept.
  EXPECT_EQ(stored(), std::nullopt);
  EXPECT_EQ(requests("/api/v1/auth/qr/poll").back().body, R"({"poll_key":"qr-poll-7f3a"})");
  EXPECT_EQ(requests("/api/v1/auth/qr/start").back().body, R"({"client":"desktop"})");
  // A key the server does not know is answered as expired, an error that polling again cannot
  // cure.
  Outcome expired = h.invoke("qr_poll", server + R"(,"pollKey":"old","visibility":{"__channel":9}})");
  EXPECT_EQ(expired, (Outcome{false, R"({"code":"qr_expired","message":"QR 코드가 만료되었습니다."})"}));
}

TEST_F(SignIn, RestoreChecksTheStoredTokenWithTheDefaultServer) {
  EXPECT_EQ(h.invoke("restore_session", "{}"), (Outcome{true, "null"})) << "nothing stored";
  // The session is written straight into the store with a trailing slash, so restoring also shows
  // that the slash does not make it a different server.
  ASSERT_TRUE(h.state.store().save_session(h.server->base_url() + "/", h.server->token(), true));
  EXPECT_EQ(h.invoke("restore_session", "{}"), (Outcome{true, login_result()}));
  ASSERT_EQ(requests("/api/v1/users/@me").size(), 1u);
  // `opened` has a value when the server unsealed the body. The sign-in request has none, while
  // this one is made with a token and is sealed.
  EXPECT_TRUE(requests("/api/v1/users/@me")[0].opened) << "sealed";
  EXPECT_EQ(held(), std::make_pair(true, true));

  // A refused token is forgotten; the next restore has nothing to try.
  h.server->revoke_token(true);
  // A refused token is not reported as an error: the answer is null, as if nothing had been
  // stored, and the stored session is removed.
  EXPECT_EQ(h.invoke("restore_session", "{}"), (Outcome{true, "null"}));
  EXPECT_EQ(stored(), std::nullopt);
  EXPECT_EQ(h.invoke("restore_session", "{}"), (Outcome{true, "null"}));
  // Two in total: the accepted check and the refused one. The last restore found nothing stored
  // and sent no request.
  EXPECT_EQ(requests("/api/v1/users/@me").size(), 2u);
}

TEST_F(SignIn, RestoreIgnoresAnotherServerAndKeepsTheSessionWhenTheServerIsAway) {
  // One address differs in the port, the other keeps the port and writes the host differently.
  // Both must count as another server, which shows that the host is compared as written.
  std::string other = "https://127.0.0.1:" + std::to_string(h.server->port() + 1);
  std::string upper = "https://LOCALHOST:" + std::to_string(h.server->port());
  for (const auto& server : {other, upper}) {
    ASSERT_TRUE(h.state.store().save_session(server, h.server->token(), true));
    EXPECT_EQ(h.invoke("restore_session", "{}"), (Outcome{true, "null"})) << server;
    // The session of another server is passed over, not deleted, so it is still there after the
    // call.
    EXPECT_TRUE(stored()) << server;
  }
  // The address is compared before any request is made, so a token stored for one server is not
  // sent to a different one.
  EXPECT_TRUE(h.server->seen().empty()) << "no traffic for another server";

  ASSERT_TRUE(h.state.store().save_session(h.server->base_url(), h.server->token(), true));
  // The request now gets no answer. Unlike a refusal, that says nothing about the token, so the
  // command must fail and still keep the stored session.
  h.server->set_fault({testserver::Fault::Dropped});
  Outcome away = h.invoke("restore_session", "{}");
  EXPECT_FALSE(away.ok);
  EXPECT_TRUE(away.json.starts_with(R"({"code":"network")")) << away.json;
  EXPECT_TRUE(stored());
  h.server->set_fault({});
  // Once the server answers again the same stored token restores the session, with no new sign-in.
  EXPECT_EQ(h.invoke("restore_session", "{}"), (Outcome{true, login_result()}));
}

TEST_F(SignIn, LogoutEndsTheSessionOnTheServerAndHereAndRevokesTheToken) {
  ASSERT_TRUE(h.invoke("login", login_args(auth::kLogin, true)).ok);
  // Waits for an open connection so that its end can be checked after signing out.
  ASSERT_TRUE(h.server->gateway().wait_for([](const auto& c) { return !c.empty() && c[0].status == 101; }));
  EXPECT_EQ(h.invoke("logout", "{}"), (Outcome{true, "null"}));
  auto sent = requests("/api/v1/auth/logout");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].method, "POST");
  EXPECT_TRUE(sent[0].opened) << "sealed";
  ASSERT_TRUE(sent[0].header("Authorization"));
  EXPECT_EQ(*sent[0].header("Authorization"), "Bearer " + h.server->token());
  EXPECT_EQ(stored(), std::nullopt);
  EXPECT_EQ(held(), std::make_pair(false, false));
  EXPECT_EQ(h.invoke("last_server_url", "{}"), (Outcome{true, "\"" + h.server->base_url() + "\""}));
  // Indexing without a size check is fine here, because the wait above has already seen the first
  // connection.
  EXPECT_TRUE(h.server->gateway().wait_for([](const auto& c) { return c[0].ended; }));

  // Signed out twice: no second server call.
  EXPECT_EQ(h.invoke("logout", "{}"), (Outcome{true, "null"}));
  EXPECT_EQ(requests("/api/v1/auth/logout").size(), 1u);
  // The revoked token opens neither HTTP nor the gateway.
  auto client = api::ApiClient::create(h.server->base_url(), h.server->token(), h.home.path);
  ASSERT_TRUE(client);
  auto me = client->get_decode<model::Me>("/users/@me");
  ASSERT_FALSE(me);
  // Only an error of the Api kind carries a status. Asking for that kind shows that the server
  // answered and refused, rather than that the connection failed.
  const auto* refused = std::get_if<api::ClientError::Api>(&me.error().kind);
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->status, 401);
  auto handle = gateway::spawn(h.rt, *client, [](gateway::GatewayEvent) {}, {.base_folder = h.home.path});
  // The first entry is the signed-out session's connection, so at least two are needed before the
  // last one can be this attempt with the revoked token.
  EXPECT_TRUE(h.server->gateway().wait_for([](const auto& c) { return c.size() >= 2 && c.back().status == 401; }));
}

TEST_F(SignIn, LastServerIsTheFileAsWrittenOrNull) {
  EXPECT_EQ(h.invoke("last_server_url", "{}"), (Outcome{true, "null"}));
  std::filesystem::create_directories(h.home.path / "data");
  // The file gets a real line break at its end. The command returns the content untrimmed, so the
  // expected JSON shows the leading space, the trailing space and the break as the escape \n.
  std::ofstream(h.home.path / "data" / "last_server") << " https://chat.quillmere.test \n";
  EXPECT_EQ(h.invoke("last_server_url", "{}"), (Outcome{true, R"(" https://chat.quillmere.test \n")"}));
}

TEST_F(SignIn, ClientConfigComesFromTheHolderOnceTheSessionTaskFilledIt) {
  // Signed out, asking for the settings is refused, while asking to reconnect is accepted and does
  // nothing.
  EXPECT_EQ(h.invoke("client_config", "{}"), (Outcome{false, testing::unauthorized_json()}));
  EXPECT_EQ(h.invoke("reconnect_now", "{}"), (Outcome{true, "null"}));
  // Set before signing in, because the session's task makes its first fetch as soon as the session
  // starts.
  server_auth.fail_client_config(503);
  ASSERT_TRUE(h.invoke("login", login_args(auth::kLogin, false)).ok);
  // The session's task has tried once and failed (its next try is 30 s away)...
  eventually([&] { return !requests("/api/v1/client-config").empty(); });
  ASSERT_EQ(requests("/api/v1/client-config").size(), 1u);
  // ...so before the task's first success, the command asks the server itself.
  EXPECT_EQ(h.invoke("client_config", "{}"),
            (Outcome{false, R"({"code":"config_unavailable","message":"설정을 읽을 수 없습니다."})"}));
  server_auth.set_client_config(R"({"max_upload_bytes":5,"ice_servers":[{"urls":["stun:a"]}]})");
  // The server sent only two fields. The answer holds every field with its default, such as null
  // credentials, "auto" for the relay and 0 for its limit.
  const std::string full =
      R"({"max_upload_bytes":5,"ice_servers":[{"urls":["stun:a"],"username":null,"credential":null}],"p2p_relay":"auto","p2p_relay_max_mb":0,"p2p_restart":false})";
  EXPECT_EQ(h.invoke("client_config", "{}"), (Outcome{true, full}));
  // Wake the session's task (as a "client_config_changed" does) and let it store.
  ASSERT_TRUE(h.server->gateway().wait_for([](const auto& c) { return !c.empty() && c[0].status == 101; }));
  // Counted before the event is sent, so any increase afterwards comes from the task that the
  // event wakes.
  const std::size_t before_wake = requests("/api/v1/client-config").size();
  h.server->gateway().act({testserver::GatewayAction::sealed(R"({"t":"client_config_changed"})")});
  eventually([&] { return requests("/api/v1/client-config").size() > before_wake; });
  ASSERT_GT(requests("/api/v1/client-config").size(), before_wake) << "the task fetched again after the wake-up";
  // Once the task has stored its answer, the command answers without asking the server (the
  // task's request is seen before it is answered: the server keeps its config until then).
  auto from_holder = [&] {
    // An unchanged request count around the call means that the answer came from the holder. A
    // round in which the command or the task still asks the server is simply tried again.
    std::size_t asked = requests("/api/v1/client-config").size();
    return h.invoke("client_config", "{}") == Outcome{true, full} && requests("/api/v1/client-config").size() == asked;
  };
  ASSERT_TRUE(eventually(from_holder)) << "the task did not store the config";
  // With the server failing from now on, a correct answer can only be the stored one.
  server_auth.fail_client_config(500);
  std::size_t before = requests("/api/v1/client-config").size();
  EXPECT_EQ(h.invoke("client_config", "{}"), (Outcome{true, full})) << "answered from the holder";
  EXPECT_EQ(requests("/api/v1/client-config").size(), before);
}

// The test server's transfer-consent record: accepted at first, replaced by a PUT of the
// signed-in user's own record, and a record naming someone else refused.
TEST_F(SignIn, TransferConsentStartsAcceptedAndKeepsWhatTheUserPuts) {
  ASSERT_TRUE(h.invoke("login", login_args(auth::kLogin, false)).ok);
  const std::string me(testserver::workspace::kMe);
  // The body is spliced in as raw JSON, so a GET passes the word null.
  auto call = [&](std::string_view method, std::string_view body) {
    return h.invoke("api_call", R"({"method":")" + std::string(method) +
                                    R"(","path":"/users/@me/transfer-consent","query":null,"body":)" +
                                    std::string(body) + "}");
  };
  // Compared as whole text, so the field order matters. Only the push flag and the user vary
  // between the calls.
  auto record = [&](std::string_view user, bool push) {
    return R"({"ai":true,"ai_version":"ai-2026-12-14-1","push":)" + std::string(push ? "true" : "false") +
           R"(,"push_version":"push-2026-12-15-1","terms_accepted":true,"terms_version":"terms-2026-11-01-1","user_id":")" +
           std::string(user) + R"("})";
  };
  EXPECT_EQ(call("GET", "null"), (Outcome{true, record(me, true)}));
  EXPECT_EQ(call("PUT", record(me, false)), (Outcome{true, record(me, false)}));
  EXPECT_EQ(call("GET", "null"), (Outcome{true, record(me, false)}));
  // A well-formed record that differs from the accepted ones by its user id, so the refusal is
  // about whose record it is.
  Outcome other = call("PUT", record("0190a1b2-0000-4000-8000-00000000ffff", true));
  EXPECT_FALSE(other.ok);
  EXPECT_NE(other.json.find("bad_request"), std::string::npos) << other.json;
  EXPECT_EQ(call("GET", "null"), (Outcome{true, record(me, false)})) << "the refused record left the kept one alone";
}

// Waits (bounded) until the server has seen at least `n` requests for `path`.
bool seen_at_least(const testserver::TestServer& server, std::string_view path, std::size_t n) {
  return eventually([&] {
    std::size_t count = 0;
    for (auto& r : server.seen()) count += r.target == path;
    return count >= n;
  });
}

// The settings the session's task has stored, if any.
runtime::Task<std::optional<model::ClientConfig>> held_config(shell::AppState& state) {
  auto slot = co_await state.lock_session();
  if (!*slot) co_return std::nullopt;
  // The holder is empty until the task has stored its first successful answer, so nullopt means
  // either signed out or not stored yet.
  co_return (*slot)->config->get();
}

TEST(SessionTasks, ConfigTaskRetriesAfterAFailureAndFetchesAgainOnAWakeUp) {
  // Shortens the wait after a failed fetch to 20 ms, so that several retries fit into the test.
  Harness h(true, [](shell::SessionSettings& s) { s.config.retry = 20ms; });
  auto server_auth = auth::add_routes(*h.server);
  server_auth.fail_client_config(503);
  std::string args =
      R"({"serverUrl":")" + h.server->base_url() +
      R"(","login":"minji.kim","password":"correct horse","autoLogin":false,"visibility":{"__channel":1}})";
  ASSERT_TRUE(h.invoke("login", args).ok);
  EXPECT_TRUE(seen_at_least(*h.server, "/api/v1/client-config", 3)) << "retried after the short wait";
  // Polls the command (bounded) until its answer starts with `prefix`.
  auto answers = [&](std::string_view prefix) {
    // Kept outside the polling so that the last answer is returned even when the time runs out,
    // and the caller's check then prints it.
    Outcome o;
    eventually([&] {
      o = h.invoke("client_config", "{}");
      return o.json.starts_with(prefix);
    });
    return o.json;
  };
  // Until the task stores settings the command asks the server itself, so the holder is watched
  // directly: a retry takes the settings once the server gives them.
  server_auth.set_client_config(R"({"max_upload_bytes":1,"ice_servers":[]})");
  ASSERT_TRUE(eventually([&] {
    auto held = qm::testing::run_on(h.rt, held_config(h.state));
    return held && held->max_upload_bytes == 1;
  })) << "the task fetched the settings once the server gave them";
  // From now on only the holder can answer.
  server_auth.fail_client_config(500);
  EXPECT_TRUE(answers(R"({"max_upload_bytes":1,)").starts_with(R"({"max_upload_bytes":1,)"));
  // After a success the next fetch waits hours, unless the server says the settings changed.
  ASSERT_TRUE(h.server->gateway().wait_for([](const auto& c) { return !c.empty() && c[0].status == 101; }));
  // The new settings are in place before the event goes out, so the fetch it causes finds them.
  // Until that fetch is stored the holder keeps answering 1, so a 2 shows that the task fetched
  // again.
  server_auth.set_client_config(R"({"max_upload_bytes":2,"ice_servers":[]})");
  h.server->gateway().act({testserver::GatewayAction::sealed(R"({"t":"client_config_changed"})")});
  EXPECT_TRUE(answers(R"({"max_upload_bytes":2,)").starts_with(R"({"max_upload_bytes":2,)"));
}

TEST(SessionTasks, ReconnectNowCutsTheBackOffShort) {
  Harness h(true, [](shell::SessionSettings& s) {
    // Both the first wait and its upper limit are raised, so that the limit cannot shorten the
    // five minutes.
    s.gateway.timing.initial_backoff = std::chrono::minutes(5);
    s.gateway.timing.max_backoff = std::chrono::minutes(5);
  });
  auth::add_routes(*h.server);
  // The first connection attempt is answered with status 500, which puts the client into its
  // back-off; the next attempt is accepted.
  h.server->gateway().plan({.status = 500});
  std::string args =
      R"({"serverUrl":")" + h.server->base_url() +
      R"(","login":"minji.kim","password":"correct horse","autoLogin":false,"visibility":{"__channel":1}})";
  ASSERT_TRUE(h.invoke("login", args).ok);
  auto& gw = h.server->gateway();
  ASSERT_TRUE(gw.wait_for([](const auto& c) { return c.size() == 1 && c[0].ended; }));
  // Waiting five minutes now; the command makes the next attempt start at once. A command
  // that comes before the wait has begun wakes nothing, so it is given until the wait has.
  EXPECT_TRUE(eventually(
      [&] {
        EXPECT_EQ(h.invoke("reconnect_now", "{}"), (Outcome{true, "null"}));
        // Each round waits 20 ms for the second connection before sending the command again. The
        // whole loop gives up after 20 seconds, far short of the five-minute back-off, so the
        // connection cannot come from the wait running out.
        return gw.wait_for([](const auto& c) { return c.size() == 2 && c[1].status == 101; }, 20ms);
      },
      20s, 0ms));
}

TEST_F(SignIn, ProbeSessionRunsTheVerbsAndPrintsNoSecret) {
  ASSERT_EQ(setenv("HOME", h.home.path.c_str(), 1), 0);  // where the probe finds the server's certificate
  // Every run gets the same data folder, which is how one run's sign-in is found by the restore
  // and logout runs after it.
  std::string common = " --data-dir " + (h.home.path / "probe").string() + " --default-server " + h.server->base_url();
  std::string server = " --server " + h.server->base_url();
  using probe::testing::run_probe;

  auto login =
      run_probe("session login" + server + " --login minji.kim --password 'correct horse' --seconds 1" + common, "");
  EXPECT_EQ(login.status, 0);
  EXPECT_TRUE(login.out.starts_with("OK " + login_result() + "\n")) << login.out;
  EXPECT_NE(login.out.find(R"({"event":"gateway://status","payload":"connected"})"), std::string::npos) << login.out;
  expect_no_secret(login.out);

  auto restore = run_probe("session restore" + common, "");
  EXPECT_EQ(restore.out, "OK " + login_result() + "\n");
  EXPECT_EQ(restore.status, 0);
  auto last = run_probe("session last-server" + common, "");
  EXPECT_EQ(last.out, "OK \"" + h.server->base_url() + "\"\n");
  auto logout = run_probe("session logout" + common, "");
  // Two lines: the session is restored first, and then the logout itself answers null.
  EXPECT_EQ(logout.out, "OK " + login_result() + "\nOK null\n");
  EXPECT_EQ(run_probe("session restore" + common, "").out, "OK null\n") << "signed out";

  auto wrong = run_probe("session login" + server + " --login minji.kim --password nope" + common, "");
  // A command that was refused exits with 1; wrong usage, as in the last two runs, exits with 2.
  EXPECT_EQ(wrong.status, 1);
  EXPECT_TRUE(wrong.out.starts_with(R"(ERR {"code":"invalid_credentials")")) << wrong.out;

  auto qr = run_probe("session qr" + server + " --poll-ms 10 --max-polls 2" + common, "");
  EXPECT_EQ(qr.status, 1) << "the polls ran out";
  // Two polls allowed and none confirmed, so null is printed twice before the run gives up.
  EXPECT_NE(qr.out.find("OK null\nOK null\n"), std::string::npos) << qr.out;
  server_auth.confirm_qr();
  qr = run_probe("session qr" + server + " --poll-ms 10 --max-polls 2" + common, "");
  EXPECT_EQ(qr.status, 0);
  EXPECT_NE(qr.out.find("OK " + login_result()), std::string::npos) << qr.out;

  // Wrong usage: first a sign-in that lacks its server and password, then a verb that does not
  // exist.
  EXPECT_EQ(run_probe("session login --login x" + common, "").status, 2);
  EXPECT_EQ(run_probe("session dance" + common, "").status, 2);
}

}  // namespace
}  // namespace qm::desktop::commands
