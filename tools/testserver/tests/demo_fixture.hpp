#pragma once
// The demo server in-process for tests: started on a home folder of the test's own (again on
// the same home for a restart), signed in with the printed password, REST calls through the
// client's sealed exchange, and gateway listeners that read the events a change sends.

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <optional>
#include <string>

#include "api/api_client.hpp"
#include "api/url.hpp"
#include "gateway/connection.hpp"
#include "gateway/handle.hpp"
#include "protocol/sealed.hpp"
#include "runtime/runtime.hpp"
#include "tests/support/temp_dir.hpp"
#include "testserver/demo/run.hpp"
#include "testserver/test_server.hpp"
#include "wire/json.hpp"

namespace qm::testserver::demo::testing {

// One gateway connection of a session, reading the events sent to it in order.
class Listener {
 public:
  Listener(const std::string& base_url, std::string token, const std::filesystem::path& home)
      : token_(std::move(token)) {
    auto address = gateway::gateway_address(*api::Url::parse(base_url));
    auto opened = wait(rt_, gateway::connect_websocket(address, "Bearer " + token_, home, std::chrono::seconds(10)));
    if (opened && *opened) {
      connection_ = (*opened)->connection;
      key_ = (*opened)->connection_key;
    }
  }
  ~Listener() {
    if (connection_) connection_->close_now();
  }
  bool open() const { return connection_ != nullptr; }

  // The next event (heartbeat answers skipped); none when the connection ended or nothing came
  // within the bound.
  std::optional<Value> next() {
    if (!connection_) return std::nullopt;
    for (;;) {
      auto message = wait(rt_, connection_->read());
      if (!message || message->kind != gateway::Connection::Message::Kind::Binary) return std::nullopt;
      std::string context = "ws/" + key_ + "/server/" + std::to_string(++received_);
      auto plain = protocol::open_record(protocol::as_bytes(token_), protocol::as_bytes(context), message->data);
      if (!plain) return std::nullopt;
      Value event = parse_json(std::string(plain->begin(), plain->end()));
      if (text(event, "t") != "heartbeat_ack") return event;
    }
  }
  // The data of the next event of `type`, skipping others; none when it never comes.
  std::optional<Value> next_of(std::string_view type) {
    while (auto e = next())
      if (text(*e, "t") == type) {
        const Value* d = member(*e, "d");
        return d ? *d : Value();
      }
    return std::nullopt;
  }

 private:
  template <class T>
  static std::optional<T> wait(runtime::Runtime& rt, runtime::Task<T> task) {
    auto done = std::make_shared<std::promise<T>>();
    auto result = done->get_future();
    rt.spawn_detached([](runtime::Task<T> t, std::shared_ptr<std::promise<T>> p) -> runtime::Task<> {
      p->set_value(co_await std::move(t));
    }(std::move(task), done));
    // A bound on a missing event, not a timing: the events of a change are sent at once.
    if (result.wait_for(std::chrono::seconds(20)) != std::future_status::ready) return std::nullopt;
    return result.get();
  }

  runtime::Runtime rt_{1, 1};
  std::string token_;
  std::shared_ptr<gateway::Connection> connection_;
  std::string key_;
  std::uint64_t received_ = 0;
};

class DemoServer : public ::testing::Test {
 protected:
  void SetUp() override { start(true); }
  void TearDown() override { stop(); }

  // The server stops before the demo its routes use goes.
  void stop() {
    if (server) server->stop();
    demo.reset();
    server.reset();
  }

  // Starts (again) on the same home; `fresh` drops what was kept.
  void start(bool fresh, DemoOptions options = {.colleague = false, .clock = false}) {
    stop();
    auto s = TestServer::start({.base_folder = home.path, .lifetime = std::chrono::seconds(240)});
    ASSERT_TRUE(s) << s.error();
    server = std::move(*s);
    options.home = home.path;
    options.fresh = fresh;
    auto d = start_demo(*server, options);
    ASSERT_TRUE(d) << d.error();
    demo = std::move(*d);
    if (demo->account_line.find("(password") == std::string::npos)
      password = demo->account_line.substr(demo->account_line.rfind(' ') + 1);
  }

  api::ApiClient client(std::string token = {}) {
    auto c = api::ApiClient::create(server->base_url(), std::move(token), home.path);
    EXPECT_TRUE(c);
    return *c;
  }

  // Signs in with the demo account; the session token (empty when refused).
  std::string sign_in(std::string_view pass) {
    auto answer = client().post_plain("/auth/login", R"({"login":"minji.kim","password":)" +
                                                         wire::to_json(std::string(pass)) + R"(,"client":"desktop"})");
    return answer ? text(parse_json(*answer), "token") : std::string();
  }
  // The session of the demo account, signed in once per test.
  const std::string& token() {
    if (token_.empty()) token_ = sign_in(password);
    return token_;
  }

  std::expected<Value, api::ClientError> call(std::string_view method, std::string_view path,
                                              std::optional<Value> body = std::nullopt) {
    return call_as(token(), method, path, std::move(body));
  }
  std::expected<Value, api::ClientError> call_as(const std::string& session, std::string_view method,
                                                 std::string_view path, std::optional<Value> body = std::nullopt) {
    return client(session).get_json(method, path, std::nullopt, body);
  }
  std::unique_ptr<Listener> listen(const std::string& session = {}) {
    return std::make_unique<Listener>(server->base_url(), session.empty() ? token() : session, home.path);
  }

  static const api::ClientError::Api* api_error(const std::expected<Value, api::ClientError>& r) {
    return r ? nullptr : std::get_if<api::ClientError::Api>(&r.error().kind);
  }

  qm::testing::TempDir home{"qm-demo"};
  std::unique_ptr<TestServer> server;
  std::unique_ptr<RunningDemo> demo;
  std::string password;

 private:
  std::string token_;
};

}  // namespace qm::testserver::demo::testing
