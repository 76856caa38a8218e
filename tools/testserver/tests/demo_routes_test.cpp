// The demo server in-process: signing in and out with sessions that outlive a restart, the
// Korean error records of bad requests, and what a restart keeps.

#include <gtest/gtest.h>

#include "demo_fixture.hpp"
#include "testserver/workspace.hpp"
#include "wire/base64.hpp"

namespace qm::testserver::demo {
namespace {

using testing::DemoServer;

TEST_F(DemoServer, SignsInWithThePrintedPasswordAndOutAndInAgain) {
  ASSERT_FALSE(password.empty()) << demo->account_line;
  // The fixture's sign_in gives an empty token for a refused sign-in, which the tests here use as
  // their sign of failure.
  EXPECT_TRUE(sign_in("wrong").empty());
  std::string first = sign_in(password);
  ASSERT_FALSE(first.empty());
  auto me = call_as(first, "GET", "/users/@me");
  ASSERT_TRUE(me) << me.error().debug();
  EXPECT_EQ(text(*member(*me, "user"), "display_name"), "김민지");

  // The client carries the first token, so this logout ends that session. The same token must then
  // get a 401, not some other failure.
  ASSERT_TRUE(client(first).logout());
  auto after = call_as(first, "GET", "/users/@me");
  ASSERT_TRUE(api_error(after));
  EXPECT_EQ(api_error(after)->status, 401);
  // A new sign-in works at once, and only the signed-out session ended.
  std::string second = sign_in(password), third = sign_in(password);
  ASSERT_FALSE(second.empty());
  ASSERT_TRUE(client(second).logout());
  // The third session was opened with the same password as the second and must survive the second
  // one's logout, so sessions end one by one and not per account.
  EXPECT_TRUE(call_as(third, "GET", "/users/@me"));
  EXPECT_FALSE(call_as(second, "GET", "/users/@me"));
}

TEST_F(DemoServer, ASessionAndThePasswordOutliveARestart) {
  std::string token = sign_in(password);
  ASSERT_FALSE(token.empty());
  // Copied before the restarts, so the later sign-ins use the password as first printed, whatever
  // start() does to the fixture's member.
  std::string printed = password;
  // start(false) restarts on the kept data, while start(true) below begins anew. The token and the
  // password are tried after each, with opposite results.
  start(false);
  EXPECT_NE(demo->account_line.find("(password"), std::string::npos) << demo->account_line;
  EXPECT_TRUE(call_as(token, "GET", "/users/@me"));
  EXPECT_FALSE(sign_in(printed).empty());
  // --fresh forgets both; the forgotten session hears a 401 it can read, as after a sign-out.
  start(true);
  auto forgotten = call_as(token, "GET", "/users/@me");
  ASSERT_TRUE(api_error(forgotten)) << forgotten.error().debug();
  EXPECT_EQ(api_error(forgotten)->status, 401);
  EXPECT_TRUE(sign_in(printed).empty());
}

TEST_F(DemoServer, AnAccountAnAdministratorMadeSignsInOnceItsTemporaryPasswordIsChanged) {
  auto made =
      call("POST", "/users",
           parse_json(R"({"email":"dohyun.park@quillmere.test","username":"dohyun.park","display_name":"박도현",)"
                      R"("password":"first-pass-1","temporary_password":true})"));
  ASSERT_TRUE(made) << made.error().debug();
  std::string id = text(*member(*made, "user"), "id");
  // The rows run in order against one account and depend on each other: the fifth changes the
  // password, so the same first password that got a 403 in row two gets a 401 in row six. An empty
  // code means that the code is not compared.
  struct Try {
    std::string password, new_password;
    unsigned status;  // 200: signed in
    std::string code;
  } tries[] = {
      {"wrong-pass-1", "", 401, "invalid_credentials"},
      {"first-pass-1", "", 403, "password_change_required"},
      {"first-pass-1", "first-pass-1", 400, ""},
      {"first-pass-1", "short", 400, ""},
      {"first-pass-1", "second-pass-2", 200, ""},
      // the temporary password is gone; the new one signs in without another change
      {"first-pass-1", "", 401, "invalid_credentials"},
      {"second-pass-2", "", 200, ""},
  };
  std::string token;
  for (const auto& t : tries) {
    // An empty new_password is sent as a bare null, any other in quotes, so the second row ends in
    // "new_password":null and the fourth in "new_password":"short".
    std::string body = R"({"login":"dohyun.park","password":")" + t.password +
                       R"(","client":"desktop","new_password":)" +
                       (t.new_password.empty() ? "null" : "\"" + t.new_password + "\"") + "}";
    auto answer = client().post_plain("/auth/login", body);
    if (t.status == 200) {
      ASSERT_TRUE(answer) << t.password << " " << t.new_password << ": " << answer.error().debug();
      // Each successful row overwrites the token, so after the loop it belongs to the sign-in with
      // the new password alone.
      token = text(parse_json(*answer), "token");
      EXPECT_EQ(text(*member(*member(parse_json(*answer), "me"), "user"), "display_name"), "박도현");
      continue;
    }
    ASSERT_FALSE(answer) << t.password << " " << t.new_password;
    // get_if gives null when the failure was not an answer from the server, such as a lost
    // connection, so the pointer is checked before its status is read.
    const auto* e = std::get_if<api::ClientError::Api>(&answer.error().kind);
    ASSERT_TRUE(e) << answer.error().debug();
    EXPECT_EQ(e->status, t.status) << t.password << " " << t.new_password;
    if (!t.code.empty()) {
      EXPECT_EQ(e->code, t.code);
    }
  }
  auto me = call_as(token, "GET", "/users/@me");
  ASSERT_TRUE(me) << me.error().debug();
  EXPECT_EQ(text(*member(*me, "user"), "id"), id);
  // a suspended account no longer signs in; the demo account is untouched by all this
  ASSERT_TRUE(call("PATCH", "/users/" + id, parse_json(R"({"is_disabled":true})")));
  // The password is the valid one, so the 403 comes from the suspension and not from wrong
  // credentials, which got a 401 above.
  auto refused =
      client().post_plain("/auth/login", R"({"login":"dohyun.park","password":"second-pass-2","client":"desktop"})");
  ASSERT_FALSE(refused);
  EXPECT_EQ(std::get_if<api::ClientError::Api>(&refused.error().kind)->status, 403);
  EXPECT_FALSE(sign_in(password).empty());
  EXPECT_TRUE(sign_in("second-pass-2").empty());
}

TEST_F(DemoServer, AVoiceRoomShowsWhoSitsInItUntilTheyLeaveOrDisconnect) {
  const std::string room(workspace::kVoice), junho(workspace::kJunho), me(workspace::kMe);
  // Builds the ready event straight from the demo instead of over a connection, so looking at the
  // room opens no connection that could affect who is in it. Each seat becomes "channel user",
  // sorted so that the order of joining does not matter.
  auto seated = [&](const std::string& user) {
    Value ready = parse_json(demo->demo->ready_event(user));
    std::vector<std::string> out;
    for (const auto& v : member(*member(ready, "d"), "voice")->as<Value::Array>())
      out.push_back(text(v, "channel_id") + " " + text(v, "user_id"));
    std::ranges::sort(out);
    return out;
  };
  // Junho sits in the room from the start, before any test step has put him there.
  EXPECT_EQ(seated(me), std::vector<std::string>{room + " " + junho});

  std::string as_junho = server->add_user(junho);
  auto his = listen(as_junho);
  // Waiting for ready makes sure his connection is listening before the join, so the event cannot
  // pass him by.
  ASSERT_TRUE(his->next_of("ready"));
  {
    // The block sets the lifetime of this connection. Its end destroys the listener, and that
    // disconnect, not a leave request, must free the seat.
    auto mine = listen();
    ASSERT_TRUE(mine->next_of("ready"));
    ASSERT_TRUE(call("POST", "/channels/" + room + "/voice/join", parse_json("{}")));
    auto joined = his->next_of("voice_join");
    ASSERT_TRUE(joined);
    EXPECT_EQ(text(*joined, "user_id"), me);
    EXPECT_EQ(text(*joined, "channel_id"), room);
    EXPECT_EQ(seated(junho), (std::vector<std::string>{room + " " + me, room + " " + junho}));
    // joining again keeps one seat
    ASSERT_TRUE(call("POST", "/channels/" + room + "/voice/join", parse_json("{}")));
    // Two joins by one account and the seat of junho still make two entries, not three.
    EXPECT_EQ(seated(junho).size(), 2u);
  }
  // the demo account's last connection closed: it left the room
  auto left = his->next_of("voice_leave");
  ASSERT_TRUE(left);
  EXPECT_EQ(text(*left, "user_id"), me);
  EXPECT_EQ(seated(junho), std::vector<std::string>{room + " " + junho});

  // a moderator removes him; a restart keeps the room as it was left
  ASSERT_TRUE(call("DELETE", "/channels/" + room + "/voice/participants/" + junho));
  auto removed = his->next_of("voice_leave");
  ASSERT_TRUE(removed);
  EXPECT_EQ(text(*removed, "user_id"), junho);
  // Closes his connection before the server behind it is restarted.
  his.reset();
  start(false);
  // Junho is in the room of a new workspace, so an empty room shows that the restart read the
  // stored state and did not fill in the example again.
  EXPECT_TRUE(seated(me).empty());
}

TEST_F(DemoServer, BadRequestsGetKoreanErrorRecords) {
  struct Case {
    std::string_view method, path;
    std::optional<std::string_view> body;
    unsigned status;
  };
  // An unknown path, a body whose user_id is malformed, and a body that is valid JSON but not an
  // object.
  const Case cases[] = {
      {"GET", "/nowhere/at/all", std::nullopt, 404},
      {"PUT", "/users/@me/transfer-consent", R"({"user_id":"not-an-id","terms_version":"t","terms_accepted":true})",
       400},
      {"PUT", "/users/@me/transfer-consent", R"([1,2])", 400},
  };
  for (const auto& c : cases) {
    auto r = call(c.method, c.path, c.body ? std::optional<Value>(parse_json(*c.body)) : std::nullopt);
    const auto* e = api_error(r);
    ASSERT_TRUE(e) << c.path;
    EXPECT_EQ(e->status, c.status) << c.path;
    // The byte 0xEC sought below leads the UTF-8 form of U+C000 to U+CFFF, all of them Hangul
    // syllables; U+C774, for one, is EC 9D B4. Finding it therefore proves that the message holds
    // Korean text.
    EXPECT_FALSE(e->message.empty());
    // Hangul in every message, no English server text.
    EXPECT_NE(e->message.find("\xEC"), std::string::npos) << e->message;
  }
  // Nothing malformed was kept.
  EXPECT_FALSE(demo->store->get("consent", Demo::me()));
}

// Reads four bytes, most significant first: 00 00 00 0D gives 13. The caller must make sure that
// at + 4 lies within the string.
std::uint32_t big_endian(std::string_view s, std::size_t at) {
  std::uint32_t v = 0;
  // Without the cast to unsigned char, a byte from 0x80 up could be sign-extended where char is
  // signed and set all the higher bits.
  for (std::size_t i = 0; i < 4; ++i) v = (v << 8) | static_cast<unsigned char>(s[at + i]);
  return v;
}

// The CRC-32 that PNG uses, worked bit by bit from the lowest bit, with the register inverted at
// the start and the end. Empty input gives 0.
std::uint32_t crc32(std::string_view s) {
  std::uint32_t crc = 0xFFFFFFFFu;
  for (unsigned char c : s) {
    crc ^= c;
    // 0u - (crc & 1u) is all ones when the low bit is set and zero otherwise, so the polynomial is
    // applied or skipped without a branch.
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

TEST_F(DemoServer, TheQrSignInShowsAWholePicture) {
  auto started = client().post_plain("/auth/qr/start", R"({"client":"desktop"})");
  ASSERT_TRUE(started) << started.error().debug();
  std::string image = text(parse_json(*started), "image");
  constexpr std::string_view kPrefix = "data:image/png;base64,";
  ASSERT_TRUE(image.starts_with(kPrefix)) << image;
  auto png = wire::decode_base64(std::string_view(image).substr(kPrefix.size()));
  ASSERT_TRUE(png);
  ASSERT_TRUE(png->starts_with("\x89PNG\r\n\x1a\n"));
  // Every chunk whole with its checksum, from the header to the end marker.
  std::vector<std::string> chunks;
  // Chunks start after the 8-byte signature. Each takes 12 bytes besides its data: 4 for the
  // length, 4 for the type and 4 for the checksum. The condition guarantees that length and type
  // can be read.
  for (std::size_t at = 8; at + 12 <= png->size();) {
    std::uint32_t length = big_endian(*png, at);
    // The length comes from the picture itself, so it is checked before the reads that rely on it.
    // An IHDR of 13 bytes at 8 has its checksum at 29 and is followed by the next chunk at 33.
    ASSERT_LE(at + 12 + length, png->size());
    // The checksum covers the type and the data but not the length field, so the view starts 4
    // bytes in.
    std::string_view typed = std::string_view(*png).substr(at + 4, 4 + length);
    EXPECT_EQ(big_endian(*png, at + 8 + length), crc32(typed)) << typed.substr(0, 4);
    chunks.emplace_back(typed.substr(0, 4));
    at += 12 + length;
  }
  ASSERT_FALSE(chunks.empty());
  EXPECT_EQ(chunks.front(), "IHDR");
  EXPECT_EQ(chunks.back(), "IEND");
  EXPECT_NE(std::ranges::find(chunks, "IDAT"), chunks.end());
}

TEST_F(DemoServer, EveryConnectionOpensWithTheStoredWorkspaceAndHearsPresence) {
  auto first = listen();
  ASSERT_TRUE(first->open());
  auto ready = first->next_of("ready");
  ASSERT_TRUE(ready);
  std::vector<std::string> names;
  for (const auto& c : member(*ready, "channels")->as<Value::Array>()) names.push_back(text(c, "name"));
  // Compares the order as well as the names; the third channel has an empty name.
  EXPECT_EQ(names, (std::vector<std::string>{"일반", "개발", "", "회의실", "디자인", "잡담"}));
  EXPECT_EQ(member(*ready, "members")->as<Value::Array>().size(), 5u);
  EXPECT_EQ(text(*member(*member(*ready, "me"), "user"), "display_name"), "김민지");
  // What was not kept record by record is the example's.
  EXPECT_EQ(member(*ready, "activity_unseen")->as<std::uint64_t>(), 2u);

  // A second session's connection is announced to the first.
  std::string other = sign_in(password);
  auto second = listen(other);
  // Once the second connection has its ready event, the first one is asked for the presence
  // update.
  ASSERT_TRUE(second->next_of("ready"));
  auto presence = first->next_of("presence_update");
  ASSERT_TRUE(presence);
  // The second session belongs to the same account, so an account hears of its own other
  // connections too.
  EXPECT_EQ(text(*presence, "user_id"), Demo::me());
  EXPECT_TRUE(member(*presence, "online")->as<bool>());
}

}  // namespace
}  // namespace qm::testserver::demo
