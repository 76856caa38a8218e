// The demo server in-process: signing in and out with sessions that outlive a restart, the
// Korean error records of bad requests, and what a restart keeps.

#include <gtest/gtest.h>

#include "api/api_client.hpp"
#include "tests/support/temp_dir.hpp"
#include "testserver/demo/run.hpp"
#include "testserver/test_server.hpp"
#include "wire/json.hpp"

namespace qm::testserver::demo {
namespace {

using api::ApiClient;
using api::ClientError;

class DemoServer : public ::testing::Test {
 protected:
  void SetUp() override { start(true); }

  // Starts (again) on the same home; `fresh` drops what was kept.
  void start(bool fresh) {
    demo.reset();
    server.reset();
    auto s = TestServer::start({.base_folder = home.path, .lifetime = std::chrono::seconds(120)});
    ASSERT_TRUE(s) << s.error();
    server = std::move(*s);
    auto d = start_demo(*server, {.home = home.path, .fresh = fresh});
    ASSERT_TRUE(d) << d.error();
    demo = std::move(*d);
    auto space = demo->account_line.rfind(' ');
    if (demo->account_line.find("(password") == std::string::npos) password = demo->account_line.substr(space + 1);
  }

  ApiClient client(std::string token = {}) {
    auto c = ApiClient::create(server->base_url(), std::move(token), home.path);
    EXPECT_TRUE(c);
    return *c;
  }

  // Signs in with the demo account; the session token.
  std::string sign_in(std::string_view pass) {
    auto answer = client().post_plain("/auth/login", R"({"login":"minji.kim","password":)" +
                                                         wire::to_json(std::string(pass)) + R"(,"client":"desktop"})");
    if (!answer) return {};
    return text(parse_json(*answer), "token");
  }

  std::expected<Value, ClientError> call(const std::string& token, std::string_view method, std::string_view path,
                                         std::optional<Value> body = std::nullopt) {
    return client(token).get_json(method, path, std::nullopt, body);
  }

  static const ClientError::Api* api_error(const std::expected<Value, ClientError>& r) {
    return r ? nullptr : std::get_if<ClientError::Api>(&r.error().kind);
  }

  qm::testing::TempDir home{"qm-demo"};
  std::unique_ptr<TestServer> server;
  std::unique_ptr<RunningDemo> demo;
  std::string password;
};

TEST_F(DemoServer, SignsInWithThePrintedPasswordAndOutAndInAgain) {
  ASSERT_FALSE(password.empty()) << demo->account_line;
  EXPECT_TRUE(sign_in("wrong").empty());
  std::string first = sign_in(password);
  ASSERT_FALSE(first.empty());
  auto me = call(first, "GET", "/users/@me");
  ASSERT_TRUE(me) << me.error().debug();
  EXPECT_EQ(text(*member(*me, "user"), "display_name"), "김민지");

  ASSERT_TRUE(client(first).logout());
  auto after = call(first, "GET", "/users/@me");
  ASSERT_TRUE(api_error(after));
  EXPECT_EQ(api_error(after)->status, 401);
  // A new sign-in works at once, and only the signed-out session ended.
  std::string second = sign_in(password), third = sign_in(password);
  ASSERT_FALSE(second.empty());
  ASSERT_TRUE(client(second).logout());
  EXPECT_TRUE(call(third, "GET", "/users/@me"));
  EXPECT_FALSE(call(second, "GET", "/users/@me"));
}

TEST_F(DemoServer, ASessionAndThePasswordOutliveARestart) {
  std::string token = sign_in(password);
  ASSERT_FALSE(token.empty());
  std::string printed = password;
  start(false);
  EXPECT_NE(demo->account_line.find("(password"), std::string::npos) << demo->account_line;
  EXPECT_TRUE(call(token, "GET", "/users/@me"));
  EXPECT_FALSE(sign_in(printed).empty());
  // --fresh forgets both.
  start(true);
  EXPECT_FALSE(call(token, "GET", "/users/@me"));
  EXPECT_TRUE(sign_in(printed).empty());
}

TEST_F(DemoServer, BadRequestsGetKoreanErrorRecords) {
  std::string token = sign_in(password);
  struct Case {
    std::string_view method, path;
    std::optional<std::string_view> body;
    unsigned status;
  };
  const Case cases[] = {
      {"GET", "/nowhere/at/all", std::nullopt, 404},
      {"PUT", "/users/@me/transfer-consent", R"({"user_id":"not-an-id","terms_version":"t","terms_accepted":true})",
       400},
      {"PUT", "/users/@me/transfer-consent", R"([1,2])", 400},
  };
  for (const auto& c : cases) {
    auto r = call(token, c.method, c.path, c.body ? std::optional<Value>(parse_json(*c.body)) : std::nullopt);
    const auto* e = api_error(r);
    ASSERT_TRUE(e) << c.path;
    EXPECT_EQ(e->status, c.status) << c.path;
    EXPECT_FALSE(e->message.empty());
    // Hangul in every message, no English server text.
    EXPECT_NE(e->message.find("\xEC"), std::string::npos) << e->message;
  }
  // Nothing malformed was kept.
  EXPECT_FALSE(demo->store->get("consent", Demo::me()));
}

}  // namespace
}  // namespace qm::testserver::demo
