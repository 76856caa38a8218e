// Sign-in answers, the stored session, the voice-join answer, the error body and the client
// configuration: the edge cases that decide whether somebody is signed in, and the defaults.

#include <gtest/gtest.h>

#include <span>

#include "model/session.hpp"
#include "model/tests/model_check.hpp"

namespace qm::model {
namespace {

using wire::testing::read_three;
using wire::testing::without_position;

// Leaves out `invisible`, `visibility_revision`, `avatar_url` and `email`, so each successful read
// also exercises their defaults.
constexpr const char* kMe =
    R"({"user":{"id":"123e4567-e89b-12d3-a456-426614174000","username":"kim","display_name":"김","is_bot":false},"role_ids":[],"permissions":8})";
// The same record as it is written, with the four absent members filled in: false, 0, null and
// null. A change to the members of `Me`, or to their order, must be made here too.
constexpr const char* kMeOut =
    R"({"invisible":false,"visibility_revision":0,"user":{"id":"123e4567-e89b-12d3-a456-426614174000","username":"kim","display_name":"김","avatar_url":null,"is_bot":false},"email":null,"role_ids":[],"permissions":8})";

// Covers both member orders, the array form and the refusals. `token` is looked for before `me`,
// so `{}` reports only the token.
TEST(LoginResponse, KeyOrderDuplicatesAndArrays) {
  // Copied into a std::string because a literal and a `const char*` can't be joined with `+`.
  std::string me = kMe;
  std::string out = R"(OK {"token":"t0k","me":)" + std::string(kMeOut) + "}";
  // The messages for this type name only the kind found, such as "integer" for 5, where other
  // types in these tests quote the value as well. A change that quotes values everywhere would
  // break these rows.
  const testing::Read cases[] = {
      {R"({"token":"t0k","me":)" + me + "}", out},
      {R"({"me":)" + me + R"(,"token":"t0k","x":1})", out},
      {R"(["t0k",)" + me + "]", out},
      {R"({"token":"t0k"})", "ERR missing field `me`"},
      {"{}", "ERR missing field `token`"},
      {R"({"token":"a","token":"b","me":)" + me + "}", "ERR duplicate field `token`"},
      {R"(["t0k"])", "ERR invalid length 1, expected struct LoginResponse with 2 elements"},
      {"5", "ERR invalid type: integer, expected struct LoginResponse"},
      // A token out of place is never quoted back.
      {"[" + me + R"(,"t0k"])", "ERR invalid type: map, expected a string"},
      {R"({"me":"t0k-secret"})", "ERR invalid type: string, expected struct Me"},
  };
  // The expected texts hold no line or column, so these rows fix the wording of an error but not
  // its place.
  for (const auto& c : cases) testing::expect_read<LoginResponse>(c);
  // A complete object followed by a second one is refused as a whole; the good first part isn't
  // returned.
  EXPECT_FALSE(wire::from_text<LoginResponse>(R"({"token":"t0k","me":)" + me + "} {}"));
  // The error's own text has no "ERR " in front, so the prefix is added to give it the same shape
  // as the outcomes in the table.
  EXPECT_EQ(
      without_position("ERR " + wire::from_text<LoginResponse>(R"({"token":"t0k","me":)" + me + "} {}").error().text()),
      "ERR trailing characters");
}

// The QR poll: null, with white space around it, is "not yet confirmed".
TEST(LoginResponse, OptionalPollReply) {
  // Views the characters as bytes without copying them, so the body must live until the call
  // returns. The temporary string passed further down does, as it lasts to the end of its full
  // expression.
  auto poll = [](std::string_view body) {
    return wire::from_bytes<std::optional<LoginResponse>>(
        std::span(reinterpret_cast<const std::uint8_t*>(body.data()), body.size()));
  };
  // Two answers are kept apart: `r` tells whether the reading worked, and `has_value` whether a
  // sign-in was in it. A null gives true and then false.
  for (const char* none : {"null", " \n null\t "}) {
    auto r = poll(none);
    ASSERT_TRUE(r) << none;
    EXPECT_FALSE(r->has_value());
  }
  // Near misses of null must be errors and not an empty result, or a damaged reply would look like
  // one still waiting. "nul" ends too early, "nil" departs at its second letter, and "null x" has
  // something left over.
  EXPECT_EQ(poll("nul").error().message, "EOF while parsing a value");
  EXPECT_EQ(poll("nil").error().message, "expected ident");
  EXPECT_EQ(poll("null x").error().message, "trailing characters");
  auto signed_in = poll(R"({"token":"t","me":)" + std::string(kMe) + "}");
  // The order matters: `has_value` may be asked only once the read is known to have worked, and
  // the next line relies on both.
  ASSERT_TRUE(signed_in && signed_in->has_value());
  EXPECT_EQ((*signed_in)->me.permissions, 8u);
}

// `number` is text so that "042" keeps its leading zero, which a number would lose. A JSON 42 is
// refused, not converted.
TEST(QrLogin, NumberStaysText) {
  // `{"number":"1"}` lacks two members, and `image`, the earlier one, is reported. All three are
  // needed in the array form as well.
  const testing::Read cases[] = {
      {R"({"image":"data:image/png;base64,AA==","poll_key":"pk","number":"042"})",
       R"(OK {"image":"data:image/png;base64,AA==","poll_key":"pk","number":"042"})"},
      {R"({"image":"i","poll_key":"p","number":42})", "ERR invalid type: integer `42`, expected a string"},
      {R"({"number":"1"})", "ERR missing field `image`"},
      {R"(["i","p"])", "ERR invalid length 2, expected struct QrLogin with 3 elements"},
  };
  for (const auto& c : cases) testing::expect_read<QrLogin>(c);
}

// Checks that a session survives being written and read, then that a failed read doesn't repeat
// the token in its error.
TEST(StoredSession, RoundTripsAwkwardTextAndConcealsBadSecrets) {
  // The first token holds a quote and a backslash, the second a control character and a line
  // break. JSON allows none of them bare inside a string, so the writer must escape them and the
  // reader must undo it.
  for (auto [url, token] :
       {std::pair{"https://chat.example.kr/", "a\"b\\c"}, std::pair{"https://사내.kr", "토큰\u0001\n"}}) {
    StoredSession s{url, Secret(token)};
    std::string json = wire::to_json(s);
    auto back = wire::from_text<StoredSession>(json);
    ASSERT_TRUE(back) << json;
    // Compared inside EXPECT_TRUE, so a mismatch reports the expression and not the contents of
    // the two sessions, as EXPECT_EQ would.
    EXPECT_TRUE(*back == s);
  }
  // A token given as 123456789 is reported only as "integer", and one wrapped in an array only as
  // "sequence". Either message would otherwise carry the secret along.
  const testing::Read cases[] = {
      {R"({"server_url":"https://h","token":"t"})", R"(OK {"server_url":"https://h","token":"t"})"},
      {R"({"token":"t"})", "ERR missing field `server_url`"},
      {R"({"server_url":"https://h"})", "ERR missing field `token`"},
      // A secret that holds only a token, or a token of the wrong kind: named by kind alone.
      {R"("eyJhbGciOi.secret")", "ERR invalid type: string, expected struct StoredSession"},
      {R"({"server_url":"https://h","token":123456789})", "ERR invalid type: integer, expected a string"},
      {R"(["https://h",["eyJ"]])", "ERR invalid type: sequence, expected a string"},
  };
  for (const auto& c : cases) testing::expect_read<StoredSession>(c);
  // The text breaks off inside the token, so part of the secret has already been read when the
  // error arises.
  auto cut = wire::from_text<StoredSession>(R"({"server_url":"https://h","token":"eyJhbGciOi)");
  ASSERT_FALSE(cut);
  EXPECT_EQ(cut.error().message, "EOF while parsing a string");
  // The full text is searched as well as the message compared, because `text()` adds to the
  // message and that addition must not hold the token either.
  EXPECT_EQ(cut.error().text().find("eyJ"), std::string::npos);
}

// Absent and null differ here: a missing `mute_on_join` becomes false, in the object and in an
// array of two, but an explicit null is refused.
TEST(VoiceJoinResponse, MuteDefaultsToFalse) {
  const testing::Read cases[] = {
      {R"({"url":"wss://v","token":"t"})", R"(OK {"url":"wss://v","token":"t","mute_on_join":false})"},
      {R"(["wss://v","t"])", R"(OK {"url":"wss://v","token":"t","mute_on_join":false})"},
      {R"({"url":"wss://v","token":"t","mute_on_join":true})",
       R"(OK {"url":"wss://v","token":"t","mute_on_join":true})"},
      {R"({"url":"wss://v","token":"t","mute_on_join":null})", "ERR invalid type: null, expected a boolean"},
      {R"({"token":"t"})", "ERR missing field `url`"},
      {R"(["wss://v"])", "ERR invalid length 1, expected struct VoiceJoinResponse with 3 elements"},
  };
  for (const auto& c : cases) testing::expect_read<VoiceJoinResponse>(c);
}

// Both members are required. Whatever order they arrive in, `code` is written first, and unknown
// members are dropped.
TEST(ErrorBody, Fields) {
  const testing::Read cases[] = {
      {R"({"message":"권한이 없습니다","code":"forbidden","x":{}})",
       R"(OK {"code":"forbidden","message":"권한이 없습니다"})"},
      {R"({"code":"c"})", "ERR missing field `message`"},
      {R"(["c"])", "ERR invalid length 1, expected struct ErrorBody with 2 elements"},
  };
  for (const auto& c : cases) testing::expect_read<ErrorBody>(c);
}

// Only `max_upload_bytes` and `ice_servers` are given, so all the other values checked here are
// defaults.
TEST(ClientConfig, DefaultsAndRelayLimit) {
  auto config = wire::from_text<ClientConfig>(R"({"max_upload_bytes":104857600,"ice_servers":[]})");
  ASSERT_TRUE(config);
  EXPECT_EQ(config->p2p_relay, P2pRelayMode::Auto);
  EXPECT_EQ(config->p2p_relay_max_mb, 0u);
  EXPECT_FALSE(config->p2p_restart);
  // A setting of 0 means that no limit is set, not a limit of zero bytes, so the result is empty.
  EXPECT_EQ(config->relay_limit(), std::nullopt);
  EXPECT_EQ(
      wire::to_json(*config),
      R"({"max_upload_bytes":104857600,"ice_servers":[],"p2p_relay":"auto","p2p_relay_max_mb":0,"p2p_restart":false})");
  // One megabyte counts as 1048576 bytes. The largest setting gives 4294967295 * 1048576 =
  // 4503599626321920, which needs a 64-bit product; in 32 bits it would wrap round to 4293918720.
  const std::pair<std::uint32_t, std::uint64_t> limits[] = {{1, 1048576}, {4294967295u, 4503599626321920ull}};
  for (auto [mb, bytes] : limits) EXPECT_EQ(ClientConfig{.p2p_relay_max_mb = mb}.relay_limit(), bytes);
}

TEST(ClientConfig, Values) {
  // Supplies the two required members, so the extra fields must begin with a comma.
  auto with = [](std::string_view fields) {
    return std::string(R"({"max_upload_bytes":1,"ice_servers":[])") + std::string(fields) + "}";
  };
  // The default arguments match what `with` supplies: upload limit 1 and relay limit 0.
  // `p2p_restart` is fixed at false, so this can't describe a row that turns it on.
  auto out = [](std::string_view relay, std::string_view mb = "0", std::string_view max = "1") {
    return std::string(R"(OK {"max_upload_bytes":)") + std::string(max) + R"(,"ice_servers":[],"p2p_relay":")" +
           std::string(relay) + R"(","p2p_relay_max_mb":)" + std::string(mb) + R"(,"p2p_restart":false})";
  };
  // In the array form the last three members may be left out, so `[0,[]]` is complete while `[0]`
  // is not. A value of the wrong kind is reported when it is met: `max_upload_bytes` of -1 fails
  // before the absence of `ice_servers` is noticed.
  const testing::Read cases[] = {
      {with(R"(,"p2p_relay":"always","p2p_relay_max_mb":4294967295)"), out("always", "4294967295")},
      {with(R"(,"p2p_relay":{"off":null})"), out("off")},
      {R"({"max_upload_bytes":18446744073709551615,"ice_servers":[]})", out("auto", "0", "18446744073709551615")},
      {"[0,[]]", out("auto", "0", "0")},
      {with(R"(,"p2p_relay_max_mb":4294967296)"), "ERR invalid value: integer `4294967296`, expected u32"},
      {with(R"(,"p2p_relay_max_mb":-1)"), "ERR invalid value: integer `-1`, expected u32"},
      {with(R"(,"p2p_relay_max_mb":1.0)"), "ERR invalid type: floating point `1.0`, expected u32"},
      {R"({"max_upload_bytes":-1})", "ERR invalid value: integer `-1`, expected u64"},
      {R"({"max_upload_bytes":null})", "ERR invalid type: null, expected u64"},
      {R"({"ice_servers":[]})", "ERR missing field `max_upload_bytes`"},
      {R"({"max_upload_bytes":0})", "ERR missing field `ice_servers`"},
      {R"({"max_upload_bytes":0,"ice_servers":null})", "ERR invalid type: null, expected a sequence"},
      {with(R"(,"p2p_relay":"ALWAYS")"), "ERR unknown variant `ALWAYS`, expected one of `auto`, `always`, `off`"},
      {with(R"(,"p2p_restart":false,"p2p_restart":false)"), "ERR duplicate field `p2p_restart`"},
      {with(R"(,"p2p_restart":null)"), "ERR invalid type: null, expected a boolean"},
      {"[0]", "ERR invalid length 1, expected struct ClientConfig with 5 elements"},
      {"[]", "ERR invalid length 0, expected struct ClientConfig with 5 elements"},
      {R"({"max_upload_bytes":0,"ice_servers":[{"urls":"stun:s"}]})",
       "ERR invalid type: string \"stun:s\", expected a sequence"},
  };
  for (const auto& c : cases) testing::expect_read<ClientConfig>(c);
  // A relay mode that is not a name or a one-name object reads differently by path.
  auto relay_null = read_three<ClientConfig>(with(R"(,"p2p_relay":null)"));
  // Only the outcome from text has a position to strip; the held one below is compared as it
  // stands.
  EXPECT_EQ(without_position(relay_null.text), "ERR expected value");
  EXPECT_EQ(relay_null.held, "ERR invalid type: null, expected string or map");
}

// In an object `username` and `credential` may be absent and are written as null. The array form
// is stricter: `[["turn:t"],"u"]` is refused although only the credential is missing. `urls` must
// be an array, even for a single address.
TEST(IceServer, LoginIsAlwaysWritten) {
  const testing::Read cases[] = {
      {R"({"urls":[]})", R"(OK {"urls":[],"username":null,"credential":null})"},
      {R"({"urls":["turn:t:3478","stun:s"],"username":null})",
       R"(OK {"urls":["turn:t:3478","stun:s"],"username":null,"credential":null})"},
      {R"({"urls":["turn:t"],"username":"u","credential":"c"})",
       R"(OK {"urls":["turn:t"],"username":"u","credential":"c"})"},
      {R"([["turn:t"],"u",null])", R"(OK {"urls":["turn:t"],"username":"u","credential":null})"},
      {R"([["turn:t"],"u"])", "ERR invalid length 2, expected struct IceServer with 3 elements"},
      {R"({"urls":"turn:t"})", "ERR invalid type: string \"turn:t\", expected a sequence"},
      {R"({"urls":[1]})", "ERR invalid type: integer `1`, expected a string"},
      {R"({"username":"u"})", "ERR missing field `urls`"},
      {R"("turn:t")", "ERR invalid type: string \"turn:t\", expected struct IceServer"},
  };
  for (const auto& c : cases) testing::expect_read<IceServer>(c);
}

}  // namespace
}  // namespace qm::model
