// Joining the relay: the address and headers sent, and each refusal before or during the
// connection with its text. Also the gateway's routing of signals between users.

#include <gtest/gtest.h>
#include <unistd.h>

#include <condition_variable>
#include <mutex>

#include "api/url.hpp"
#include "gateway/handle.hpp"
#include "p2p/hub.hpp"
#include "p2p/relay.hpp"
#include "tests/support/run_on.hpp"
#include "tests/support/temp_dir.hpp"
#include "testserver/gateway.hpp"
#include "testserver/relay.hpp"
#include "testserver/test_server.hpp"
#include "wire/random.hpp"

namespace qm::p2p {
namespace {

using namespace std::chrono_literals;
using qm::testing::run_on;

// Runs connect_relay against an in-process test server. SetUp adds one user and builds the
// endpoint from the server's address and that user's token; the tests then alter a copy of the
// endpoint or the relay's behaviour and compare the text join() returns.
class RelayConnect : public ::testing::Test {
 protected:
  void SetUp() override {
    auto started = testserver::TestServer::start({base_, 0, std::chrono::minutes(2), {}});
    ASSERT_TRUE(started) << started.error();
    server_ = std::move(*started);
    token_ = server_->add_user("0190a1b2-0000-4000-8000-00000000a001");
    endpoint_ = api::p2p_relay_url(*api::Url::parse(server_->base_url()), token_);
  }
  // rt_ is the first member and so the last destroyed; stopping it here ends its work while the
  // server and the temporary folder still exist.
  void TearDown() override { rt_.stop(); }

  // Runs the connection as the receiving side and flattens the outcome into "joined" or the error
  // text, so one comparison covers success and refusal. The connection is dropped on return.
  std::string join(api::RelayEndpoint endpoint, std::chrono::milliseconds limit = 5000ms) {
    auto joined = run_on(rt_, connect_relay(id_, RelaySide::Receiver, std::move(endpoint), base_, limit));
    return joined ? std::string("joined") : joined.error();
  }

  runtime::Runtime rt_{2};
  qm::testing::TempDir home_{"qm-relay-connect"};
  std::filesystem::path base_ = home_.path;
  std::unique_ptr<testserver::TestServer> server_;
  std::string token_;
  api::RelayEndpoint endpoint_;
  Uuid id_ = *Uuid::parse("0f8fad5b-d9cb-469f-a165-70867728950e");
};

TEST_F(RelayConnect, SendsTheAddressAndOnlyTheAuthorization) {
  // The replace swaps the five letters of "https" for "wss" and leaves host and port alone. This
  // checks the sender's side; the join below covers the receiver's.
  EXPECT_EQ(
      relay_address(endpoint_, id_, RelaySide::Sender),
      server_->base_url().replace(0, 5, "wss") + "/api/v1/p2p/relay/0f8fad5b-d9cb-469f-a165-70867728950e?side=sender");
  // The relay must know the id before anyone joins; without this the join ends in the
  // expired-session text, as the last case of the next test shows.
  server_->relay().route(id_.to_string());
  EXPECT_EQ(join(endpoint_), "joined");
  ASSERT_TRUE(server_->relay().wait_for([](const auto& seen) { return !seen.empty(); }));
  auto seen = server_->relay().connections().front();
  EXPECT_EQ(seen.target, "/api/v1/p2p/relay/0f8fad5b-d9cb-469f-a165-70867728950e?side=receiver");
  ASSERT_TRUE(seen.header("authorization"));
  EXPECT_EQ(*seen.header("authorization"), "Bearer " + token_);
  EXPECT_FALSE(seen.header("x-vantrel-seal"));
  EXPECT_EQ(seen.status, 101u);
}

TEST_F(RelayConnect, RefusalsBeforeAndDuringTheConnection) {
  auto with = [&](std::string url, std::string authorization) {
    return api::RelayEndpoint{std::move(url), std::move(authorization)};
  };
  std::string https = endpoint_.url;
  https.replace(0, 3, "https");
  // The rows run in order on one server that has no route for id_. The unknown token therefore
  // shows that a bad sign-in is reported ahead of the missing session.
  struct Case {
    const char* name;
    api::RelayEndpoint endpoint;
    std::string text;
  } cases[] = {
      {"line feed in the authorization", with(endpoint_.url, "Bearer a\nb"), "로그인 정보가 잘못되었습니다."},
      {"byte above 0x7e", with(endpoint_.url, "Bearer \x7f"), "로그인 정보가 잘못되었습니다."},
      {"not wss", with(https, endpoint_.authorization),
       "암호화된 통신을 확인할 수 없습니다. 서버와 앱 버전을 확인해 주세요."},
      {"unparsable", with("wss://", endpoint_.authorization),
       "암호화된 통신을 확인할 수 없습니다. 서버와 앱 버전을 확인해 주세요."},
      {"unknown token", with(endpoint_.url, "Bearer nobody"), "서버 중계에 연결하지 못했습니다 (HTTP 401)."},
      {"unrouted id", endpoint_, "전송 세션이 만료되었습니다. 다시 받아 보세요."},
  };
  for (auto& c : cases) EXPECT_EQ(join(c.endpoint), c.text) << c.name;
  // The first four opened nothing.
  EXPECT_EQ(server_->relay().connections().size(), 2u);

  // With the relay holding back its answer, the caller's limit ends the join, so a short one keeps
  // the test quick.
  server_->relay().set_faults({.hang = true});
  EXPECT_EQ(join(endpoint_, 300ms), "서버 중계에 연결하지 못했습니다 (시간 초과).");

  auto closed = endpoint_;
  closed.url = "wss://127.0.0.1:1/api/v1/p2p/relay";
  // Only the start is compared, which leaves the detail after the colon free to vary.
  EXPECT_TRUE(join(closed).starts_with("서버 중계에 연결하지 못했습니다: "));
}

// The gateway hands a signal to its addressee as from the signed-in sender, or answers the
// sender with a reject from the addressee.
TEST(GatewaySignals, RoutedToTheAddresseeOrRejected) {
  qm::testing::TempDir home("qm-signal-route");
  auto base = home.path;
  auto started = testserver::TestServer::start({base, 0, std::chrono::minutes(2), {}});
  ASSERT_TRUE(started);
  auto& server = **started;
  const Uuid a = *Uuid::parse("0190a1b2-0000-4000-8000-00000000a001");
  const Uuid b = *Uuid::parse("0190a1b2-0000-4000-8000-00000000b002");
  const Uuid away = *Uuid::parse("0190a1b2-0000-4000-8000-00000000c003");
  auto url = *api::Url::parse(server.base_url());

  // The sinks hold references to the mutex, the condition and the list, so these are declared
  // before the runtime and outlive it.
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<std::pair<Uuid, model::ServerEvent::Signal>> got;  // (receiving user, event)
  // who is copied because it is a parameter, gone once sink_for returns, while the sink lives on
  // in the gateway.
  auto sink_for = [&](Uuid who) {
    return [&, who](gateway::GatewayEvent e) {
      auto* ev = std::get_if<model::ServerEvent>(&e.value);
      if (!ev) return;
      if (auto* s = std::get_if<model::ServerEvent::Signal>(&ev->value)) {
        std::lock_guard lock(mutex);
        got.emplace_back(who, *s);
        changed.notify_all();
      }
    };
  };
  runtime::Runtime rt(2);
  gateway::Settings settings{gateway::Timing{}, base};
  auto ha = gateway::spawn(rt, gateway::gateway_target(url, server.add_user(a.to_string())), sink_for(a), settings);
  auto hb = gateway::spawn(rt, gateway::gateway_target(url, server.add_user(b.to_string())), sink_for(b), settings);
  // Both connections must be up before a sends, or the signal to b could be answered as offline.
  // An ended connection still shows status 101, so it is ruled out separately.
  ASSERT_TRUE(server.gateway().wait_for([](const auto& seen) {
    int open = 0;
    for (auto& c : seen) open += c.status == 101 && !c.ended;
    return open == 2;
  }));

  // One id per signal, so the answers are matched by id and may arrive in any order.
  const Uuid t1 = wire::new_uuid_v4(), t2 = wire::new_uuid_v4(), t3 = wire::new_uuid_v4();
  auto send = [&](const Uuid& to, const Uuid& transfer) {
    ha.send_op(gateway::ClientOp{gateway::ClientOp::Signal{to, transfer, {model::RtcSignal::Relay{}}}});
  };
  send(b, t1);
  send(away, t2);
  send(a, t3);
  // Held to the end of the test, so find() reads the list while no sink can add to it.
  std::unique_lock lock(mutex);
  ASSERT_TRUE(changed.wait_for(lock, 20s, [&] { return got.size() >= 3; }));
  auto find = [&](const Uuid& transfer) {
    for (auto& [who, s] : got)
      if (s.transfer_id == transfer) return std::make_optional(std::make_pair(who, s));
    return std::optional<std::pair<Uuid, model::ServerEvent::Signal>>();
  };
  auto routed = find(t1), offline = find(t2), self = find(t3);
  ASSERT_TRUE(routed && offline && self);
  EXPECT_EQ(routed->first, b);
  EXPECT_EQ(routed->second.from, a);
  EXPECT_TRUE(std::holds_alternative<model::RtcSignal::Relay>(routed->second.signal.value));
  EXPECT_EQ(offline->first, a);
  // The reject reaches a under the absent user's id, as if that user had answered.
  EXPECT_EQ(offline->second.from, away);
  EXPECT_EQ(offline->second.signal, (model::RtcSignal{model::RtcSignal::Reject{model::RejectReason::Offline}}));
  EXPECT_EQ(self->first, a);
  EXPECT_EQ(self->second.signal, (model::RtcSignal{model::RtcSignal::Reject{model::RejectReason::Forbidden}}));
}

}  // namespace
}  // namespace qm::p2p
