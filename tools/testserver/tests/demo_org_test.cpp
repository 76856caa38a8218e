// The demo's approval, administration, organisation, people and channel-administration areas
// through the real sealed exchange: what a change stores shows in the next read (and after a
// restart on the same home), a bad body or a caller without the right is refused with the
// error record and stores nothing, and the events a change causes reach the gateway.

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>

#include "api/api_client.hpp"
#include "demo_fixture.hpp"
#include "tests/support/temp_dir.hpp"
#include "testserver/demo/run.hpp"
#include "testserver/test_server.hpp"
#include "wire/value.hpp"
#include "wire/writer.hpp"

namespace qm::testserver::demo {
namespace {

using wire::Value;

// Drives the demo with requests written as text and searches the JSON text of the answers.
// Areas::send turns a method, path and body into one client call and folds success and refusal
// into an Answer, while read() fetches either a GET answer or the ready snapshot. Two tables, of
// changes and of refusals, are each run by one loop; the other tests follow single flows through
// several requests. Every test starts on a fresh home, so it can rely on the seeded ids but not on
// another test. Within a test the requests share state, so their order matters.
constexpr std::string_view kJunho = "0190a1b2-0000-4000-8000-000000000002";
constexpr std::string_view kGeneral = "0190a1b2-1000-4000-8000-0000000000c1";
constexpr std::string_view kVoice = "0190a1b2-1000-4000-8000-0000000000e1";
constexpr std::string_view kDm = "0190a1b2-1000-4000-8000-0000000000d1";
// A seeded approval document that waits for the demo account's decision; it can be decided once
// per fresh start.
constexpr std::string_view kPendingDocument = "0190a1b2-4000-4000-8000-000000000001";

// The tests look for fragments such as "units":4 in this text, so they depend on the writer
// putting no space after the colon.
std::string json(const Value& v) {
  std::string out;
  wire::write_value(out, v);
  return out;
}

// Text that does not parse marks the test as failed but lets it go on with an empty value.
Value parse(std::string_view text) {
  auto v = wire::parse_value(text);
  EXPECT_TRUE(v) << text;
  return v ? *v : Value();
}

// One exchange's outcome: the status and the body as JSON text.
struct Answer {
  // Stays 0 when the exchange brought no error record and no answer. `body` is filled only on
  // success, `code` and `message` only on a refusal.
  unsigned status = 0;
  std::string body;
  std::string code;
  std::string message;
};

// Adds to the demo server a second caller without administration rights, so one test can play both
// sides of an approval, a waiting room or a call.
class Areas : public testing::DemoServer {
 protected:
  // One exchange as the interface makes it: a query after "?" in `path`, a JSON body text;
  // as the demo account's session, or as 박준호 (a member without administration rights).
  Answer send(std::string_view method, std::string_view path, std::optional<std::string> body = std::nullopt,
              bool as_junho = false) {
    std::optional<Value> query, sent;
    std::string p(path);
    // Splits the query off because the client takes it as a separate value.
    // "/approvals/leave?year=2026&all=true" becomes the path "/approvals/leave" and an object with
    // year "2026" and all "true".
    if (auto q = p.find('?'); q != std::string::npos) {
      Value::Object pairs;
      // Taken before the path is cut at the question mark, which would drop it.
      std::string rest = p.substr(q + 1);
      p.resize(q);
      for (std::size_t at = 0; at < rest.size();) {
        auto amp = rest.find('&', at);
        std::string pair = rest.substr(at, amp == std::string::npos ? std::string::npos : amp - at);
        auto eq = pair.find('=');
        // Values stay strings and are not percent-decoded; each pair must be written as key=value.
        pairs.emplace_back(pair.substr(0, eq), Value(pair.substr(eq + 1)));
        // Without a further "&" the position jumps to the end, which stops the loop.
        at = amp == std::string::npos ? rest.size() : amp + 1;
      }
      query = Value(std::move(pairs));
    }
    if (body) sent = parse(*body);
    auto got = client(as_junho ? junho() : token()).get_json(method, p, query, sent);
    // The client's result carries no status on success, so every success is reported as 200.
    if (got) return {200, json(*got), {}, {}};
    if (const auto* e = api_error(got)) return {e->status, {}, e->code, e->message};
    // The returned status 0 would satisfy a check for less than 300, so the failure has to be
    // recorded here.
    ADD_FAILURE() << got.error().debug();
    return {};
  }
  // A request line "GET <path>"'s answer, or the ready snapshot when `line` is empty.
  std::string read(std::string_view line) {
    // A line is split at its first space, so the path may carry a query. A refused GET gives an
    // empty text, in which no expected fragment is found.
    if (line.empty()) return ready();
    auto space = line.find(' ');
    return send(line.substr(0, space), line.substr(space + 1)).body;
  }

  // Built directly from the running demo, without a gateway connection, so it reflects the state
  // at the time of the call.
  std::string ready() { return demo->demo->ready_event(std::string(Demo::me())); }

  // 박준호's token on the running server.
  const std::string& junho() {
    // The token is kept together with the server it was made on, and a new one is made once
    // `server` points to a different one.
    if (junho_server != server.get()) junho_token = server->add_user(std::string(kJunho)), junho_server = server.get();
    return junho_token;
  }

 private:
  // Only compared with the current server's address, never followed, as that server may be gone
  // after a restart.
  const TestServer* junho_server = nullptr;
  std::string junho_token;
};

// A change and where it shows afterwards: the read's answer (or the ready snapshot when the
// read is empty) holds `shows`.
struct Change {
  // `shows` is searched as plain text, so it has to be something the seeded state does not already
  // show, or the row would prove nothing. An empty `body` sends none.
  std::string_view name;
  std::string_view method, path, body;
  std::string_view read;  // "GET <path>", or empty for the ready snapshot
  std::string_view shows;
};

// All rows are applied to one demo and all are looked for again after the restart, so no row may
// undo or overwrite what another one shows.
const Change kChanges[] = {
    {"org unit", "POST", "/org/units", R"({"name":"품질보증팀","parent_id":null})", "", "품질보증팀"},
    {"category", "POST", "/categories", R"({"name":"출시 준비"})", "", "출시 준비"},
    {"section", "POST", "/users/@me/sections", R"({"name":"읽을거리"})", "", "읽을거리"},
    {"group", "POST", "/groups", R"({"handle":"qa","name":"검증팀","description":null,"member_ids":[]})", "", "검증팀"},
    {"role", "POST", "/roles", R"({"name":"검토자","color":255,"permissions":1024})", "", "검토자"},
    {"status", "PUT", "/users/@me/status", R"({"emoji":"📅","text":"회의 중","expires_at":null})", "", "회의 중"},
    {"profile", "PATCH", "/users/@me/profile", R"({"title":"파트장"})", "", "파트장"},
    {"approval line", "POST", "/approvals/lines",
     R"({"name":"본부장 결재","approvers":["0190a1b2-0000-4000-8000-000000000002"],"executors":[],"recipients":[],"favorite":false})",
     "GET /approvals/settings", "본부장 결재"},
    {"approval form", "POST", "/approvals/forms",
     R"({"name":"출장 신청","kind":"general","category":"총무문서","active":true,"instructions":"","fields":[{"label":"출장지","kind":"text","required":true,"section":null,"wide":false}],"body_template":"","required_line":[]})",
     "GET /approvals/settings", "출장 신청"},
    {"relay settings", "PUT", "/admin/settings/p2p-relay",
     R"({"mode":"always","max_file_mb":100,"max_concurrent":7,"max_rate_mbps":0})", "GET /admin/settings/p2p-relay",
     R"("max_concurrent":7)"},
    {"outgoing webhook", "POST", "/channels/0190a1b2-1000-4000-8000-0000000000c1/outgoing-webhooks",
     R"({"name":"빌드 알림","url":"https://ci.example.com/hook"})",
     "GET /channels/0190a1b2-1000-4000-8000-0000000000c1/outgoing-webhooks", "빌드 알림"},
    {"voice admission", "PUT", "/channels/0190a1b2-1000-4000-8000-0000000000e1/voice/admission",
     R"({"enabled":true,"exempt":[],"mute_on_join":true,"mic_approval":false})",
     "GET /channels/0190a1b2-1000-4000-8000-0000000000e1/voice/admission", R"("mute_on_join":true)"},
    {"moderator", "PUT",
     "/channels/0190a1b2-1000-4000-8000-0000000000e1/moderators/0190a1b2-0000-4000-8000-000000000002", "",
     "GET /channels/0190a1b2-1000-4000-8000-0000000000e1/moderation",
     R"("moderators":["0190a1b2-0000-4000-8000-000000000002"])"},
    {"block", "PUT", "/users/@me/blocks/0190a1b2-0000-4000-8000-000000000002", "", "GET /users/@me/blocks",
     "0190a1b2-0000-4000-8000-000000000002"},
    {"app", "POST", "/apps", R"({"name":"회의록 봇","username":"minutes-bot","description":null})", "GET /apps",
     "회의록 봇"},
    {"bot commands", "PUT", "/bots/0190a1b2-0000-4000-8000-0000000000b1/app",
     R"({"interaction_url":"https://deploy.example.com/i","commands":[{"name":"rollback","description":"되돌리기","usage_hint":null,"options":[],"channel_ids":[]}]})",
     "GET /bots/0190a1b2-0000-4000-8000-0000000000b1/app", "rollback"},
    {"repository server approval", "PATCH", "/admin/scm-requests/0190a1b2-4300-4000-8000-000000000001",
     R"({"action":"approve","private_ip":"10.0.3.15"})", "GET /admin/scm-requests", "10.0.3.15"},
    {"report decision", "PATCH", "/admin/message-reports/0190a1b2-4400-4000-8000-000000000001",
     R"({"decision":"dismissed"})", "GET /admin/message-reports?closed=true", "dismissed"},
    {"resignation", "PUT", "/admin/employment/0190a1b2-0000-4000-8000-000000000002",
     R"({"previous":{"id":"0190a1b2-0000-4000-8000-000000000002","hire_date":"2024-06-03","resignation_date":null,"is_disabled":false},"next":{"id":"0190a1b2-0000-4000-8000-000000000002","hire_date":"2024-06-03","resignation_date":"2026-12-31","is_disabled":true},"rehire":false})",
     "GET /admin/employment", "2026-12-31"},
    {"hidden dm", "PUT", "/dms/0190a1b2-1000-4000-8000-0000000000d1/hide",
     R"({"message_id":"01973c5e-8c00-7000-8000-000000000003"})", "GET /dms/hidden",
     "01973c5e-8c00-7000-8000-000000000003"},
};

TEST_F(Areas, EveryChangeShowsInTheNextReadAndAfterARestart) {
  for (const auto& c : kChanges) {
    SCOPED_TRACE(std::string(c.name));
    // An empty text must become "no body", since parsing it as JSON would fail the test.
    std::optional<std::string> body = c.body.empty() ? std::nullopt : std::optional<std::string>(c.body);
    Answer a = send(c.method, c.path, body);
    EXPECT_LT(a.status, 300u) << a.message;
    EXPECT_NE(read(c.read).find(c.shows), std::string::npos);
  }
  // Keeps the home folder but replaces server and demo. The loop below changes nothing, so
  // whatever it finds was read back from that folder. The account's token from before the restart
  // is used again, so its session has to survive as well.
  start(false);
  for (const auto& c : kChanges) {
    SCOPED_TRACE(std::string(c.name) + " after the restart");
    EXPECT_NE(read(c.read).find(c.shows), std::string::npos);
  }
}

// A request refused, and what must not show afterwards.
struct Refusal {
  // `read` is made as the demo account even when `as_junho` is set, so the check for `absent` does
  // not depend on the refused caller's rights.
  std::string_view name;
  bool as_junho;  // a seeded member without administration rights
  std::string_view method, path, body;
  unsigned status;
  std::string_view read;
  std::string_view absent;
};

// Each `absent` text must be missing from the seeded state too. The role with unknown bits asks
// for 68719476736, which is bit 36, while the highest permission the demo account holds is bit 34.
// The leave grant answered with 409 names 12 as the previous value, which is not the stored one.
// The overlong status ends in X so that its tail can be searched for.
const Refusal kRefusals[] = {
    {"unit without a name", false, "POST", "/org/units", R"({"name":"  ","parent_id":null})", 400, "", "\"  \""},
    {"unit under a missing parent", false, "POST", "/org/units",
     R"({"name":"유령팀","parent_id":"0190a1b2-7000-4000-8000-0000000000ff"})", 404, "", "유령팀"},
    {"unit by a member", true, "POST", "/org/units", R"({"name":"비밀팀","parent_id":null})", 403, "", "비밀팀"},
    {"category by a member", true, "POST", "/categories", R"({"name":"몰래"})", 403, "", "몰래"},
    {"role by a member", true, "POST", "/roles", R"({"name":"최고관리자","color":null,"permissions":1})", 403, "",
     "최고관리자"},
    {"role with unknown bits", false, "POST", "/roles", R"({"name":"이상한","color":null,"permissions":68719476736})",
     400, "", "이상한"},
    {"group with a taken handle", false, "POST", "/groups",
     R"({"handle":"platform","name":"둘째 플랫폼","description":null,"member_ids":[]})", 409, "", "둘째 플랫폼"},
    {"relay by a member", true, "PUT", "/admin/settings/p2p-relay",
     R"({"mode":"off","max_file_mb":1,"max_concurrent":1,"max_rate_mbps":1})", 403, "GET /admin/settings/p2p-relay",
     R"("mode":"off")"},
    {"relay out of bounds", false, "PUT", "/admin/settings/p2p-relay",
     R"({"mode":"off","max_file_mb":1,"max_concurrent":0,"max_rate_mbps":1})", 400, "GET /admin/settings/p2p-relay",
     R"("mode":"off")"},
    {"leave grant by a member", true, "PUT", "/approvals/leave",
     R"({"year":2026,"reason":"임의","items":[{"employee":"0190a1b2-0000-4000-8000-000000000002","hire_date":null,"previous":30,"allowance":99}]})",
     403, "GET /approvals/leave?year=2026&all=true", R"("allowance":99)"},
    {"leave grant over a changed value", false, "PUT", "/approvals/leave",
     R"({"year":2026,"reason":"갱신","items":[{"employee":"0190a1b2-0000-4000-8000-000000000002","hire_date":null,"previous":12,"allowance":40}]})",
     409, "GET /approvals/leave?year=2026&all=true", R"("allowance":40)"},
    {"decision out of turn", true, "POST", "/approvals/documents/0190a1b2-4000-4000-8000-000000000001/decision",
     R"({"action":"approve","comment":""})", 403, "GET /approvals/documents/0190a1b2-4000-4000-8000-000000000001",
     R"("status":"approved")"},
    {"status longer than allowed", false, "PUT", "/users/@me/status",
     R"({"emoji":"📅","text":"0123456789012345678901234567890123456789012345678901234567890123456789012345678901234567890123456789X","expires_at":null})",
     400, "", "X\""},
    {"webhook to a plain address", false, "POST", "/channels/0190a1b2-1000-4000-8000-0000000000c1/outgoing-webhooks",
     R"({"name":"평문","url":"http://ci.example.com/hook"})", 400,
     "GET /channels/0190a1b2-1000-4000-8000-0000000000c1/outgoing-webhooks", "평문"},
    {"moderator by a member", true, "PUT",
     "/channels/0190a1b2-1000-4000-8000-0000000000e1/moderators/0190a1b2-0000-4000-8000-000000000002", "", 403,
     "GET /channels/0190a1b2-1000-4000-8000-0000000000e1/moderation", "0190a1b2-0000-4000-8000-000000000002"},
    {"body that is no object", false, "POST", "/categories", R"(["출시"])", 400, "", "출시"},
};

TEST_F(Areas, RefusalsAnswerTheErrorRecordInKoreanAndStoreNothing) {
  for (const auto& r : kRefusals) {
    SCOPED_TRACE(std::string(r.name));
    std::optional<std::string> body = r.body.empty() ? std::nullopt : std::optional<std::string>(r.body);
    Answer a = send(r.method, r.path, body, r.as_junho);
    EXPECT_EQ(a.status, r.status);
    EXPECT_FALSE(a.code.empty());
    // Korean: the message holds a Hangul syllable (three UTF-8 bytes starting 0xEA-0xED)
    EXPECT_TRUE(std::any_of(a.message.begin(), a.message.end(), [](char c) {
      // The cast is needed because char may be signed: the byte 0xEA would then be negative and
      // never reach the lower bound.
      return static_cast<unsigned char>(c) >= 0xEA && static_cast<unsigned char>(c) <= 0xED;
    })) << a.message;
    // Checked right after each refusal, so a stored value is blamed on the row that caused it.
    EXPECT_EQ(read(r.read).find(r.absent), std::string::npos);
  }
}

TEST_F(Areas, ADocumentMovesThroughItsApproversAndTheLeaveItUsesCounts) {
  // the seeded document waits for the demo user
  Answer inbox = send("GET", "/approvals/documents?view=inbox&offset=0");
  EXPECT_NE(inbox.body.find(kPendingDocument), std::string::npos);
  // One approval completes the document, so the answer already carries its final status.
  Answer approved = send("POST", "/approvals/documents/" + std::string(kPendingDocument) + "/decision",
                         R"({"action":"approve","comment":"확인했습니다"})");
  EXPECT_NE(approved.body.find(R"("status":"approved")"), std::string::npos);
  EXPECT_EQ(send("GET", "/approvals/documents?view=inbox&offset=0").body.find(kPendingDocument), std::string::npos);
  // deciding twice is refused
  EXPECT_EQ(send("POST", "/approvals/documents/" + std::string(kPendingDocument) + "/decision",
                 R"({"action":"approve","comment":""})")
                .status,
            403u);

  // a leave request: two weekdays around a weekend count four half days, reserved while pending
  Answer preview =
      send("POST", "/approvals/leave/preview", R"({"kind":"annual","start":"2027-01-15","end":"2027-01-18"})");
  // 2027-01-15 is a Friday and 2027-01-18 a Monday. The Saturday and Sunday between them are the
  // two weekend days, and the two working days count as 2 x 2 = 4 half-day units.
  EXPECT_NE(preview.body.find(R"("units":4)"), std::string::npos) << preview.body;
  EXPECT_NE(preview.body.find(R"("weekends":2)"), std::string::npos) << preview.body;
  // The adjacent literals join into one JSON body. 박준호 is the only approver, so his decision alone
  // will settle the request.
  Answer submitted =
      send("POST", "/approvals/documents",
           R"({"title":"연차휴가 신청","body":"","values":[],"same_pregnancy":false,"additional_rows":[],)"
           R"("evidence":null,"form_id":"0190a1b2-4100-4000-8000-000000000002","form_version":1,)"
           R"("approvers":["0190a1b2-0000-4000-8000-000000000002"],"executors":[],"recipients":[],)"
           R"("leave":{"kind":"annual","start":"2027-01-15","end":"2027-01-18"}})");
  // Fatal, because the id is read from this body next.
  ASSERT_LT(submitted.status, 300u) << submitted.message;
  // Takes the value of the answer's first field as the id, so it relies on the id being written
  // first and as a string.
  std::string id = parse(submitted.body).as<Value::Object>().front().second.as<std::string>();
  // The same 4 units as in the preview, held back while the request is pending.
  EXPECT_NE(send("GET", "/approvals/leave?year=2026").body.find(R"("reserved":4)"), std::string::npos);
  // the approver sees it waiting and approves it; it then counts as used
  EXPECT_NE(send("GET", "/approvals/documents?view=inbox&offset=0", std::nullopt, true).body.find(id),
            std::string::npos);
  EXPECT_LT(
      send("POST", "/approvals/documents/" + id + "/decision", R"({"action":"approve","comment":""})", true).status,
      300u);
  // The approval moves the 4 units from reserved to used.
  EXPECT_NE(send("GET", "/approvals/leave?year=2026").body.find(R"("used":4)"), std::string::npos);
  // Asks for the whole of January, so the approved leave lies inside the range.
  Answer calendar = send("GET", "/approvals/leave/calendar?from=2027-01-01&to=2027-01-31&scope=company");
  EXPECT_NE(calendar.body.find(R"("start_date":"2027-01-15")"), std::string::npos) << calendar.body;
}

// The seeded category has position 0 and the two new ones follow at 1 and 2. Positions are read
// from a new snapshot each time, since a move also changes records that the request does not name.
TEST_F(Areas, OrderedListsRenumberWhenARecordMovesOrGoes) {
  Answer a = send("POST", "/categories", R"({"name":"둘"})");
  Answer b = send("POST", "/categories", R"({"name":"셋"})");
  // As with the approval document, the id is the first field of the answer.
  std::string second = parse(a.body).as<Value::Object>().front().second.as<std::string>();
  std::string third = parse(b.body).as<Value::Object>().front().second.as<std::string>();
  // the seeded category is first; moving the third to the front shifts the others down
  Answer moved = send("PATCH", "/categories/" + third, R"({"position":0})");
  EXPECT_NE(moved.body.find(R"("position":0)"), std::string::npos);
  // the positions of the snapshot's categories, by name
  auto positions = [&] {
    // Keyed by name, so comparing whole maps also catches a category that is missing or should not
    // be there.
    std::map<std::string, std::uint64_t> out;
    Value event = parse(ready());
    for (const auto& c : member(*member(event, "d"), "categories")->as<Value::Array>())
      out[text(c, "name")] = member(c, "position")->as<std::uint64_t>();
    return out;
  };
  // Moving 셋 from 2 to 0 pushes 프로젝트 from 0 to 1 and 둘 from 1 to 2.
  EXPECT_EQ(positions(), (std::map<std::string, std::uint64_t>{{"셋", 0}, {"프로젝트", 1}, {"둘", 2}}));
  EXPECT_EQ(send("DELETE", "/categories/" + second).status, 200u);
  // 둘 stood last, so the remaining two keep 0 and 1.
  EXPECT_EQ(positions(), (std::map<std::string, std::uint64_t>{{"셋", 0}, {"프로젝트", 1}}));
  EXPECT_EQ(send("DELETE", "/categories/" + second).status, 404u);
}

}  // namespace
}  // namespace qm::testserver::demo

namespace qm::testserver::demo {
namespace {

// The channel of that id in a ready event's "channels".
Value channel_in(const std::string& ready, std::string_view id) {
  // Returns a copy, because the parsed event lives only as long as this call. An id that is not
  // listed gives an empty value.
  Value event = parse(ready);
  const Value* d = member(event, "d");
  const Value* list = d ? member(*d, "channels") : nullptr;
  if (list && list->is<Value::Array>())
    for (const auto& c : list->as<Value::Array>())
      if (text(c, "id") == id) return c;
  return Value();
}

// A missing field, or one not held as an unsigned integer, reads as 0, the same as having no
// permission at all.
std::uint64_t permissions_in(const Value& record) {
  const Value* p = member(record, "my_permissions");
  return p && p->is<std::uint64_t>() ? p->as<std::uint64_t>() : 0;
}

// The answer of the contract's api_call example named `name`.
Value contract_answer(std::string_view name) {
  std::ifstream in(std::string(QM_SOURCE_DIR) + "/tests/fixtures/contract/commands/api_call.json");
  std::stringstream all;
  all << in.rdbuf();
  Value doc = parse(all.str());
  if (const Value* cases = member(doc, "cases"); cases && cases->is<Value::Array>())
    for (const auto& c : cases->as<Value::Array>())
      if (text(c, "name") == name) return *member(c, "answer");
  // An unknown name fails the test here, and the empty value returned next stops the caller at its
  // own check.
  ADD_FAILURE() << "no contract example " << name;
  return {};
}

TEST_F(Areas, TheAppListAnswersEveryAppInTheContractsShapeWithItsOwnersName) {
  Value example = contract_answer("apps");
  // Checked before front(), which is undefined on an empty array.
  ASSERT_TRUE(example.is<Value::Array>() && !example.as<Value::Array>().empty());
  // Refers into `example`, which therefore has to stay alive. Only the first app of the example
  // serves as the pattern for all.
  const Value& shape = example.as<Value::Array>().front();
  Value apps = parse(read("GET /apps"));
  ASSERT_TRUE(apps.is<Value::Array>()) << json(apps);
  std::map<std::string, std::string> owners;
  for (const auto& app : apps.as<Value::Array>()) {
    // every field of the example, of the same JSON kind (a field the example leaves empty may hold anything)
    for (const auto& [key, like] : shape.as<Value::Object>()) {
      const Value* got = member(app, key);
      ASSERT_TRUE(got) << key << " missing in " << json(app);
      if (!like.is_null() && !got->is_null()) {
        // Compares which alternative the value holds, not its content: a string where the example
        // has a boolean fails, while a different string passes.
        EXPECT_EQ(got->storage().index(), like.storage().index()) << key << " in " << json(app);
      }
    }
    owners[text(app, "username")] = text(app, "owner_name");
  }
  // The whole map is compared, so an additional app fails the test as much as a wrong owner does.
  EXPECT_EQ(owners, (std::map<std::string, std::string>{{"build-bot", "박준호"}, {"deploy-bot", "김민지"}}));
}

TEST_F(Areas, TheDemoUserHoldsEveryPermissionAndEachUserSeesHisOwnInAChannel) {
  // kSend is 1 << 11 = 2048, the number the overwrite below puts in "deny".
  constexpr std::uint64_t kConnect = std::uint64_t{1} << 20, kSend = std::uint64_t{1} << 11;
  Value me = parse(ready());
  const Value* account = member(*member(me, "d"), "me");
  ASSERT_TRUE(account);
  // (1 << 35) - 1 sets the 35 bits from 0 to 34.
  EXPECT_EQ(*member(*account, "permissions"), Value((std::uint64_t{1} << 35) - 1));
  EXPECT_NE(permissions_in(channel_in(ready(), kVoice)) & kConnect, 0u) << json(channel_in(ready(), kVoice));

  // The user's id; inside this test the name hides the fixture's junho(), which returns a token.
  std::string junho(kJunho);
  std::uint64_t before = permissions_in(channel_in(demo->demo->ready_event(junho), kGeneral));
  // He has to hold the bit first, otherwise its absence after the overwrite would show nothing.
  ASSERT_NE(before & kSend, 0u);
  // a user overwrite that denies sending takes it away from him alone
  EXPECT_EQ(
      send("PUT", "/channels/" + std::string(kGeneral) + "/overwrites/user/" + junho, R"({"allow":0,"deny":2048})")
          .status,
      200u);
  EXPECT_EQ(permissions_in(channel_in(demo->demo->ready_event(junho), kGeneral)) & kSend, 0u);
  // The demo account's view of the same channel keeps the bit, so the overwrite reached only the
  // user it names.
  EXPECT_NE(permissions_in(channel_in(ready(), kGeneral)) & kSend, 0u);
  EXPECT_EQ(send("DELETE", "/channels/" + std::string(kGeneral) + "/overwrites/user/" + junho).status, 200u);
  // Compares the full mask, so removing the overwrite must restore every bit and not only sending.
  EXPECT_EQ(permissions_in(channel_in(demo->demo->ready_event(junho), kGeneral)), before);
}

}  // namespace
}  // namespace qm::testserver::demo

namespace qm::testserver::demo {
namespace {

TEST_F(Areas, AWaitingRoomLetsInWhomItsModeratorApproves) {
  const std::string room = "/channels/" + std::string(kVoice) + "/voice";
  // Fatal, because without the waiting room the refusals below would have no cause.
  ASSERT_EQ(send("PUT", room + "/admission", R"({"enabled":true,"exempt":[],"mute_on_join":true,"mic_approval":true})")
                .status,
            200u);
  // without an approved request 박준호 cannot join
  EXPECT_EQ(send("POST", room + "/join", "{}", true).status, 403u);
  // Asks to be let in; the request needs no body, and its id ties together the steps that follow.
  Answer asked = send("POST", room + "/admission", std::nullopt, true);
  ASSERT_NE(asked.body.find(R"("status":"pending")"), std::string::npos) << asked.body << asked.message;
  std::string id = text(parse(asked.body), "id");
  // The demo account sees the request in the room's list, where it can decide on it.
  EXPECT_NE(send("GET", room + "/admission").body.find(id), std::string::npos);
  EXPECT_NE(send("GET", "/channels/" + std::string(kVoice) + "/moderation").body.find(R"("voice_waiting":true)"),
            std::string::npos);
  // he may not decide his own request
  EXPECT_EQ(send("PUT", room + "/admission/" + id, R"({"approve":true})", true).status, 403u);
  EXPECT_EQ(send("PUT", room + "/admission/" + id, R"({"approve":true})").status, 200u);
  // The person waiting reads the outcome of his own request by its id.
  EXPECT_NE(send("GET", room + "/admission/" + id, std::nullopt, true).body.find(R"("status":"approved")"),
            std::string::npos);
  // The id goes in the query, which send() splits off; this is what differs from the join refused
  // above.
  Answer joined = send("POST", room + "/join?request_id=" + id, std::nullopt, true);
  // The setting made at the start of the test reaches the person who joins.
  EXPECT_NE(joined.body.find(R"("mute_on_join":true)"), std::string::npos) << joined.message;
  EXPECT_NE(joined.body.find("stand_in"), std::string::npos);
  // an approval is used once
  EXPECT_EQ(send("POST", room + "/join?request_id=" + id, std::nullopt, true).status, 403u);
  // With the only request decided and used, nobody is left waiting.
  EXPECT_NE(send("GET", "/channels/" + std::string(kVoice) + "/moderation").body.find(R"("voice_waiting":false)"),
            std::string::npos);
}

TEST_F(Areas, ACallRingsTheOtherPersonOfTheDirectMessage) {
  const std::string calls = "/channels/" + std::string(kDm) + "/voice/calls";
  // Placed by the demo account, so 박준호, the other person in this direct message, is the one
  // called.
  Answer placed = send("POST", calls);
  ASSERT_EQ(placed.status, 200u) << placed.message;
  std::string id = text(parse(placed.body), "id");
  // The callee finds the call without knowing its id beforehand.
  EXPECT_NE(send("GET", "/users/@me/voice/calls/incoming", std::nullopt, true).body.find(id), std::string::npos);
  // only the callee answers, once
  EXPECT_EQ(send("PUT", calls + "/" + id).status, 403u);
  EXPECT_NE(send("PUT", calls + "/" + id, std::nullopt, true).body.find(R"("status":"accepted")"), std::string::npos);
  // The accepted call is still running, so a second one in the same channel conflicts with it.
  EXPECT_EQ(send("POST", calls).status, 409u);
  // both join the call's room by naming the call in the query; without it there is no call to join
  const std::string join = "/channels/" + std::string(kDm) + "/voice/join";
  EXPECT_EQ(send("POST", join + "?call_id=" + id).status, 200u);
  EXPECT_EQ(send("POST", join + "?call_id=" + id, std::nullopt, true).status, 200u);
  EXPECT_EQ(send("POST", join).status, 404u);
  // 박준호 leaves with decline set after having accepted. That ends the call for both, so the
  // caller's next read finds none.
  EXPECT_EQ(send("DELETE", calls + "/" + id + "?decline=true", std::nullopt, true).status, 200u);
  EXPECT_EQ(send("GET", calls + "/" + id).status, 404u);
}

}  // namespace
}  // namespace qm::testserver::demo
