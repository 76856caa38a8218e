// What the interface receives when a REST command cannot run or its call fails, and that
// nothing is sent before the arguments were read and the sign-in was found.

#include <gtest/gtest.h>

#include <mutex>

#include "commands/api_call.hpp"
#include "commands/tests/harness.hpp"
#include "runtime/log.hpp"

namespace qm::desktop::commands {
namespace {

using namespace testserver::workspace;
using testing::Harness;
using testserver::Fault;
using testserver::Reply;

// Gives a std::string that can be joined with + to the raw JSON literals below.
std::string id(std::string_view v) { return std::string(v); }

// One command that is expected to fail, together with the exact JSON the interface should then
// get.
struct Refusal {
  std::string command;
  std::string args;
  // The test of broken exchanges reuses this member for the answer of a call that succeeds, so
  // there it is simply the expected JSON.
  std::string rejection;  // the JSON the call is rejected with
};

// Runs each case and checks that the server heard nothing.
void expect_refusals(Harness& h, const std::vector<Refusal>& cases) {
  // Both checks let the loop go on, so one wrong message does not hide the others.
  for (const auto& c : cases) {
    Outcome o = h.invoke(c.command, c.args);
    EXPECT_FALSE(o.ok) << c.command << " " << c.args;
    EXPECT_EQ(o.json, c.rejection) << c.command << " " << c.args;
  }
  // Looked at once, after all cases, so the harness must come in with no recorded requests.
  // Signing in does not add one, which is why callers may do it beforehand.
  EXPECT_TRUE(h.server->seen().empty());
}

// An argument error reaches the interface as a bare JSON string, not as an object with code and
// message like the other failures.
std::string arg_error(std::string_view key, std::string_view command, std::string_view detail) {
  std::string text;
  // write_string adds the quotes and the escapes, which matter here because a detail may itself
  // hold quotes, as in invalid type: string "개발".
  wire::write_string(text, "invalid args `" + std::string(key) + "` for command `" + std::string(command) +
                               "`: " + std::string(detail));
  return text;
}

// The key and the command each appear twice in the result, once in the outer sentence and once in
// the detail: invalid args `roleId` for command `delete_role`: command delete_role missing
// required key roleId.
std::string missing(std::string_view key, std::string_view command) {
  return arg_error(key, command, "command " + std::string(command) + " missing required key " + std::string(key));
}

const std::string kUnauthorized = testing::unauthorized_json();

TEST(RestFailures, ArgumentErrorsComeFirstAndSendNothing) {
  // The same table must give the same errors in both states. If a command looked for the session
  // before reading its arguments, the signed-out pass would get kUnauthorized instead.
  for (bool signed_in : {true, false}) {
    // A new harness for each pass, so the second starts signed out and with an empty request log.
    Harness h;
    if (signed_in) h.sign_in();
    // Positions in the UUID errors count characters from 1: in the voice_join id the first z is
    // the 35th of 36, and a multi-byte character such as 관 is reported whole. The set_overwrite
    // case with 1.5 also lacks deny, yet the error names allow, since the first bad argument ends
    // the reading. A fault inside req is reported under the key req, with the inner field named in
    // the detail. The list_messages case shows that a null anchor passes while a number does not.
    expect_refusals(
        h,
        {
            {"update_channel", R"({"req":{}})", missing("channelId", "update_channel")},
            {"open_dm", R"({"userId":7})",
             arg_error("userId", "open_dm", "invalid type: integer `7`, expected a formatted UUID string")},
            {"voice_join", R"({"channelId":"0190a1b2-1000-4000-8000-0000000000zz"})",
             arg_error("channelId", "voice_join", "UUID parsing failed: invalid character: found `z` at 35")},
            {"create_channel", R"({"req":"개발"})",
             arg_error("req", "create_channel", "invalid type: string \"개발\", expected struct CreateChannelRequest")},
            {"create_role", R"({"req":{"color":1}})", arg_error("req", "create_role", "missing field `name`")},
            {"set_user_roles",
             R"({"userId":")" + id(kJunho) + R"(","roleIds":[")" + id(kMemberRole) + R"(","관리자"]})",
             arg_error("roleIds", "set_user_roles", "UUID parsing failed: invalid character: found `관` at 1")},
            {"set_overwrite",
             R"({"channelId":")" + id(kGeneral) + R"(","kind":"Role","targetId":")" + id(kMemberRole) +
                 R"(","allow":0,"deny":0})",
             arg_error("kind", "set_overwrite", "unknown variant `Role`, expected `role` or `user`")},
            {"set_overwrite",
             R"({"channelId":")" + id(kGeneral) + R"(","kind":"role","targetId":")" + id(kMemberRole) +
                 R"(","allow":-1,"deny":0})",
             arg_error("allow", "set_overwrite", "invalid value: integer `-1`, expected u64")},
            {"set_overwrite",
             R"({"channelId":")" + id(kGeneral) + R"(","kind":"role","targetId":")" + id(kMemberRole) +
                 R"(","allow":1.5})",
             arg_error("allow", "set_overwrite", "invalid type: floating point `1.5`, expected u64")},
            {"list_messages", R"({"channelId":")" + id(kGeneral) + R"(","before":null,"after":5})",
             arg_error("after", "list_messages", "invalid type: integer `5`, expected a formatted UUID string")},
            {"edit_message",
             R"({"channelId":")" + id(kGeneral) + R"(","messageId":")" + id(kFirstMessage) + R"(","content":5})",
             arg_error("content", "edit_message", "invalid type: integer `5`, expected a string")},
            {"delete_role", "{}", missing("roleId", "delete_role")},
            {"api_call", R"({"path":"/version"})", missing("method", "api_call")},
        });
  }
}

TEST(RestFailures, BytesWhereArgumentsAreDue) {
  Harness h;
  h.sign_in();
  Invocation inv;
  inv.command = "list_webhooks";
  // The two bytes would read as an empty JSON object, but a bytes payload is not parsed for
  // arguments. The error therefore speaks of the payload and not of a missing key.
  inv.body = std::vector<std::uint8_t>{'{', '}'};
  EXPECT_EQ(
      h.invoke(std::move(inv)).json,
      arg_error("channelId", "list_webhooks",
                "command list_webhooks expected a value for key channelId but the IPC call used a bytes payload"));
  EXPECT_TRUE(h.server->seen().empty());
}

TEST(RestFailures, SignedOutSendsNothing) {
  Harness h;
  // The arguments of these cases are all valid, so the only thing left to stop the calls is the
  // absent session.
  expect_refusals(h, {
                         {"list_messages", R"({"channelId":")" + id(kGeneral) + R"("})", kUnauthorized},
                         {"create_bot", R"({"req":{"username":"b","display_name":"봇"}})", kUnauthorized},
                         {"delete_webhook", R"({"webhookId":")" + id(kWebhook) + R"("})", kUnauthorized},
                         {"api_call", R"({"method":"GET","path":"/version"})", kUnauthorized},
                     });
  // A session that ends takes the client with it.
  h.sign_in();
  h.sign_out();
  // The session existed and was then ended, so this must answer exactly as if nobody had signed
  // in.
  EXPECT_EQ(h.invoke("voice_join", R"({"channelId":")" + id(kVoice) + R"("})").json, kUnauthorized);
  EXPECT_TRUE(h.server->seen().empty());
}

TEST(RestFailures, ServerErrorsPassThroughWithTheirCodeAndMessage) {
  Harness h;
  h.sign_in();
  const std::string unknown = "0190a1b2-1000-4000-8000-0000000000ff";
  // Command and arguments share one string, parted by a bar. Each element is an array of one pair,
  // which is what lets the loop below unpack it with [c].
  const std::pair<std::string, std::string> cases[][1] = {
      {{R"(update_channel|{"channelId":")" + unknown + R"(","req":{}})",
        R"({"code":"not_found","message":"채널을 찾을 수 없습니다"})"}},
      {{R"(delete_role|{"roleId":")" + id(kMemberRole) + R"("})",
        R"({"code":"forbidden","message":"기본 역할은 삭제할 수 없습니다"})"}},
      {{R"(voice_join|{"channelId":")" + id(kGeneral) + R"("})",
        R"({"code":"not_voice","message":"음성 채널이 아닙니다"})"}},
      {{R"(api_call|{"method":"GET","path":"/nowhere"})",
        R"({"code":"not_found","message":"요청한 경로를 찾을 수 없습니다."})"}},
  };
  for (const auto& [c] : cases) {
    // Only the first bar counts, so the arguments could hold more of them. For delete_role it is
    // at index 11: the command is the first 11 characters and the arguments start at index 12.
    auto bar = c.first.find('|');
    Outcome o = h.invoke(c.first.substr(0, bar), c.first.substr(bar + 1));
    EXPECT_FALSE(o.ok) << c.first;
    EXPECT_EQ(o.json, c.second) << c.first;
  }
}

TEST(RestFailures, RepliesThatDoNotDecodeAndBrokenExchanges) {
  Harness h(false);
  // A 204 with no body is enough for a deletion, but create_role has to decode a record, so the
  // empty text fails at column 0.
  h.server->route("POST", "/api/v1/roles", [](const testserver::Request&) { return Reply{204, "", ""}; });
  h.server->route("GET", "/api/v1/channels/*/messages",
                  [](const testserver::Request&) { return Reply::json(200, R"({"messages":[]})"); });
  // The first array is complete after two characters. The third is a space, and the second array
  // begins at column 4, where the decoder reports trailing characters.
  h.server->route("GET", "/api/v1/channels/*/webhooks",
                  [](const testserver::Request&) { return Reply::json(200, "[] []"); });
  // The extra member inherited is there to be dropped: the expected answer further down lists only
  // the four known fields.
  h.server->route("GET", "/api/v1/channels/*/overwrites", [](const testserver::Request&) {
    return Reply::json(
        200, R"([{"kind":"role","target_id":")" + id(kMemberRole) + R"(","allow":1,"deny":2,"inherited":true}])");
  });
  h.server->route("GET", "/api/v1/garbled", [](const testserver::Request&) { return Reply::json(200, "{nope"); });
  h.sign_in();
  // Builds the error object by hand. write_string appends the quoted message to the text already
  // in out, so only the closing brace is left to add.
  auto network = [](std::string_view message) {
    std::string out = R"({"code":"network","message":)";
    wire::write_string(out, message);
    return out + "}";
  };
  const std::string channel = R"({"channelId":")" + id(kGeneral) + R"("})";
  const std::pair<Refusal, bool> cases[] = {
      {{"create_role", R"({"req":{"name":"r","color":null,"permissions":0}})",
        network("잘못된 응답: EOF while parsing a value at line 1 column 0")},
       false},
      {{"list_messages", channel, network("잘못된 응답: invalid type: map, expected a sequence at line 1 column 0")},
       false},
      {{"list_webhooks", channel, network("잘못된 응답: trailing characters at line 1 column 4")}, false},
      {{"api_call", R"({"method":"GET","path":"/garbled"})",
        network("잘못된 응답: key must be a string at line 1 column 2")},
       false},
      // Fields the record does not know are not passed on.
      {{"list_overwrites", channel, R"([{"kind":"role","target_id":")" + id(kMemberRole) + R"(","allow":1,"deny":2}])"},
       true},
  };
  // ok is compared as well as the text, because the last row is a success among failures.
  for (const auto& [c, ok] : cases) {
    Outcome o = h.invoke(c.command, c.args);
    EXPECT_EQ(o.ok, ok) << c.command;
    EXPECT_EQ(o.json, c.rejection) << c.command;
  }

  // The faults are set after the table and tried with list_overwrites, which has just succeeded
  // there, so a failure now comes from the fault and not from the route or the arguments.
  h.server->set_fault({.fault = Fault::Unsealed});
  EXPECT_EQ(h.invoke("list_overwrites", channel).json, network(api::kSealedTransportFailure));
  h.server->set_fault({.fault = Fault::Dropped});
  Outcome dropped = h.invoke("list_overwrites", channel);
  // Only the beginning is compared, since what follows the colon is the detail of the connection
  // failure and is not fixed by this test.
  EXPECT_TRUE(dropped.json.starts_with(R"({"code":"network","message":"서버에 연결할 수 없습니다: )")) << dropped.json;
}

// A failing generic call is logged with its method, path and status, or the kind of failure
// when no answer came; never with its query, its body, the token or the server's text.
TEST(RestFailures, AFailingGenericCallIsLoggedWithMethodPathAndStatusAlone) {
  Harness h(false);
  h.server->route("GET", "/api/v1/garbled", [](const testserver::Request&) { return Reply::json(200, "{nope"); });
  h.server->route("GET", "/api/v1/fine", [](const testserver::Request&) { return Reply::json(200, "{}"); });
  h.sign_in();
  std::mutex mutex;
  std::vector<runtime::LogRecord> records;
  runtime::LogSink previous = runtime::set_log_sink([&](const runtime::LogRecord& r) {
    std::lock_guard lock(mutex);
    // Other log records are ignored, so the count of one per case below speaks only of this
    // message.
    if (r.message == "api call failed") records.push_back(r);
  });
  struct Case {
    std::string args;
    std::vector<std::string> fields;  // name=value, in order
  };
  // The secret-looking parts sit in the query and the body. The logged path is the one the caller
  // gave, without /api/v1. The garbled case does get a 200, but its body does not decode, and the
  // status is then logged as other.
  const Case cases[] = {
      {R"({"method":"GET","path":"/users/0190a1b2-0000-4000-8000-00000000beef/notes","query":{"q":"비밀 메모"}})",
       {"method=GET", "path=/users/0190a1b2-0000-4000-8000-00000000beef/notes", "status=404"}},
      {R"({"method":"POST","path":"/nowhere","body":{"password":"hunter2"}})",
       {"method=POST", "path=/nowhere", "status=404"}},
      {R"({"method":"GET","path":"/garbled"})", {"method=GET", "path=/garbled", "status=other"}},  // no record
  };
  for (const auto& c : cases) {
    EXPECT_FALSE(h.invoke("api_call", c.args).ok) << c.args;
    // Taken only after the call has returned. The sink locks the same mutex, which is not
    // recursive, so holding it during invoke would block the logging.
    std::lock_guard lock(mutex);
    // Fatal, because records[0] is read next.
    ASSERT_EQ(records.size(), 1u) << c.args;
    std::vector<std::string> fields;
    for (const auto& f : records[0].fields) fields.push_back(f.name + "=" + f.value);
    // The whole list is compared, so an additional field, such as one carrying the query or the
    // body, fails the test as surely as a missing one.
    EXPECT_EQ(fields, c.fields) << c.args;
    EXPECT_EQ(records[0].level, runtime::LogLevel::Warn);
    // Without this the next case would find two records and fail its count.
    records.clear();
  }
  EXPECT_TRUE(h.invoke("api_call", R"({"method":"GET","path":"/fine"})").ok);
  runtime::set_log_sink(std::move(previous));
  EXPECT_TRUE(records.empty()) << "a call that succeeded was logged as failing";
}

TEST(RestFailures, GenericCallChecksComeBeforeTheSignIn) {
  Harness h;
  auto file = [](std::string_view message) {
    std::string out = R"({"code":"file","message":)";
    wire::write_string(out, message);
    return out + "}";
  };
  // Method names are matched with their case, so get is refused although GET is fine. A query may
  // be null or absent, but an array or a string is refused.
  std::vector<Refusal> cases = {
      {"api_call", R"({"method":"get","path":"/version"})", file("unsupported method get")},
      {"api_call", R"({"method":"HEAD","path":"/version"})", file("unsupported method HEAD")},
      {"api_call", R"({"method":"GET","path":"/version","query":[1]})", file("query must be an object")},
      {"api_call", R"({"method":"GET","path":"/version","query":"a=1"})", file("query must be an object")},
  };
  // Each path is pasted into JSON text as it stands, so its backslashes are JSON escapes:
  // "/a\\\\b" decodes to a path with one backslash, "/a\\tb" to one with a tab. Dot segments are
  // refused in their percent-encoded forms too, in either case of the hex digits, and so are
  // encoded slashes and backslashes. "/gateway" is refused only as the exact path, since
  // "/gateway/events" and "/Gateway" are accepted below.
  for (const char* path : {"",         "version",         "https://evil.example/x",
                           "/a/../b",  "/a..b",           "//evil.example/x",
                           "/a?b=1",   "/a#top",          "/a\\\\b",
                           "/gateway", "/%2e%2E/gateway", "/a/%2F/b",
                           "/a/%5c/b", "/./gateway",      "/a/.",
                           "/a\\tb",   "/.\\n./x",        "/a\\u007fb",
                           "/.%2e/x",  "/%2E./x",         "/a/%2e",
                           "/a/%2e/b"}) {
    // The error message quotes the path after JSON decoding, so the expected text has to be
    // decoded in the same way before file() escapes it again.
    std::string decoded = *wire::from_text<std::string>(std::string("\"") + path + "\"");
    cases.push_back(
        {"api_call", std::string(R"({"method":"GET","path":")") + path + "\"}", file("invalid path " + decoded)});
  }
  // This harness never signs in. A path that got past the check would answer kUnauthorized, which
  // makes that answer the sign of acceptance in the loop below.
  expect_refusals(h, cases);
  // Accepted paths reach the sign-in check.
  // An escaped dot inside a name, or beside two others, makes no dot segment.
  for (const char* path : {"/", "/gateway/events", "/Gateway", "/users/@me", "/files/a.b", "/search/배포 계획",
                           "/users/john%2Edoe", "/files/%2e.txt", "/files/%2e%2e%2e", "/a/.b/c"})
    EXPECT_EQ(h.invoke("api_call", std::string(R"({"method":"GET","path":")") + path + "\"}").json, kUnauthorized)
        << path;
}

TEST(RestFailures, QueryValuesWithoutAPairFormSendNothing) {
  Harness h;
  h.sign_in();
  // Null, an array and an object are refused as the value of a query member, though null is fine
  // for the query as a whole. Unlike a query of the wrong type, this is reported with the code
  // network and the connection message, even though no request goes out.
  for (const char* query : {R"({"a":null})", R"({"a":[1]})", R"({"a":{"b":1}})"}) {
    Outcome o = h.invoke("api_call", std::string(R"({"method":"GET","path":"/version","query":)") + query + "}");
    EXPECT_TRUE(o.json.starts_with(R"({"code":"network","message":"서버에 연결할 수 없습니다: )")) << o.json;
  }
  EXPECT_TRUE(h.server->seen().empty());
}

}  // namespace
}  // namespace qm::desktop::commands
