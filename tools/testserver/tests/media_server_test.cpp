// The test media server's door: which tokens it lets in, and what a signalling connection that
// sends bad input gets (its own connection closed, the reason logged, the token never).
#include "media_client.hpp"
// (first: it brings the WebSocket headers)

#include <chrono>
#include <string>
#include <thread>

#include "testserver/media/media_server.hpp"
#include "testserver/media/token.hpp"

namespace {

using namespace qm::testserver::media;
using namespace qm::testserver::media::testing;
using Clock = std::chrono::system_clock;

// ---- tokens --------------------------------------------------------------------------------

TEST(MediaToken, ASignedGrantReadsBackWhileValid) {
  auto key = TokenKey::random();
  auto expires = Clock::now() + std::chrono::hours(1);
  auto grant =
      key.check(key.sign({.identity = "u-1", .name = "김서연", .room = "회의실", .expires = expires}), Clock::now());
  ASSERT_TRUE(grant) << grant.error();
  EXPECT_EQ(grant->identity, "u-1");
  EXPECT_EQ(grant->name, "김서연");
  EXPECT_EQ(grant->room, "회의실");
  EXPECT_EQ(std::chrono::duration_cast<std::chrono::seconds>(grant->expires - expires).count(), 0);
}

TEST(MediaToken, RefusedTokens) {
  auto key = TokenKey::random();
  auto now = Clock::now();
  std::string good = key.sign({.identity = "u-1", .name = "a", .room = "r", .expires = now + std::chrono::hours(1)});
  std::string payload_of_other_room =
      key.sign({.identity = "u-1", .name = "a", .room = "other", .expires = now + std::chrono::hours(1)});
  auto middle = [](const std::string& t) { return t.substr(t.find('.'), t.rfind('.') - t.find('.')); };
  // the good token's signature over another payload
  std::string swapped = good.substr(0, good.find('.')) + middle(payload_of_other_room) + good.substr(good.rfind('.'));
  // the signature's last character holds 4 bits of it and 2 that must be zero: changing either
  // kind refuses the token
  std::string flipped = good, padded = good, inner = good;
  flipped.back() = flipped.back() == 'Q' ? 'g' : 'Q';
  constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
  padded.back() = kAlphabet[kAlphabet.find(padded.back()) ^ 1];  // the same 4 bits, a trailing bit set
  inner[inner.size() - 10] = inner[inner.size() - 10] == 'A' ? 'B' : 'A';
  struct Case {
    const char* name;
    std::string token;
    Clock::time_point at;
    std::string why;
  };
  const Case cases[] = {
      {"another key's",
       TokenKey::random().sign({.identity = "u-1", .room = "r", .expires = now + std::chrono::hours(1)}), now,
       "invalid token signature"},
      {"a changed signature", inner, now, "invalid token signature"},
      {"a changed last character", flipped, now, "invalid token signature"},
      {"nonzero bits past the signature", padded, now, "invalid token signature"},
      {"another payload", swapped, now, "invalid token signature"},
      {"expired", key.sign({.identity = "u-1", .room = "r", .expires = now - std::chrono::seconds(1)}), now,
       "token expired"},
      {"checked after it ran out", good, now + std::chrono::hours(2), "token expired"},
      {"checked long before it was made", good, now - std::chrono::hours(1), "token not valid yet"},
      {"empty", "", now, "not a token"},
      {"one part", "abc", now, "not a token"},
      {"two parts", "abc.def", now, "not a token"},
      {"not base64", "a*b.c.d", now, "invalid token signature"},
  };
  for (const auto& c : cases) {
    auto grant = key.check(c.token, c.at);
    ASSERT_FALSE(grant) << c.name;
    EXPECT_EQ(grant.error(), c.why) << c.name;
  }
}

// ---- signalling ----------------------------------------------------------------------------

class MediaSignalling : public ::testing::Test {
 protected:
  void SetUp() override {
    auto started = MediaServer::start();
    ASSERT_TRUE(started) << started.error();
    server = std::move(*started);
  }
  std::unique_ptr<MediaServer> server;
};

TEST_F(MediaSignalling, AJoinIsAnsweredWithTheParticipantAndTheOthersInTheRoom) {
  MediaClient first, second;
  ASSERT_FALSE(first.open(server->port(), server->grant("u-1", "김서연", "회의실")));
  auto join = first.read();
  ASSERT_TRUE(join.has_join());
  EXPECT_EQ(join.join().participant().identity(), "u-1");
  EXPECT_EQ(join.join().participant().name(), "김서연");
  EXPECT_EQ(join.join().room().name(), "회의실");
  EXPECT_EQ(join.join().other_participants_size(), 0);
  EXPECT_FALSE(join.join().subscriber_primary());

  ASSERT_FALSE(second.open(server->port(), server->grant("u-2", "박준호", "회의실")));
  auto second_join = second.read();
  ASSERT_TRUE(second_join.has_join());
  ASSERT_EQ(second_join.join().other_participants_size(), 1);
  EXPECT_EQ(second_join.join().other_participants(0).identity(), "u-1");
  // and the first hears of the second
  auto update = first.read();
  ASSERT_TRUE(update.has_update());
  ASSERT_EQ(update.update().participants_size(), 1);
  EXPECT_EQ(update.update().participants(0).identity(), "u-2");

  // a ping is answered with the time it carried
  livekit::SignalRequest ping;
  ping.mutable_ping_req()->set_timestamp(1234567);
  first.send(ping);
  auto pong = first.read();
  ASSERT_TRUE(pong.has_pong_resp());
  EXPECT_EQ(pong.pong_resp().last_ping_timestamp(), 1234567);
}

// A resume names the participant by sid. One whose connection the server still holds (the
// client gave it up first) is taken over: the room's news comes on the new connection and the
// participant stays. A sid the server does not know, or another identity's, is answered with
// a leave that asks for a new join.
TEST_F(MediaSignalling, AResumeTakesTheParticipantOverOrIsToldToJoinAgain) {
  MediaClient first;
  ASSERT_FALSE(first.open(server->port(), server->grant("u-1", "김서연", "회의실")));
  auto join = first.read();
  ASSERT_TRUE(join.has_join());
  const std::string sid = join.join().participant().sid();

  MediaClient resumed;
  ASSERT_FALSE(
      resumed.open(server->port(), server->grant("u-1", "김서연", "회의실"), nullptr, "&reconnect=1&sid=" + sid));
  EXPECT_TRUE(resumed.read().has_reconnect());
  first.closed();  // the old connection was ended

  MediaClient second;
  ASSERT_FALSE(second.open(server->port(), server->grant("u-2", "박준호", "회의실")));
  auto second_join = second.read();
  ASSERT_TRUE(second_join.has_join());
  ASSERT_EQ(second_join.join().other_participants_size(), 1) << "the resumed participant left";
  EXPECT_EQ(second_join.join().other_participants(0).sid(), sid);
  auto update = resumed.read();
  ASSERT_TRUE(update.has_update());
  EXPECT_EQ(update.update().participants(0).identity(), "u-2");

  struct Case {
    const char* name;
    std::string identity, sid;
  };
  const Case refused[] = {{"an unknown sid", "u-1", "PA_nobody"}, {"another identity's sid", "u-3", sid}};
  for (const auto& c : refused) {
    MediaClient client;
    ASSERT_FALSE(
        client.open(server->port(), server->grant(c.identity, "x", "회의실"), nullptr, "&reconnect=1&sid=" + c.sid))
        << c.name;
    auto answer = client.read();
    ASSERT_TRUE(answer.has_leave()) << c.name;
    EXPECT_EQ(answer.leave().action(), livekit::LeaveRequest::RECONNECT) << c.name;
  }
}

// A joined connection is handed a token of its own to join again with once the join's token
// has expired.
TEST_F(MediaSignalling, AJoinedParticipantIsHandedAFreshTokenThatJoinsAgain) {
  MediaClient first;
  ASSERT_FALSE(first.open(server->port(), server->grant("u-1", "김서연", "회의실", std::chrono::seconds(1))));
  ASSERT_TRUE(first.read().has_join());
  livekit::SignalRequest ping;
  ping.mutable_ping_req()->set_timestamp(1);
  first.send(ping);
  ASSERT_TRUE(first.read().has_pong_resp());  // the token came before the pong
  ASSERT_FALSE(first.refreshed.empty());
  std::this_thread::sleep_for(std::chrono::milliseconds(1100));
  MediaClient again;
  ASSERT_FALSE(again.open(server->port(), first.refreshed));
  auto join = again.read();
  ASSERT_TRUE(join.has_join());
  EXPECT_EQ(join.join().participant().identity(), "u-1");
  EXPECT_EQ(join.join().participant().name(), "김서연");
  EXPECT_EQ(join.join().room().name(), "회의실");
}

TEST_F(MediaSignalling, AParticipantWhoseMicrophoneCarriesSoundIsASpeaker) {
  ASSERT_TRUE(server->add_tone("tone", "tone", "r", 440));
  MediaClient client;
  ASSERT_FALSE(client.open(server->port(), server->grant("u-1", "a", "r")));
  auto join = client.read();
  ASSERT_TRUE(join.has_join());
  ASSERT_EQ(join.join().other_participants_size(), 1);
  const std::string tone = join.join().other_participants(0).sid();
  // the first speaker update names the tone as speaking (other messages may come first)
  for (int i = 0; i < 20; ++i) {
    auto message = client.read();
    if (!message.has_speakers_changed()) continue;
    ASSERT_EQ(message.speakers_changed().speakers_size(), 1);
    EXPECT_EQ(message.speakers_changed().speakers(0).sid(), tone);
    EXPECT_TRUE(message.speakers_changed().speakers(0).active());
    EXPECT_GT(message.speakers_changed().speakers(0).level(), 0.0f);
    return;
  }
  ADD_FAILURE() << "no speaker update";
}

// A participant the room removes while their client is still sending (pings, candidates) is
// told so and then closed as the room ends a connection: what arrives after the removal is no
// bad input, and neither cuts the removal short nor counts as refused.
TEST_F(MediaSignalling, ARemovedParticipantStillSendingIsToldOfTheRemovalBeforeTheClose) {
  MediaClient member;
  ASSERT_FALSE(member.open(server->port(), server->grant("u-1", "김서연", "회의실")));
  ASSERT_TRUE(member.read().has_join());
  livekit::SignalRequest ping;
  ping.mutable_ping_req()->set_timestamp(7);
  // requests in flight when the removal comes, and more after it
  for (int i = 0; i < 200; ++i) member.send(ping);
  server->remove("u-1", "회의실");
  const std::string late = qm::media_protocol::write(ping);
  for (int i = 0; i < 20; ++i) {
    beast::error_code ignored;  // the server may have closed by now
    member.ws.write(asio::buffer(late), ignored);
  }
  livekit::SignalResponse message;
  do message = member.read();
  while (message.has_pong_resp());
  ASSERT_TRUE(message.has_leave());
  EXPECT_EQ(message.leave().reason(), livekit::PARTICIPANT_REMOVED);
  EXPECT_EQ(member.closed(), websocket::close_code::normal);
  EXPECT_EQ(server->refused_messages(), 0u);
}

TEST_F(MediaSignalling, AnUpgradeWithoutAValidTokenIsRefused) {
  const std::string tokens[] = {
      server->grant("u-1", "a", "r", -std::chrono::seconds(5)),  // expired
      TokenKey::random().sign({.identity = "u-1", .room = "r", .expires = Clock::now() + std::chrono::hours(1)}),
      "",
  };
  for (const auto& token : tokens) {
    MediaClient c;
    unsigned status = 0;
    EXPECT_TRUE(c.open(server->port(), token, &status)) << token;
    EXPECT_EQ(status, 401u) << token;
  }
}

TEST_F(MediaSignalling, BadInputClosesThatConnectionAloneAndTheLogLeavesTheTokenOut) {
  struct Case {
    const char* name;
    std::string frame;
    bool text = false;
    websocket::close_code code;
    const char* logged;
  };
  livekit::SignalRequest empty;
  const Case cases[] = {
      {"malformed", std::string("\xff\xff\xff\xff\x0f", 5), false, websocket::close_code::policy_error, "malformed"},
      {"oversized", std::string(qm::media_protocol::kMaxSignalBytes + 1, '\x08'), false, websocket::close_code::too_big,
       "too large"},
      {"text", "{\"offer\":{}}", true, websocket::close_code::policy_error, "a text message"},
      {"empty message", qm::media_protocol::write(empty), false, websocket::close_code::policy_error,
       "an empty signalling message"},
  };
  MediaClient bystander;
  ASSERT_FALSE(bystander.open(server->port(), server->grant("watcher", "w", "r")));
  ASSERT_TRUE(bystander.read().has_join());
  for (const auto& c : cases) {
    std::string token = server->grant("sender", "s", "r");
    MediaClient sender;
    ASSERT_FALSE(sender.open(server->port(), token)) << c.name;
    ASSERT_TRUE(sender.read().has_join()) << c.name;
    ASSERT_TRUE(bystander.read().has_update()) << c.name;  // the sender came
    std::size_t before = server->refused_messages();
    ::testing::internal::CaptureStderr();
    sender.ws.text(c.text);
    sender.ws.write(asio::buffer(c.frame));
    EXPECT_EQ(sender.closed(), c.code) << c.name;
    // the bystander hears the sender go, and is still served
    auto gone = bystander.read();
    std::string log = ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(gone.has_update()) << c.name;
    EXPECT_EQ(gone.update().participants(0).state(), livekit::ParticipantInfo::DISCONNECTED) << c.name;
    EXPECT_EQ(server->refused_messages(), before + 1) << c.name;
    EXPECT_NE(log.find(c.logged), std::string::npos) << c.name << ": " << log;
    EXPECT_EQ(log.find(token), std::string::npos) << c.name;
    EXPECT_EQ(log.find(token.substr(token.rfind('.') + 1)), std::string::npos) << c.name;
  }
  livekit::SignalRequest ping;
  ping.mutable_ping_req()->set_timestamp(1);
  bystander.send(ping);
  EXPECT_TRUE(bystander.read().has_pong_resp());
}

}  // namespace
