// The API client against the loopback test server: shared connections, the plain upload, the
// unsealed cases and the decoding of replies.

#include <gtest/gtest.h>

#include <filesystem>
#include <future>

#include "api/api_client.hpp"
#include "tests/support/silent_server.hpp"
#include "tests/support/temp_dir.hpp"
#include "testserver/test_server.hpp"

namespace qm::api {
namespace {

using testserver::Reply;

constexpr std::string_view kChannel = "0190a1b2-1000-4000-8000-0000000000c1";
// Sent back by the upload route. The size matches "hello", and the file name has a space and
// Korean letters so that the upload test also covers encoding.
const std::string kAttachment =
    R"({"id":"0190a1b2-4000-4000-8000-000000000001","filename":"회의 록.txt","content_type":"text/plain","size":5,"retention":null})";

// A fresh server for each test, with the same temporary folder given to the server as its base and
// to the client as its home. The folder is declared before the server, so it is destroyed after
// it.
class Client : public ::testing::Test {
 protected:
  void SetUp() override {
    auto started = testserver::TestServer::start({.base_folder = home.path, .lifetime = std::chrono::seconds(60)});
    ASSERT_TRUE(started) << started.error();
    server = std::move(*started);
    server->route("GET", "/api/v1/empty", [](const testserver::Request&) { return Reply{204, "", ""}; });
    server->route("GET", "/api/v1/users/@me", [](const testserver::Request&) { return Reply::json(200, "{}"); });
    // The final false registers the route for plain requests; the routes above are left on the
    // sealed exchange.
    server->route(
        "POST", "/api/v1/channels/*/attachments",
        [](const testserver::Request& r) {
          // Checked before the body, because the redirect test uploads "x" and would otherwise get
          // the 400 below.
          if (r.target.ends_with("filename=moved")) return Reply{302, "", "text/html"};
          if (r.body != "hello") return Reply::json(400, R"({"code":"bad_body","message":"본문이 다릅니다"})");
          return Reply::json(200, kAttachment);
        },
        false);
  }

  ApiClient client(std::string token) {
    // A failure is recorded with EXPECT because ASSERT works only in functions that return void.
    auto c = ApiClient::create(server->base_url(), std::move(token), home.path);
    EXPECT_TRUE(c) << c.error().debug();
    return std::move(*c);
  }

  qm::testing::TempDir home{"qm-client"};
  std::unique_ptr<testserver::TestServer> server;
};

TEST_F(Client, CopiesShareTheirConnectionsAndAuthorisation) {
  ApiClient original = client(server->token());
  ApiClient copy = original;
  // The calls alternate between the two clients. With separate connection pools the server would
  // count two connections instead of one, and 3 rounds of 2 calls make the 6 requests expected
  // below.
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(original.get_json("GET", "/users/@me", std::nullopt, std::nullopt));
    ASSERT_TRUE(copy.get_json("GET", "/users/@me", std::nullopt, std::nullopt));
  }
  EXPECT_EQ(server->connections(), 1u);
  auto seen = server->seen();
  ASSERT_EQ(seen.size(), 6u);
  for (const auto& r : seen) EXPECT_EQ(*r.header("Authorization"), "Bearer " + server->token());
  EXPECT_EQ(copy.server_url(), server->base_url());
}

TEST_F(Client, EmptyRepliesAndTheJsonCall) {
  ApiClient c = client(server->token());
  // A 204 has no body, which the JSON call turns into null. The typed call below gets the same
  // reply and must fail, since an empty text cannot be decoded into a role.
  auto value = c.get_json("GET", "/empty", std::nullopt, std::nullopt);
  ASSERT_TRUE(value) << value.error().debug();
  EXPECT_TRUE(value->is_null());
  EXPECT_EQ(c.get_decode<model::Role>("/empty").error(),
            ClientError::other("잘못된 응답: EOF while parsing a value at line 1 column 0"));
}

TEST_F(Client, WithoutATokenNothingIsAuthorisedOrSealed) {
  ApiClient c = client("");
  EXPECT_FALSE(c.request("GET", "/users/@me").headers.find("Authorization"));
  // With no token there is no key to seal under, so the call fails before anything is sent, as the
  // empty request list confirms.
  EXPECT_EQ(c.get_decode<model::Me>("/users/@me").error(), ClientError::sealed_transport());
  EXPECT_TRUE(server->seen().empty());
}

TEST_F(Client, UploadSendsTheBytesPlainly) {
  ApiClient c = client(server->token());
  auto channel = *wire::Uuid::parse(kChannel);
  auto uploaded = c.upload_attachment(channel, "회의 록.txt", "text/plain", 5, "hello");
  ASSERT_TRUE(uploaded) << uploaded.error().debug();
  EXPECT_EQ(uploaded->filename, "회의 록.txt");
  EXPECT_EQ(uploaded->size, 5u);
  const auto r = server->seen().at(0);
  // The file name is form-encoded: the space becomes "+" and "회" becomes its three UTF-8 bytes,
  // %ED%9A%8C.
  EXPECT_EQ(r.target,
            "/api/v1/channels/" + std::string(kChannel) + "/attachments?filename=%ED%9A%8C%EC%9D%98+%EB%A1%9D.txt");
  EXPECT_EQ(*r.header("Content-Type"), "text/plain");
  EXPECT_EQ(*r.header("Content-Length"), "5");
  EXPECT_EQ(r.body, "hello");
  EXPECT_FALSE(r.header("x-vantrel-seal"));

  // Any body but "hello" makes the route answer 400, and the code and message of that plain JSON
  // reply must reach the caller unchanged.
  EXPECT_EQ(c.upload_attachment(channel, "a.txt", "text/plain", 3, "bye").error(),
            ClientError::api(400, "bad_body", "본문이 다릅니다"));
}

TEST_F(Client, RedirectsAreNotFollowed) {
  server->route(
      "GET", "/api/v1/moved",
      [](const testserver::Request&) {
        return Reply{302, "", "text/html"};
      },
      false);
  ApiClient c = client(server->token());
  // The redirect comes back unsealed, so the sealed call reports a transport error. The upload
  // expects plain replies and reports the status itself, with the standard phrase "Found" since
  // the body is empty.
  EXPECT_EQ(c.get_json("GET", "/moved", std::nullopt, std::nullopt).error(), ClientError::sealed_transport());
  EXPECT_EQ(c.upload_attachment(*wire::Uuid::parse(kChannel), "moved", "text/plain", 1, "x").error(),
            ClientError::api(302, "http", "Found"));
}

// Closing a client ends the request that waits on a silent server (it would wait for its
// time-out otherwise), in every copy, and refuses the requests that come after.
TEST(ClosedClient, EndsTheRunningRequestAndRefusesLaterOnes) {
  qm::testing::TempDir home("qm-api-close");
  qm::testing::SilentServer silent;
  auto made = ApiClient::create(silent.address(), "", home.path);
  ASSERT_TRUE(made) << made.error().debug();
  // The request runs on this copy while close() is called on the original, so the test passes only
  // if both share one closing state.
  const ApiClient copy = made->with_token("token");
  // Needs its own thread because the call blocks. It borrows the copy, which is declared earlier
  // and so outlives the future, whose destructor waits for the task.
  auto hanging = std::async(std::launch::async, [&copy] { return copy.post_plain("/auth/login", "{}"); });
  // Waits for the connection first. Without this, close() could run before the request began and
  // the test would cover just the refusal of later requests.
  ASSERT_TRUE(silent.connected(std::chrono::seconds(10)));
  made->close();
  ASSERT_EQ(hanging.wait_for(std::chrono::seconds(10)), std::future_status::ready) << "still waiting on the server";
  auto aborted = [](const std::expected<std::string, ClientError>& r) {
    if (r) return false;
    auto* network = std::get_if<ClientError::Network>(&r.error().kind);
    // Looks into the description because a refused connection is a Network error too.
    return network && network->description.find("aborted") != std::string::npos;
  };
  // get() empties the future, so the result is kept for both the check and its message.
  auto ended = hanging.get();
  EXPECT_TRUE(aborted(ended)) << (ended ? *ended : ended.error().debug());
  auto later = copy.post_plain("/auth/login", "{}");
  EXPECT_TRUE(aborted(later)) << (later ? *later : later.error().debug());
}

}  // namespace
}  // namespace qm::api
