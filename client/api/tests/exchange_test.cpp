// The sealed exchange against the loopback test server: what goes out on the wire, what
// comes back, and the error of every way a reply can go wrong.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "api/address.hpp"
#include "api/dev_certificate.hpp"
#include "api/sealed_exchange.hpp"
#include "protocol/exchange.hpp"
#include "protocol/sealed.hpp"
#include "tests/support/temp_dir.hpp"
#include "testserver/test_server.hpp"

namespace qm::api {
namespace {

using testserver::Fault;
using testserver::FaultSwitch;
using testserver::Reply;

std::string text_of(const std::vector<std::uint8_t>& bytes) { return {bytes.begin(), bytes.end()}; }

// Each test gets its own server, whose record of requests starts empty, so the tests can count and
// index what arrived. The folder is declared before the server and therefore outlives it.
class SealedExchange : public ::testing::Test {
 protected:
  void SetUp() override {
    auto started = testserver::TestServer::start({.base_folder = home.path, .lifetime = std::chrono::seconds(60)});
    ASSERT_TRUE(started) << started.error();
    server = std::move(*started);
    server->route("GET", "/api/v1/users/@me",
                  [](const testserver::Request&) { return Reply::json(200, R"({"id":"me"})"); });
    // Echoes the body the handler received and the segment matched by "*". The body is pasted in
    // unquoted, so callers must send valid JSON for the reply to be JSON.
    server->route("POST", "/api/v1/channels/*/messages", [](const testserver::Request& r) {
      return Reply::json(200, R"({"echo":)" + r.body + R"(,"channel":")" + r.params.at(0) + "\"}");
    });
    server->route("DELETE", "/api/v1/p2p-offers/*", [](const testserver::Request&) { return Reply{204, "", ""}; });
    server->route("GET", "/api/v1/missing",
                  [](const testserver::Request&) { return Reply::error(404, "not_found", "채널을 찾을 수 없습니다"); });
    // An error that is not JSON, for the case where the record opens but its content cannot be
    // used.
    server->route("GET", "/api/v1/broken", [](const testserver::Request&) {
      return Reply{404, "not json", "text/plain"};
    });
    // Can be set only now, because the address is known once the server runs.
    base = *normalize_server_url(server->base_url());
  }

  // The bound is generous: a 64 MiB record takes the test server a while to seal on a busy
  // machine under the sanitizers. Tests of the bound itself pass their own.
  HttpClient client(std::chrono::milliseconds timeout = std::chrono::seconds(60), bool trust_dev = true) {
    // Skips proxies for a loopback server, so proxy variables in the environment of the test run
    // cannot divert the requests.
    HttpSettings settings{.request_timeout = timeout, .no_proxy = is_loopback_host(base)};
    // Left out when a test wants to see the connection refused for lack of trust.
    if (trust_dev) {
      EXPECT_TRUE(add_local_dev_certificate(settings, base, home.path));
    }
    return *HttpClient::create(settings);
  }

  // Sends one sealed request with a new client. The same key goes into the Authorization header
  // and seals the record, and by default it is the server's own token; passing another one makes a
  // request the server cannot open.
  std::expected<std::vector<std::uint8_t>, ClientError> call(std::string_view method, std::string_view path,
                                                             std::optional<std::string> body = std::nullopt,
                                                             std::string_view token = {}) {
    std::string key(token.empty() ? server->token() : token);
    HttpRequest request = api_request(base, key, method, path);
    if (body) {
      request.body = std::move(body);
      request.headers.set("Content-Type", "application/json");
      // Deliberately wrong: the sealed body has another length, so the tests can tell that the
      // sender replaces this header instead of passing it on.
      request.headers.set("Content-Length", "999");
    }
    return send_sealed(std::move(request), client(), protocol::as_bytes(key));
  }

  qm::testing::TempDir home{"qm-exchange"};
  std::unique_ptr<testserver::TestServer> server;
  Url base;
};

TEST_F(SealedExchange, GetWithoutBodyCarriesTheEmptyRecord) {
  auto reply = call("GET", "/users/@me");
  ASSERT_TRUE(reply) << reply.error().debug();
  EXPECT_EQ(text_of(*reply), R"({"id":"me"})");

  auto seen = server->seen();
  ASSERT_EQ(seen.size(), 1u);
  const auto& r = seen[0];
  EXPECT_EQ(r.target, "/api/v1/users/@me");
  ASSERT_TRUE(r.header("x-vantrel-seal"));
  // Read by position only after the header is known to exist; dereferencing an absent one would
  // end the run instead of failing the test.
  EXPECT_EQ(r.header("x-vantrel-seal")->size(), 36u);
  ASSERT_TRUE(r.header("x-vantrel-empty"));
  EXPECT_EQ(r.header("x-vantrel-empty")->find_first_not_of("0123456789abcdef"), std::string::npos);
  // 128 hex digits are 64 bytes, the same 64 that sealing adds to a body in the next test: a
  // record of nothing is pure overhead. The size is checked as well because the search for stray
  // characters would also pass on an empty value.
  EXPECT_EQ(r.header("x-vantrel-empty")->size(), 128u);
  EXPECT_FALSE(r.header("Content-Type"));
  EXPECT_TRUE(r.body.empty());
  EXPECT_EQ(*r.header("User-Agent"), "qm-client/1.7.0");
  EXPECT_EQ(*r.header("Authorization"), "Bearer " + server->token());
}

TEST_F(SealedExchange, PostSealsTheBodyAndReplacesItsHeaders) {
  std::string json = R"({"content":"안녕하세요"})";
  auto reply = call("POST", "/channels/c1/messages?notify=1", json);
  ASSERT_TRUE(reply) << reply.error().debug();
  EXPECT_EQ(text_of(*reply), R"({"echo":)" + json + R"(,"channel":"c1"})");

  const auto r = server->seen().at(0);
  EXPECT_EQ(r.target, "/api/v1/channels/c1/messages?notify=1");
  EXPECT_EQ(*r.header("Content-Type"), "application/vnd.vantrel.sealed-v1");
  // The body is 12 + 15 + 2 = 29 bytes, as the five Korean letters take three each, so the record
  // is 93 bytes long.
  EXPECT_EQ(r.body.size(), json.size() + 64);
  EXPECT_EQ(*r.header("Content-Length"), std::to_string(json.size() + 64));
  EXPECT_FALSE(r.header("x-vantrel-empty"));
  // The record opens under the request context built from what arrived.
  std::string context = protocol::request_context(*r.header("x-vantrel-seal"), "POST", r.target);
  // Copied into the byte type that the record functions take. The context above uses the target as
  // it arrived, so it covers the query "?notify=1" as well as the path.
  protocol::Bytes record(r.body.begin(), r.body.end());
  auto plain = protocol::open_record(protocol::as_bytes(server->token()), protocol::as_bytes(context), record);
  ASSERT_TRUE(plain);
  EXPECT_EQ(std::string(plain->begin(), plain->end()), json);
}

TEST_F(SealedExchange, EachExchangeHasItsOwnIdentifier) {
  ASSERT_TRUE(call("GET", "/users/@me"));
  ASSERT_TRUE(call("GET", "/users/@me"));
  auto seen = server->seen();
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_NE(*seen[0].header("x-vantrel-seal"), *seen[1].header("x-vantrel-seal"));
  // Identifiers must differ and also grow: the text of a later one sorts after that of an earlier
  // one.
  EXPECT_LT(*seen[0].header("x-vantrel-seal"), *seen[1].header("x-vantrel-seal"));
}

TEST_F(SealedExchange, NoContentIsEmptySuccessWhateverTheFault) {
  // A 204 has no body, so there is no record whose seal could be checked. Faults that fail a reply
  // with content must therefore leave this one a success with no bytes.
  for (Fault fault : {Fault::None, Fault::Unsealed, Fault::WrongContentType, Fault::DamagedRecord}) {
    server->set_fault({.fault = fault});
    auto reply = call("DELETE", "/p2p-offers/o1");
    ASSERT_TRUE(reply) << static_cast<int>(fault) << " " << reply.error().debug();
    EXPECT_TRUE(reply->empty());
  }
}

TEST_F(SealedExchange, SealedErrorReplies) {
  EXPECT_EQ(call("GET", "/missing").error(), ClientError::api(404, "not_found", "채널을 찾을 수 없습니다"));
  // The record opens, but its content is not a JSON error. On the sealed path this is a transport
  // error, unlike a plain reply, whose text would become the message under the code "http".
  EXPECT_EQ(call("GET", "/broken").error(), ClientError::sealed_transport());
}

TEST_F(SealedExchange, FailureTable) {
  const ClientError sealed = ClientError::sealed_transport();
  // The content type must match exactly: an added charset, a capital "A" or a missing header is
  // enough to refuse the reply. The status is part of what is sealed, so a 200 whose record was
  // made for 201 does not open. A reply that is dropped or too slow never gives a record to judge
  // and is a Network error.
  struct Case {
    const char* what;
    FaultSwitch fault;
    std::optional<ClientError> expected;  // none: a Network error
  } cases[] = {
      {"unsealed reply", {.fault = Fault::Unsealed}, sealed},
      {"content type with charset", {.fault = Fault::WrongContentType}, sealed},
      {"content type capitalised",
       {.fault = Fault::WrongContentType, .content_type = "Application/vnd.vantrel.sealed-v1"},
       sealed},
      {"content type missing", {.fault = Fault::WrongContentType, .content_type = ""}, sealed},
      {"damaged record", {.fault = Fault::DamagedRecord}, sealed},
      {"sealed for another request", {.fault = Fault::OtherContext}, sealed},
      {"sealed for status 201", {.fault = Fault::OtherStatus, .status = 201}, sealed},
      {"plain error page", {.fault = Fault::PlainErrorPage}, sealed},
      {"dropped reply", {.fault = Fault::Dropped}, std::nullopt},
      {"slow reply", {.fault = Fault::Slow, .delay = std::chrono::milliseconds(3000)}, std::nullopt},
  };
  for (const auto& c : cases) {
    server->set_fault(c.fault);
    HttpRequest request = api_request(base, server->token(), "GET", "/users/@me");
    // The slow reply takes 3000 ms against this limit of 800 ms, so it fails by time-out and the
    // table still runs quickly.
    auto reply =
        send_sealed(std::move(request), client(std::chrono::milliseconds(800)), protocol::as_bytes(server->token()));
    ASSERT_FALSE(reply) << c.what;
    if (c.expected) {
      EXPECT_EQ(reply.error(), *c.expected) << c.what << ": " << reply.error().debug();
    } else {
      // The rest of the text comes from the transport and may vary, so just the kind and the fixed
      // prefix are checked.
      EXPECT_TRUE(std::holds_alternative<ClientError::Network>(reply.error().kind))
          << c.what << ": " << reply.error().debug();
      EXPECT_TRUE(reply.error().display().starts_with("서버에 연결할 수 없습니다: ")) << c.what;
    }
  }
}

// A reply past the limit is refused while it arrives: the client never holds more of it.
TEST_F(SealedExchange, RepliesPastTheBodyLimitAreRefused) {
  // One MiB over the limit, so the reply is too large with or without the overhead of the record.
  // The handlers borrow this string, so it must live until the last request is done.
  const std::string big(kReplyBodyLimit + (std::size_t{1} << 20), 'x');
  server->route("GET", "/api/v1/huge", [&big](const testserver::Request&) { return Reply::json(200, big); });
  server->route(
      "GET", "/api/v1/huge-plain", [&big](const testserver::Request&) { return Reply::json(200, big); }, false);
  server->route("GET", "/api/v1/at-limit", [](const testserver::Request&) {
    // Sealing adds the overhead back, which makes the record exactly as long as the limit.
    return Reply::json(200, std::string(kReplyBodyLimit - protocol::kRecordOverhead, 'y'));
  });
  const std::string refusal = "reply body larger than " + std::to_string(kReplyBodyLimit) + " bytes";

  auto sealed = call("GET", "/huge");
  ASSERT_FALSE(sealed);
  EXPECT_TRUE(std::holds_alternative<ClientError::Network>(sealed.error().kind)) << sealed.error().debug();
  EXPECT_NE(sealed.error().display().find(refusal), std::string::npos) << sealed.error().display();

  HttpRequest plain{.url = server->base_url() + "/api/v1/huge-plain"};
  // Below the sealed layer, send() still succeeds: the refusal is reported in body_error beside
  // the response, and the body kept is no longer than the limit. The sealed call above turns the
  // same refusal into a Network error.
  auto response = client().send(plain);
  ASSERT_TRUE(response) << response.error().debug();
  EXPECT_EQ(response->body_error, refusal);
  EXPECT_LE(response->body.size(), kReplyBodyLimit);

  // A record exactly at the limit still opens.
  auto at_limit = call("GET", "/at-limit");
  ASSERT_TRUE(at_limit) << at_limit.error().debug();
  EXPECT_EQ(at_limit->size(), kReplyBodyLimit - protocol::kRecordOverhead);
}

TEST_F(SealedExchange, KeysThatCannotSealOrOpen) {
  // Another key: the server cannot open the request and seals its refusal under its own.
  EXPECT_EQ(call("GET", "/users/@me", std::nullopt, "other-token").error(), ClientError::sealed_transport());
  // An empty key seals nothing, so nothing is sent.
  HttpRequest request = api_request(base, "", "GET", "/users/@me");
  EXPECT_EQ(send_sealed(std::move(request), client(), {}).error(), ClientError::sealed_transport());
  // The one request seen is the one under the other token. It shows that the request with the
  // empty key never left the client.
  EXPECT_EQ(server->seen().size(), 1u);
}

TEST_F(SealedExchange, TokenThatCannotStandInAHeaderFailsAsNetwork) {
  // The line break could start a second header if it were sent. Building the request records an
  // error instead, and sending then fails as Network, without quoting the token and without
  // reaching the server.
  std::string token = "secret\nInjected: yes";
  HttpRequest request = api_request(base, token, "GET", "/users/@me");
  auto reply = send_sealed(std::move(request), client(), protocol::as_bytes(token));
  ASSERT_FALSE(reply);
  ASSERT_TRUE(std::holds_alternative<ClientError::Network>(reply.error().kind));
  EXPECT_EQ(reply.error().display().find("secret"), std::string::npos);
  EXPECT_TRUE(server->seen().empty());
}

TEST_F(SealedExchange, TrustComesFromTheDevelopmentCertificate) {
  auto reply = send_sealed(api_request(base, server->token(), "GET", "/users/@me"),
                           client(std::chrono::seconds(10), false), protocol::as_bytes(server->token()));
  ASSERT_FALSE(reply);
  EXPECT_TRUE(std::holds_alternative<ClientError::Network>(reply.error().kind)) << reply.error().debug();
  // Checks the wording too, since a time-out or a refused connection would also be a Network error
  // and would not show that trust was the reason.
  EXPECT_NE(reply.error().display().find("certificate"), std::string::npos) << reply.error().display();
}

TEST_F(SealedExchange, ProxiesAreSkippedForLoopbackOnly) {
  // A proxy that refuses connections: used when allowed, skipped for a loopback server.
  setenv("https_proxy", "http://127.0.0.1:9", 1);
  // no_proxy is left at its default here, so the variable applies. The second attempt changes this
  // one setting, which makes it the reason for the different outcome.
  HttpSettings settings{.request_timeout = std::chrono::seconds(5)};
  ASSERT_TRUE(add_local_dev_certificate(settings, base, home.path));
  auto via_proxy = send_sealed(api_request(base, server->token(), "GET", "/users/@me"), *HttpClient::create(settings),
                               protocol::as_bytes(server->token()));
  settings.no_proxy = true;
  auto direct = send_sealed(api_request(base, server->token(), "GET", "/users/@me"), *HttpClient::create(settings),
                            protocol::as_bytes(server->token()));
  // Cleared before the assertions, because a failing ASSERT returns at once and would leave the
  // proxy set for the tests that follow.
  unsetenv("https_proxy");
  ASSERT_FALSE(via_proxy);
  EXPECT_TRUE(std::holds_alternative<ClientError::Network>(via_proxy.error().kind));
  EXPECT_TRUE(direct) << direct.error().debug();
}

TEST_F(SealedExchange, ConnectionRefused) {
  // Keeps the address before the server stops, so the request goes to a port where nothing listens
  // any more. The token does not matter, as no request gets through.
  Url gone = *normalize_server_url(server->base_url());
  server->stop();
  auto reply = send_sealed(api_request(gone, "t", "GET", "/users/@me"), client(), protocol::as_bytes("t"));
  ASSERT_FALSE(reply);
  EXPECT_TRUE(reply.error().display().starts_with("서버에 연결할 수 없습니다: ")) << reply.error().display();
}

TEST(DevelopmentCertificate, FileRules) {
  qm::testing::TempDir home{"qm-exchange"};
  auto local = *normalize_server_url("http://localhost:4321");
  auto remote = *normalize_server_url("https://chat.example.com");
  HttpSettings settings;
  // A missing certificate file is not an error: the call succeeds and adds no root.
  EXPECT_TRUE(add_local_dev_certificate(settings, local, home.path));
  EXPECT_TRUE(settings.extra_roots.empty());

  auto path = local_dev_certificate_path(home.path, 4321);
  // The port is part of the file name, so servers on different ports have separate certificates.
  EXPECT_EQ(path, home.path / ".qm-dev/tls/localhost-4321.der");
  std::filesystem::create_directories(path.parent_path());
  // The unnamed stream closes at the end of the statement, so the text is on disk before the next
  // call reads it.
  std::ofstream(path) << "not a certificate";
  EXPECT_TRUE(add_local_dev_certificate(settings, remote, home.path));
  // A file that exists but cannot be read as a certificate is an error for a local server, and the
  // list of roots stays as it was.
  auto junk = add_local_dev_certificate(settings, local, home.path);
  ASSERT_FALSE(junk);
  EXPECT_TRUE(std::holds_alternative<ClientError::Network>(junk.error().kind));
  EXPECT_TRUE(settings.extra_roots.empty());
}

}  // namespace
}  // namespace qm::api
