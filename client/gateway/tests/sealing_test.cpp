// Frame sealing, the operations' wire forms, the notices' JSON, the address and the checks
// made before any connection.

#include <gtest/gtest.h>

#include "frame_fixtures.hpp"
#include "gateway/client_op.hpp"
#include "gateway/connection.hpp"
#include "gateway/events.hpp"
#include "gateway/frame_sealer.hpp"
#include "gateway/handle.hpp"
#include "gateway/secure_ws.hpp"
#include "protocol/sealed.hpp"
#include "wire/json.hpp"

namespace qm::gateway {
namespace {

using fixtures::bytes_of;

// Goes into every context string as this base64 text, never decoded.
const std::string kKey = "session-token";
const std::string kConn = "dGhlIHNhbXBsZSBub25jZQ==";

// Seals straight through the protocol layer with the context spelled out by the caller, so a test
// can hand a FrameSealer a frame of any number, direction or connection.
protocol::Bytes sealed_under(std::string_view context, std::string_view plaintext) {
  return *protocol::seal_record(bytes_of(kKey), bytes_of(context), bytes_of(plaintext));
}

std::string text_of(std::span<const std::uint8_t> b) { return {b.begin(), b.end()}; }

// The records are opened with open_record under a context built by hand, which pins the sealer's
// context format as well as its counting: "ws/<kConn>/client/1" for the first frame, then
// ".../client/2".
TEST(FrameSealer, NumbersEachDirectionFromOne) {
  FrameSealer client(bytes_of(kKey), kConn, Direction::Client);
  for (int n = 1; n <= 2; ++n) {
    auto record = seal_client_frame(client, bytes_of("frame"));
    ASSERT_TRUE(record);
    // Five bytes of "frame" plus the 64 that sealing adds to the plaintext.
    EXPECT_EQ(record->size(), 5u + 64u);
    std::string context = "ws/" + kConn + "/client/" + std::to_string(n);
    auto opened = protocol::open_record(bytes_of(kKey), bytes_of(context), *record);
    ASSERT_TRUE(opened) << context;
    EXPECT_EQ(text_of(*opened), "frame");
  }
}

// Each block starts a new sealer, which expects frame 1, and changes one part of the context at a
// time. The openings work on copies so that `first` stays intact for the later blocks.
TEST(FrameSealer, OpensOnlyTheRightNumberDirectionAndConnection) {
  auto first = sealed_under("ws/" + kConn + "/server/1", "hello");
  {
    FrameSealer fresh(bytes_of(kKey), kConn, Direction::Server);
    auto copy = first;
    auto opened = open_server_frame(fresh, copy);
    ASSERT_TRUE(opened);
    EXPECT_EQ(text_of(*opened), "hello");
  }
  {
    FrameSealer used(bytes_of(kKey), kConn, Direction::Server);
    auto one = first;
    ASSERT_TRUE(open_server_frame(used, one));
    auto again = first;  // replayed as frame 2
    // The sealer now opens under ".../server/2", while the record was sealed under ".../server/1".
    EXPECT_FALSE(open_server_frame(used, again));
  }
  {
    // Key, connection and number all match here; only the direction word differs.
    auto client_frame = sealed_under("ws/" + kConn + "/client/1", "hello");
    FrameSealer server(bytes_of(kKey), kConn, Direction::Server);
    EXPECT_FALSE(open_server_frame(server, client_frame));
  }
  {
    // Only the connection part of the context differs, with the same key, direction and number.
    FrameSealer other(bytes_of(kKey), "b3RoZXIgY29ubmVjdGlvbiE=", Direction::Server);
    auto copy = first;
    EXPECT_FALSE(open_server_frame(other, copy));
  }
}

// Both ends count frames separately, so a frame that does not open must still advance the count;
// otherwise the next good frame would be tried under the wrong number.
TEST(FrameSealer, AFailedOpenUsesItsNumber) {
  FrameSealer server(bytes_of(kKey), kConn, Direction::Server);
  // Longer than the 64 bytes sealing adds, so the length alone does not rule it out as a record.
  protocol::Bytes junk(80, 0x41);
  EXPECT_FALSE(open_server_frame(server, junk));
  // The counter holds the last number used: 0 before the first frame, 1 after this failure, so the
  // next frame must be sealed as 2.
  EXPECT_EQ(server.counter(), 1u);
  auto second = sealed_under("ws/" + kConn + "/server/2", "x");
  EXPECT_TRUE(open_server_frame(server, second));
}

TEST(FrameSealer, RefusesWithAnEmptyKeyOrNoNumberLeft) {
  FrameSealer empty({}, kConn, Direction::Client);
  EXPECT_FALSE(seal_client_frame(empty, bytes_of("x")));
  auto frame = sealed_under("ws/" + kConn + "/server/1", "x");
  FrameSealer empty_server({}, kConn, Direction::Server);
  EXPECT_FALSE(open_server_frame(empty_server, frame));

  // The fourth argument is the last number already used, so one number, UINT64_MAX, is left.
  FrameSealer last(bytes_of(kKey), kConn, Direction::Client, UINT64_MAX - 1);
  auto record = seal_client_frame(last, bytes_of("x"));
  ASSERT_TRUE(record);
  EXPECT_TRUE(protocol::open_record(bytes_of(kKey), bytes_of("ws/" + kConn + "/client/18446744073709551615"), *record));
  // Counting on would wrap to 0 and repeat numbers under the same key; the sealer refuses instead
  // and its counter stays at the maximum.
  EXPECT_FALSE(seal_client_frame(last, bytes_of("x")));
  EXPECT_EQ(last.counter(), UINT64_MAX);
}

TEST(ClientOpFrames, HaveTheirExactWireForms) {
  wire::Uuid channel;
  ASSERT_TRUE(wire::Uuid::parse_hyphenated("0190a1b2-1000-4000-8000-0000000000c1", channel));
  // The same id in capitals without hyphens; the typing case below shows that it is written back
  // in lowercase with hyphens.
  auto upper = wire::Uuid::parse("0190A1B21000400080000000000000C1");
  ASSERT_TRUE(upper);
  model::RtcSignal cancel;
  auto parsed_cancel = wire::from_text<model::RtcSignal>(R"({"type":"cancel"})");
  ASSERT_TRUE(parsed_cancel);
  cancel = *parsed_cancel;
  // In the raw string, \r\n is a JSON escape: parsing turns it into real CR and LF, and
  // serializing has to escape them again.
  auto offer = wire::from_text<model::RtcSignal>(R"({"type":"offer","sdp":"v=0\r\n"})");
  ASSERT_TRUE(offer);

  // Whole strings are compared, so the order of the keys and the absence of spaces are part of the
  // form.
  const std::pair<ClientOp, std::string> cases[] = {
      {ClientOp{ClientOp::Heartbeat{}}, R"({"op":"heartbeat"})"},
      {ClientOp{ClientOp::Idle{true}}, R"({"op":"idle","idle":true})"},
      {ClientOp{ClientOp::Idle{false}}, R"({"op":"idle","idle":false})"},
      {ClientOp{ClientOp::Typing{*upper}}, R"({"op":"typing","channel_id":"0190a1b2-1000-4000-8000-0000000000c1"})"},
      {ClientOp{ClientOp::Signal{channel, channel, cancel}},
       R"({"op":"signal","to":"0190a1b2-1000-4000-8000-0000000000c1","transfer_id":"0190a1b2-1000-4000-8000-0000000000c1","signal":{"type":"cancel"}})"},
      {ClientOp{ClientOp::Signal{channel, channel, *offer}},
       R"({"op":"signal","to":"0190a1b2-1000-4000-8000-0000000000c1","transfer_id":"0190a1b2-1000-4000-8000-0000000000c1","signal":{"type":"offer","sdp":"v=0\r\n"}})"},
  };
  for (const auto& [op, text] : cases) {
    auto bytes = ClientOp::serialize(op);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), text);
    // Even the 18-byte heartbeat must come in a buffer with room for 128 bytes.
    EXPECT_GE(bytes.capacity(), 128u);
  }
  EXPECT_EQ(ClientOp::serialize(ClientOp{ClientOp::Heartbeat{}}).size(), 18u);
}

TEST(Notices, StatusAndRetryJson) {
  EXPECT_EQ(serialize(ConnectionStatus::Connecting), "\"connecting\"");
  EXPECT_EQ(serialize(ConnectionStatus::Connected), "\"connected\"");
  EXPECT_EQ(serialize(ConnectionStatus::Disconnected), "\"disconnected\"");
  EXPECT_EQ(serialize(ConnectionStatus::Unauthorized), "\"unauthorized\"");
  EXPECT_EQ(serialize(RetryInfo{3, 4000}), R"({"attempt":3,"delay_ms":4000})");
  // The page event's name follows from which alternative the GatewayEvent holds.
  auto page = to_page_event(GatewayEvent{RetryInfo{1, 1000}});
  EXPECT_EQ(page.name, "gateway://retry");
  EXPECT_EQ(to_page_event(GatewayEvent{ConnectionStatus::Unauthorized}).name, "gateway://status");
}

TEST(Address, EndsWithTheFixedQueryWhateverTheBase) {
  // With or without a trailing slash, the base is joined by exactly one slash; its port and path
  // are kept, and https becomes wss.
  const std::pair<std::string, std::string> cases[] = {
      {"https://chat.example.kr/", "wss://chat.example.kr/api/v1/gateway"},
      {"https://127.0.0.1:8443", "wss://127.0.0.1:8443/api/v1/gateway"},
      {"https://chat.example.kr/base/", "wss://chat.example.kr/base/api/v1/gateway"},
  };
  for (const auto& [base, expected] : cases) {
    auto url = api::Url::parse(base);
    ASSERT_TRUE(url);
    EXPECT_EQ(gateway_address(*url), expected + "?roster=gzip-v1&presence=batch-v1&devices=v1&idle=v1");
  }
  // The token is used twice: behind "Bearer " in the header, and bare as the key bytes.
  auto target = gateway_target(*api::Url::parse("https://chat.example.kr"), "tok");
  EXPECT_EQ(target.authorization, "Bearer tok");
  EXPECT_EQ(std::string(target.key.begin(), target.key.end()), "tok");
}

TEST(SecureSettings, OnlyWssIsAccepted) {
  // Plain ws is refused even for a loopback address, and all three cases give the same message.
  for (const char* address : {"ws://127.0.0.1:1/api/v1/gateway", "https://chat.example.kr/", "not an address"}) {
    auto s = secure_ws_settings(address, {});
    ASSERT_FALSE(s) << address;
    EXPECT_EQ(s.error().display(), "암호화된 통신을 확인할 수 없습니다. 서버와 앱 버전을 확인해 주세요.");
  }
  auto s = secure_ws_settings("wss://[::1]:9443/api/v1/gateway?x=1", {});
  ASSERT_TRUE(s);
  // The host loses its brackets, while the Host header keeps them and names the port, which is not
  // the default.
  EXPECT_EQ(s->host, "::1");
  EXPECT_TRUE(s->host_is_address);
  EXPECT_EQ(s->port, 9443);
  EXPECT_EQ(s->host_header, "[::1]:9443");
  EXPECT_EQ(s->target, "/api/v1/gateway?x=1");
  auto named = secure_ws_settings("wss://Chat.Example.kr/g", {});
  ASSERT_TRUE(named);
  // The name is lowercased; without a port 443 is assumed and left out of the header.
  EXPECT_EQ(named->host, "chat.example.kr");
  EXPECT_FALSE(named->host_is_address);
  EXPECT_EQ(named->port, 443);
  EXPECT_EQ(named->host_header, "chat.example.kr");
}

TEST(Authorization, VisibleAsciiAndTabOnly) {
  EXPECT_TRUE(valid_authorization("Bearer abc.DEF-123_~"));
  EXPECT_TRUE(valid_authorization("Bearer a\tb"));
  // CR or LF would end the header line early. The last case is valid UTF-8, yet refused because
  // its bytes lie outside ASCII.
  for (const std::string& bad :
       {std::string("Bearer a\x7f"), std::string("Bearer \x80"), std::string("Bearer a\nb"), std::string("Bearer a\rb"),
        std::string("Bearer \x01"), std::string("Bearer \xc3\xa9")})
    EXPECT_FALSE(valid_authorization(bad)) << bad;
}

}  // namespace
}  // namespace qm::gateway
