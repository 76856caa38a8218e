// The demo's work and assistant areas in-process, as tables of requests and what each answer
// holds: what is created is listed, changed and deleted; a bad body is refused with a Korean
// error record and nothing is kept; a restart on the same home keeps what was done.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

#include "demo_fixture.hpp"

namespace qm::testserver::demo {
namespace {

using api::ClientError;

// One request of a flow. "{name}" in the path or body is what an earlier step remembered.
struct Step {
  std::string_view method;
  std::string_view path;
  // Left empty, no body is sent at all, which is not the same as sending an empty JSON object.
  std::string_view body = {};
  // 0: any success; otherwise the error status expected
  unsigned status = 0;
  // members of the answer ("items.0.title") and the JSON each must be; "#items" is a length,
  // "*.id" a member of some item of the answer's list
  std::vector<std::pair<std::string_view, std::string_view>> expect = {};
  // remembers the answer's member under a name: {"name", "id"}
  std::pair<std::string_view, std::string_view> remember = {};
  // the gateway event the step sends to the caller's connection, and members of its data
  std::string_view event = {};
  // Checked after the step's `remember` has run, so these may name the id that this very step
  // created, while `expect` may not. The poll flow relies on it: the event's "id" is compared with
  // "{poll}", which its own answer has just filled in.
  std::vector<std::pair<std::string_view, std::string_view>> event_expect = {};
};

// Steps run in order and lean on one another: counts, versions and remembered ids hold only if the
// steps before them ran. Inserting, moving or dropping a step can therefore change what later ones
// must expect. The name appears only in failure messages.
struct Flow {
  std::string_view name;
  std::vector<Step> steps;
};

// Runs flows through the client against the demo started by the base fixture. The numbers the
// tests expect, such as three notices or four tasks, are those of a fresh demo, so a change to its
// seeded content has to be followed here. GoogleTest makes a new fixture object for each test, so
// nothing remembered passes from one test to another.
class DemoWork : public testing::DemoServer {
 protected:
  // Puts remembered values in place of their "{name}" marks. Only a whole mark with a known name
  // matches, so the braces of the JSON bodies stay as they are, and a name not yet remembered is
  // left standing in the text.
  std::string fill(std::string_view text) const {
    std::string out(text);
    // Each name is searched for again from the start until none is left, so repeated marks are all
    // replaced. A remembered value must not contain its own mark, or the inner loop would never
    // end; the ids kept here do not.
    for (const auto& [name, value] : kept)
      for (std::size_t at; (at = out.find("{" + name + "}")) != std::string::npos;)
        out.replace(at, name.size() + 2, value);
    return out;
  }

  // The member at a dotted path ("items.0.title"), or none.
  static std::optional<Value> at(const Value& v, std::string_view path) {
    // An empty path never enters the loop and yields the whole value. That is how "#" comes to
    // count an answer that is itself a list, and how the path "" compares an entire answer with
    // null.
    const Value* cur = &v;
    while (!path.empty() && cur) {
      auto dot = path.find('.');
      std::string key(path.substr(0, dot));
      path = dot == std::string_view::npos ? std::string_view{} : path.substr(dot + 1);
      // The value decides how a key is read: within an array it is an index, otherwise a member
      // name. For "items.0.title" the steps are member "items", element 0, member "title". A key
      // that does not begin with a number makes std::stoul throw when it meets an array.
      if (const auto* a = cur->get_if<Value::Array>()) {
        std::size_t i = std::stoul(key);
        // An index past the end ends the walk with no value instead of reading outside the array,
        // so a list that is too short shows up as a failed expectation.
        cur = i < a->size() ? &(*a)[i] : nullptr;
      } else {
        cur = member(*cur, key);
      }
    }
    // None means the path leads nowhere. A member that is present and null comes back as a null
    // value, so expecting "null" also demands that the member exists.
    if (!cur) return std::nullopt;
    return *cur;
  }

  // The expectations of a step on a value (an answer or an event's data).
  void expect_all(const std::string& where, const Value& value,
                  const std::vector<std::pair<std::string_view, std::string_view>>& expect) const {
    // Values are compared as JSON text, so an expected string carries its own quotes, as in
    // "\"owner\"", and a number must be spelled just as to_json writes it. Marks in the expected
    // text are filled in first.
    for (const auto& [path, json] : expect) {
      // The list here has to be the value itself, not a member of it. Every "*." expectation
      // searches the list anew, so two of them in one step may be met by two different items; they
      // do not prove that one item has both members.
      if (path.starts_with("*.")) {
        const auto* list = value.get_if<Value::Array>();
        ASSERT_TRUE(list) << where;
        bool some = std::any_of(list->begin(), list->end(), [&](const Value& v) {
          auto got = at(v, path.substr(2));
          return got && to_json(*got) == fill(json);
        });
        EXPECT_TRUE(some) << where << ": no item with " << path << " = " << fill(json) << " in " << to_json(value);
        continue;
      }
      bool count = path.starts_with('#');
      auto got = at(value, count ? path.substr(1) : path);
      ASSERT_TRUE(got) << where << ": no " << path << " in " << to_json(value);
      // Something that is not an array counts as 0, so expecting a length of "0" does not by
      // itself prove that the member is a list.
      std::string text =
          count ? std::to_string(got->is<Value::Array>() ? got->as<Value::Array>().size() : 0) : to_json(*got);
      EXPECT_EQ(text, fill(json)) << where << ": " << path << " in " << to_json(value);
    }
  }

  // Sends the steps one after another, each answer being checked and remembered before the next
  // request is built. A failed ASSERT here leaves only this function: the remaining steps are
  // skipped, but the test that called it goes on. Mismatches reported by expect_all do not stop
  // the flow.
  void run(const Flow& flow) {
    for (std::size_t i = 0; i < flow.steps.size(); ++i) {
      const Step& s = flow.steps[i];
      std::string where =
          std::string(flow.name) + " step " + std::to_string(i + 1) + ": " + std::string(s.method) + " " + fill(s.path);
      std::optional<Value> body;
      if (!s.body.empty()) body = parse_json(fill(s.body));
      // "?k=v&..." after the path: the query's pairs, as texts
      std::string target = fill(s.path);
      std::optional<Value> query;
      if (auto q = target.find('?'); q != std::string::npos) {
        query = Value(Value::Object{});
        // Cuts one pair off the front each time round. For "scope=following&occurrence_start=X"
        // the first pair is "scope=following" and the rest becomes "occurrence_start=X"; when no
        // '&' follows, the rest becomes empty and the loop ends. Nothing is percent-decoded, so
        // flows write their values plainly, spaces and Korean included.
        for (std::string_view rest = std::string_view(target).substr(q + 1); !rest.empty();) {
          auto pair = rest.substr(0, rest.find('&'));
          rest = pair.size() < rest.size() ? rest.substr(pair.size() + 1) : std::string_view{};
          auto eq = pair.find('=');
          set(*query, pair.substr(0, eq), Value(std::string(pair.substr(eq + 1))));
        }
        // The path is cut only now because `rest` and `pair` are views into `target`, and the
        // query they read lies behind the cut.
        target.resize(q);
      }
      // Each step makes its own client, so setting `session` between two flows is enough to have
      // the later one run under another sign-in.
      auto answer = client(session.empty() ? token() : session).get_json(s.method, target, query, body);
      // A refusal has to be an answer of the API with exactly this status; a failure of another
      // kind, such as one without an API error record, fails the step. The step ends here, so
      // `expect`, `remember` and `event` have no effect when a status is given.
      if (s.status) {
        ASSERT_FALSE(answer) << where << " answered " << to_json(*answer);
        const auto* e = std::get_if<ClientError::Api>(&answer.error().kind);
        ASSERT_TRUE(e) << where << ": " << answer.error().debug();
        EXPECT_EQ(e->status, s.status) << where;
        // 0xEC is the first UTF-8 byte of the characters U+C000 to U+CFFF, a large part of the
        // Hangul syllables; "이", for example, is EC 9D B4. A message passes if it holds at least
        // one such character, so a Korean text made only of syllables outside that range would
        // fail.
        EXPECT_NE(e->message.find("\xEC"), std::string::npos) << where << ": not a Korean message: " << e->message;
        continue;
      }
      ASSERT_TRUE(answer) << where << ": " << answer.error().debug();
      expect_all(where, *answer, s.expect);
      if (!s.remember.first.empty()) {
        auto got = at(*answer, s.remember.second);
        ASSERT_TRUE(got && got->is<std::string>()) << where << ": nothing to remember in " << to_json(*answer);
        // Kept as the bare text without JSON quotes, so that it fits into a path as well as a
        // quoted body member. Remembering the same name again replaces the earlier value.
        kept[std::string(s.remember.first)] = got->as<std::string>();
      }
      if (!s.event.empty()) {
        // A step that names an event needs the test to have set `events` before calling run;
        // without a listener the flow stops here.
        ASSERT_TRUE(events && events->open()) << where;
        auto d = events->next_of(s.event);
        ASSERT_TRUE(d) << where << ": no " << s.event;
        expect_all(where + " " + std::string(s.event), *d, s.event_expect);
      }
    }
  }

  // Filled by `remember` and read by fill. It outlives a single run, which lets a second flow, or
  // code after a flow, use ids from the first.
  std::map<std::string, std::string> kept;
  std::unique_ptr<testing::Listener> events;  // the caller's connection, for steps that name an event
  std::string session;                        // the session the steps use, when not the test's first
};

// Versions guard the changes. The new notice has version 1, so a patch naming version 7 gets 409,
// while one naming 1 succeeds and makes it version 2; deleting then needs version 2. Reading
// covers only the version read: the change turns is_read back to false. The refused upload and the
// accepted one use the same file id, and the unread count stays at 3 between them, so the refusal
// kept nothing.
TEST_F(DemoWork, NoticesAreCreatedReadChangedOnTheirVersionAndDeleted) {
  run({"notices",
       {
           {"GET", "/notices?offset=0", {}, 0, {{"#items", "3"}, {"has_more", "false"}, {"items.0.pinned", "true"}}},
           {"GET", "/notices/unread", {}, 0, {{"count", "3"}}},
           {"POST", "/notices", R"({"title":"","body":"본문","pinned":false,"files":[]})", 400},
           {"POST", "/notices",
            R"({"title":"제목","body":"본문","pinned":false,"files":[{"id":"0190a1b2-9600-4000-8000-000000000009","filename":"a.txt","base64":"not base64!"}]})",
            400},
           {"GET", "/notices/unread", {}, 0, {{"count", "3"}}},
           {"POST",
            "/notices",
            R"({"title":"새 공지","body":"모두 읽어 주세요.","pinned":false,"files":[{"id":"0190a1b2-9600-4000-8000-000000000009","filename":"안내.txt","base64":"7JWI64WV"}]})",
            0,
            {{"version", "1"}, {"is_read", "false"}, {"files.0.size", "6"}, {"author_name", "\"김민지\""}},
            {"new", "id"}},
           {"GET", "/notices?q=새 공지&offset=0", {}, 0, {{"#items", "1"}, {"items.0.id", "\"{new}\""}}},
           {"PUT", "/notices/{new}/read", R"({"version":1})"},
           {"GET", "/notices/{new}", {}, 0, {{"is_read", "true"}}},
           {"GET", "/notices?unread=true&offset=0", {}, 0, {{"#items", "3"}}},
           {"PATCH", "/notices/{new}?version=7", R"({"title":"바뀐 공지"})", 409},
           {"PATCH", "/notices/{new}?version=1",
            R"({"title":"바뀐 공지","files":[{"id":"0190a1b2-9600-4000-8000-000000000008"}]})", 400},
           {"PATCH",
            "/notices/{new}?version=1",
            R"({"title":"바뀐 공지","files":[{"id":"0190a1b2-9600-4000-8000-000000000009"}]})",
            0,
            {{"version", "2"}, {"title", "\"바뀐 공지\""}, {"is_read", "false"}, {"#files", "1"}}},
           {"DELETE", "/notices/{new}?version=1", {}, 409},
           {"DELETE", "/notices/{new}?version=2"},
           {"GET", "/notices/{new}", {}, 404},
       }});
}

// The queried week runs from midnight to midnight at the +540 minutes the event gives, and its one
// meeting of the new series is on 14 January at 01:00Z. Changing just that one adds an exdate to
// the series and a separate event pointing back to it, so the list grows from 2 to 3. Deleting the
// following ones from 01:00:00Z on 21 January sets the series' end one second earlier, at
// 00:59:59Z. Deleting the calendar takes its events along.
TEST_F(DemoWork, CalendarsAndEventsFollowWhoMayWrite) {
  run({"calendar",
       {
           {"GET", "/calendars", {}, 0, {{"#", "2"}, {"0.role", "\"owner\""}, {"1.role", "\"edit\""}}},
           {"POST", "/calendars", R"({"name":"개인","color":"blue","description":""})", 400},
           {"POST",
            "/calendars",
            R"({"name":"개인","color":"#ff8800","description":""})",
            0,
            {{"role", "\"owner\""}, {"can_write", "true"}, {"#shares", "0"}},
            {"cal", "id"}},
           {"PATCH", "/calendars/{cal}", R"({"hidden":true})", 0, {{"hidden", "true"}}},
           {"PUT", "/calendars/{cal}/shares", R"({"shares":[{"kind":"user","target_id":"x","role":"view"}]})", 400},
           {"PUT",
            "/calendars/{cal}/shares",
            R"({"shares":[{"kind":"user","target_id":"0190a1b2-0000-4000-8000-000000000002","role":"view"}]})",
            0,
            {{"#shares", "1"}}},
           {"POST", "/events",
            R"({"calendar_id":"{cal}","title":"회의","all_day":false,"starts_at":"2030-01-07T02:00:00.000Z","ends_at":"2030-01-07T01:00:00.000Z","tz_offset":540,"recurrence":null,"reminders":[10],"attendee_ids":[]})",
            400},
           {"POST",
            "/events",
            R"({"calendar_id":"{cal}","title":"회의","all_day":false,"starts_at":"2030-01-07T01:00:00.000Z","ends_at":"2030-01-07T02:00:00.000Z","tz_offset":540,"recurrence":{"freq":"weekly","interval":1,"by_weekday":[1]},"reminders":[10],"attendee_ids":["0190a1b2-0000-4000-8000-000000000002"]})",
            0,
            {{"organizer_id", "\"0190a1b2-0000-4000-8000-000000000001\""}, {"attendees.0.response", "null"}},
            {"ev", "id"}},
           // the seeded weekly meeting repeats into that week too
           {"GET",
            "/events?from=2030-01-13T15:00:00.000Z&to=2030-01-20T15:00:00.000Z",
            {},
            0,
            {{"#", "2"}, {"*.id", "\"{ev}\""}}},
           {"PUT", "/events/{ev}/rsvp", R"({"response":"yes"})", 403},
           {"PATCH",
            "/events/{ev}",
            R"({"event":{"calendar_id":"{cal}","title":"이번만 다른 회의","all_day":false,"starts_at":"2030-01-14T03:00:00.000Z","ends_at":"2030-01-14T04:00:00.000Z","recurrence":null,"reminders":[],"attendee_ids":[]},"scope":"this","occurrence_start":"2030-01-14T01:00:00.000Z"})",
            0,
            {{"exdates.0", "\"2030-01-14T01:00:00Z\""}}},
           {"GET",
            "/events?from=2030-01-13T15:00:00.000Z&to=2030-01-20T15:00:00.000Z",
            {},
            0,
            {{"#", "3"}, {"*.title", "\"이번만 다른 회의\""}, {"*.recurring_event_id", "\"{ev}\""}}},
           {"DELETE", "/events/{ev}?scope=following&occurrence_start=2030-01-21T01:00:00.000Z"},
           {"GET", "/events/{ev}", {}, 0, {{"recurrence.until", "\"2030-01-21T00:59:59Z\""}}},
           {"DELETE", "/calendars/{cal}"},
           {"GET", "/events/{ev}", {}, 404},
           {"GET", "/calendars", {}, 0, {{"#", "2"}}},
       }});
}

// The four refused requests leave no trace: with four tasks at the start, the one accepted makes
// five and stands last, at index 4. Deleting a project does not delete its task, which stays with
// a null project_id. Deleting the same task twice gives 404 the second time.
TEST_F(DemoWork, TasksAndProjectsAreEachUsersOwn) {
  run({"tasks",
       {
           {"GET", "/gtd", {}, 0, {{"#tasks", "4"}, {"#projects", "1"}, {"last_review_at", "null"}}},
           {"POST", "/gtd/tasks", R"({"title":"","status":"inbox"})", 400},
           {"POST", "/gtd/tasks", R"({"title":"보고서","status":"later"})", 400},
           {"POST", "/gtd/tasks",
            R"({"title":"보고서","status":"next","project_id":"0190a1b2-8100-4000-8000-00000000ffff"})", 404},
           {"POST",
            "/gtd/projects",
            R"({"name":"이사","notes":"","status":"active"})",
            0,
            {{"status", "\"active\""}},
            {"project", "id"}},
           {"POST",
            "/gtd/tasks",
            R"({"title":"짐 싸기","status":"next","project_id":"{project}"})",
            0,
            {{"project_id", "\"{project}\""}, {"completed_at", "null"}},
            {"task", "id"}},
           {"PATCH", "/gtd/tasks/{task}", R"({"due_date":"내일"})", 400},
           {"PATCH",
            "/gtd/tasks/{task}",
            R"({"status":"done","completed_at":"2030-01-01T00:00:00.000Z"})",
            0,
            {{"status", "\"done\""}, {"title", "\"짐 싸기\""}}},
           {"DELETE", "/gtd/projects/{project}"},
           {"GET", "/gtd", {}, 0, {{"#tasks", "5"}, {"#projects", "1"}, {"tasks.4.project_id", "null"}}},
           {"POST", "/gtd/review", {}, 0, {{"#tasks", "5"}}},
           {"DELETE", "/gtd/tasks/{task}"},
           {"DELETE", "/gtd/tasks/{task}", {}, 404},
           {"GET", "/gtd", {}, 0, {{"#tasks", "4"}}},
       }});
}

// Without a title the document takes its file's name less the extension, so "회의록.txt" becomes
// "회의록". A file whose text could not be had is still kept, with status failed and null content,
// which is why the last count is 3: two at the start, two added, one deleted. Patching the title
// alone leaves the category as it was.
TEST_F(DemoWork, TheLibraryKeepsDocumentsAndTheirOriginals) {
  run({"library",
       {
           {"GET", "/ai/knowledge", {}, 0, {{"#", "2"}}},
           {"POST", "/ai/knowledge",
            R"({"title":"","category":"other","content":"본문","filename":null,"file_base64":null,"attachment_id":null})",
            400},
           {"POST", "/ai/knowledge",
            R"({"title":"메모","category":"secret","content":"본문","filename":null,"file_base64":null,"attachment_id":null})",
            400},
           {"POST", "/ai/knowledge",
            R"({"title":null,"category":"other","filename":"a.txt","file_base64":"@@@@","content":null,"attachment_id":null})",
            400},
           {"POST",
            "/ai/knowledge",
            R"({"title":null,"category":"form","filename":"회의록.txt","file_base64":"7ZqM7J2Y66GdIOyYiOyLnA==","content":null,"attachment_id":null})",
            0,
            {{"title", "\"회의록\""},
             {"status", "\"ready\""},
             {"content", "\"회의록 예시\""},
             {"has_original", "true"}},
            {"doc", "id"}},
           {"POST",
            "/ai/knowledge",
            R"({"title":"도면","category":"other","filename":"도면.pdf","file_base64":"JVBERi0xLjQK/w==","content":null,"attachment_id":null})",
            0,
            {{"status", "\"failed\""}, {"content", "null"}}},
           {"GET", "/ai/knowledge?q=회의록", {}, 0, {{"#", "1"}, {"0.id", "\"{doc}\""}}},
           {"PATCH",
            "/ai/knowledge/{doc}",
            R"({"title":"주간 회의록"})",
            0,
            {{"title", "\"주간 회의록\""}, {"category", "\"form\""}}},
           {"DELETE", "/ai/knowledge/{doc}"},
           {"GET", "/ai/knowledge/{doc}", {}, 404},
           {"GET", "/ai/knowledge", {}, 0, {{"#", "3"}}},
       }});
}

// Usage lists features in the order of their first accepted job: workspace_ask is at 0 although a
// refused channel_ask came before it, and weekly_report, the seventh accepted, is at 6. A job of
// kind "file" is counted as "file_ask". Accepting the suggestion adds a fifth task and uses the
// suggestion up, so dismissing it gives 404. A channel takes one live voice note at a time, and a
// stopped note takes no more segments; both give 409.
TEST_F(DemoWork, TheAssistantAnswersWithItsStandInAndKeepsWhatIsSet) {
  run({"assistant",
       {
           {"GET", "/ai/status", {}, 0, {{"enabled", "true"}}},
           {"POST", "/ai/jobs", R"({"kind":"channel_ask","question":"","history":[],"tz_offset":-540})", 400},
           {"POST",
            "/ai/jobs",
            R"({"kind":"workspace_ask","question":"휴가는 어떻게 내?","history":[],"tz_offset":-540})",
            0,
            {{"status", "\"running\""}},
            {"job", "id"}},
           {"GET",
            "/ai/jobs/{job}",
            {},
            0,
            {{"status", "\"done\""},
             {"text", R"("데모 서버의 예시 답변입니다. 실제 서비스에서는 이 자리에 답변이 옵니다.")"}}},
           // every kind of job the interface starts is answered; an unknown one and a question without its text are not
           {"POST", "/ai/jobs", R"({"kind":"knowledge_ask","question":"출장비는?","history":[],"tz_offset":-540})"},
           {"POST", "/ai/jobs",
            R"({"kind":"file","attachment_id":"0190a1b2-1000-4000-8000-0000000000c1","prompt":null,"history":[],"fresh":true})"},
           {"POST", "/ai/jobs",
            R"({"kind":"thread_summary","channel_id":"0190a1b2-1000-4000-8000-0000000000c1","root_id":"0190a1b2-1000-4000-8000-0000000000c1"})"},
           {"POST", "/ai/jobs", R"({"kind":"briefing","tz_offset":-540})"},
           {"POST", "/ai/jobs", R"({"kind":"catch_up","tz_offset":-540})"},
           {"POST", "/ai/jobs", R"({"kind":"weekly_report","day":"2026-06-05","tz_offset":-540})"},
           {"POST", "/ai/jobs", R"({"kind":"library_ask","question":"출장비는?"})", 400},
           {"POST", "/ai/jobs", R"({"kind":"knowledge_ask","history":[]})", 400},
           {"GET",
            "/ai/usage?days=30",
            {},
            0,
            {{"features.0.feature", "\"workspace_ask\""},
             {"features.0.requests", "1"},
             {"features.1.feature", "\"knowledge_ask\""},
             {"features.2.feature", "\"file_ask\""},
             {"features.6.feature", "\"weekly_report\""}}},
           {"PUT", "/ai/briefing", R"({"enabled":true,"send_at":"25:00","weekdays_only":true,"tz_offset":540})", 400},
           {"PUT", "/ai/briefing", R"({"enabled":true,"send_at":"07:45","weekdays_only":false,"tz_offset":540})"},
           {"GET", "/ai/briefing", {}, 0, {{"send_at", "\"07:45\""}, {"weekdays_only", "false"}}},
           {"GET",
            "/ai/suggestions?channel_id=0190a1b2-1000-4000-8000-0000000000c1",
            {},
            0,
            {{"#", "1"}, {"0.kind", "\"task\""}}},
           {"POST", "/ai/suggestions/0190a1b2-f100-4000-8000-000000000003/accept"},
           {"POST", "/ai/suggestions/0190a1b2-f100-4000-8000-000000000003/dismiss", {}, 404},
           {"GET", "/gtd", {}, 0, {{"#tasks", "5"}, {"tasks.4.title", "\"배포 전 점검표 확인\""}}},
           {"POST", "/channels/0190a1b2-1000-4000-8000-0000000000c1/commands",
            R"({"command":"weather","text":"","thread_id":null,"tz_offset_minutes":-540})", 404},
           {"POST",
            "/channels/0190a1b2-1000-4000-8000-0000000000c1/commands",
            R"({"command":"poll","text":"점심","thread_id":null,"tz_offset_minutes":-540})",
            0,
            {{"content", R"("데모 서버의 예시 응답입니다: /poll 점심")"},
             {"author.is_bot", "true"},
             {"channel_id", R"("0190a1b2-1000-4000-8000-0000000000c1")"}}},
           {"POST",
            "/interactions",
            R"({"message_id":"01973c5e-8b00-7000-8000-000000000002","action_id":"approve"})",
            0,
            {{"content", R"("데모 서버의 예시 응답입니다: ‘approve’ 단추를 눌렀습니다.")"}}},
           {"POST", "/interactions", R"({"message_id":"01973c5e-8b00-7000-8000-0000000000ff","action_id":"approve"})",
            404},
           {"GET", "/ai/voice-notes/live?channel_id=0190a1b2-1000-4000-8000-0000000000e1", {}, 0, {{"", "null"}}},
           {"POST",
            "/ai/voice-notes",
            R"({"channel_id":"0190a1b2-1000-4000-8000-0000000000e1"})",
            0,
            {{"status", "\"live\""}},
            {"note", "id"}},
           {"POST", "/ai/voice-notes", R"({"channel_id":"0190a1b2-1000-4000-8000-0000000000e1"})", 409},
           {"POST", "/ai/voice-notes/{note}/segments", R"({"audio":"UklGRg==","duration_ms":1200,"ago_ms":0})"},
           {"POST", "/ai/voice-notes/{note}/stop", {}, 0, {{"status", "\"done\""}, {"#lines", "1"}}},
           {"POST", "/ai/voice-notes/{note}/segments", R"({"audio":"UklGRg==","duration_ms":1200,"ago_ms":0})", 409},
       }});
}

// Choices are option indexes, so with two options [2] is out of range, and [0,1] is refused
// because the poll takes a single choice. The accepted vote brings version 2, which shows that the
// two refused ones did not raise it. A closed poll keeps its counts and answers 409 to a vote. A
// ladder needs as many prizes as players, and asking for player 2 of two, or for the ladder of a
// poll, gives 404.
TEST_F(DemoWork, PollsCountVotesAndLaddersKeepTheirResults) {
  events = listen();
  run({"chat tools",
       {
           {"POST", "/channels/0190a1b2-1000-4000-8000-0000000000c1/chat-tools",
            R"({"tool":{"kind":"poll","title":"점심","options":["김밥","김밥"],"multiple":false,"anonymous":false,"deadline":null},"thread_id":null,"reply_to":null,"also_in_channel":false})",
            400},
           {"POST",
            "/channels/0190a1b2-1000-4000-8000-0000000000c1/chat-tools",
            R"({"tool":{"kind":"poll","title":"점심","options":["김밥","국수"],"multiple":false,"anonymous":false,"deadline":null},"thread_id":null,"reply_to":null,"also_in_channel":false})",
            0,
            {{"chat_tool.kind", R"("poll")"}, {"chat_tool.counts", "[0,0]"}},
            {"poll", "id"},
            "message_update",
            {{"id", R"("{poll}")"}, {"chat_tool.title", R"("점심")"}}},
           {"PUT", "/channels/0190a1b2-1000-4000-8000-0000000000c1/messages/{poll}/poll", R"({"choices":[0,1]})", 400},
           {"PUT", "/channels/0190a1b2-1000-4000-8000-0000000000c1/messages/{poll}/poll", R"({"choices":[2]})", 400},
           {"PUT",
            "/channels/0190a1b2-1000-4000-8000-0000000000c1/messages/{poll}/poll",
            R"({"choices":[1]})",
            0,
            {{"poll.counts", "[0,1]"},
             {"poll.participants", "1"},
             {"my_choices", "[1]"},
             {"voters.1.0", R"("0190a1b2-0000-4000-8000-000000000001")"}},
            {},
            "message_update",
            {{"chat_tool.counts", "[0,1]"}, {"chat_tool.version", "2"}}},
           {"GET",
            "/channels/0190a1b2-1000-4000-8000-0000000000c1/messages/{poll}/poll",
            {},
            0,
            {{"poll.counts", "[0,1]"}}},
           {"POST",
            "/channels/0190a1b2-1000-4000-8000-0000000000c1/messages/{poll}/poll/close",
            {},
            0,
            {{"closed", "true"}, {"counts", "[0,1]"}}},
           {"PUT", "/channels/0190a1b2-1000-4000-8000-0000000000c1/messages/{poll}/poll", R"({"choices":[0]})", 409},
           {"POST", "/channels/0190a1b2-1000-4000-8000-0000000000c1/chat-tools",
            R"({"tool":{"kind":"ladder","title":"청소 당번","players":["민지","준호"],"prizes":["당번"]},"thread_id":null,"reply_to":null,"also_in_channel":false})",
            400},
           {"POST",
            "/channels/0190a1b2-1000-4000-8000-0000000000c1/chat-tools",
            R"({"tool":{"kind":"ladder","title":"청소 당번","players":["민지","준호"],"prizes":["당번","통과"]},"thread_id":null,"reply_to":null,"also_in_channel":false})",
            0,
            {{"chat_tool.kind", R"("ladder")"}, {"#chat_tool.rows", "8"}},
            {"ladder", "id"}},
           {"GET", "/channels/0190a1b2-1000-4000-8000-0000000000c1/messages/{ladder}/ladder/2", {}, 404},
           {"GET", "/channels/0190a1b2-1000-4000-8000-0000000000c1/messages/{poll}/ladder/0", {}, 404},
       }});
  // the two players land on the two different results
  std::set<std::string> prizes, slots;
  // Sets drop duplicates, so two different prizes and two different slots can only come out if no
  // two players share a result. Who gets which is left open, and the test must not depend on it.
  for (std::string_view player : {"0", "1"}) {
    auto r = call(
        "GET", fill("/channels/0190a1b2-1000-4000-8000-0000000000c1/messages/{ladder}/ladder/") + std::string(player));
    ASSERT_TRUE(r) << r.error().debug();
    prizes.insert(text(*r, "prize"));
    slots.insert(to_json(*member(*r, "slot")));
  }
  EXPECT_EQ(prizes, (std::set<std::string>{"당번", "통과"}));
  EXPECT_EQ(slots, (std::set<std::string>{"0", "1"}));
}

// The listener is opened before the flow so that its connection is there when the first change is
// made. Steps that give no event_expect, such as the one for notices_sync, check only that the
// event arrives.
TEST_F(DemoWork, EveryChangeSendsItsEvent) {
  events = listen();
  run({"events",
       {
           {"POST",
            "/gtd/tasks",
            R"({"title":"알림 확인","status":"inbox"})",
            0,
            {},
            {"task", "id"},
            "task_upsert",
            {{"title", "\"알림 확인\""}, {"id", "\"{task}\""}}},
           {"DELETE", "/gtd/tasks/{task}", {}, 0, {}, {}, "task_remove", {{"id", "\"{task}\""}}},
           {"POST",
            "/gtd/projects",
            R"({"name":"출시","status":"active"})",
            0,
            {},
            {"project", "id"},
            "project_upsert",
            {{"name", "\"출시\""}}},
           {"DELETE", "/gtd/projects/{project}", {}, 0, {}, {}, "project_remove", {{"id", "\"{project}\""}}},
           {"POST", "/gtd/review", {}, 0, {}, {}, "gtd_reviewed"},
           {"POST",
            "/notices",
            R"({"title":"알림","body":"본문","pinned":false,"files":[]})",
            0,
            {},
            {},
            "notices_sync"},
           {"POST", "/calendars", R"({"name":"알림 캘린더"})", 0, {}, {}, "calendar_sync"},
           {"POST", "/users/@me/activity/seen", {}, 0, {}, {}, "activity_update", {{"unseen", "0"}}},
           {"POST",
            "/ai/suggestions/0190a1b2-f100-4000-8000-000000000003/accept",
            {},
            0,
            {},
            {},
            "ai_suggestion_closed",
            {{"id", "\"0190a1b2-f100-4000-8000-000000000003\""}}},
           {"POST",
            "/ai/voice-notes",
            R"({"channel_id":"0190a1b2-1000-4000-8000-0000000000e1"})",
            0,
            {},
            {"note", "id"},
            "voice_note_update",
            {{"status", "\"live\""}, {"id", "\"{note}\""}}},
           {"POST",
            "/ai/voice-notes/{note}/segments",
            R"({"audio":"UklGRg==","duration_ms":900,"ago_ms":0})",
            0,
            {},
            {},
            "voice_note_line",
            {{"note_id", "\"{note}\""}, {"duration_ms", "900"}}},
       }});
}

// The id of the second and last item serves as the cursor: nothing comes before it, so the next
// page is empty. A cursor that is no id is refused with 400 and not taken as the start of the
// list.
TEST_F(DemoWork, ActivityCountsWhatIsNewerThanTheLastLook) {
  run({"activity",
       {
           {"GET",
            "/users/@me/activity",
            {},
            0,
            {{"#items", "2"},
             {"items.0.kind", "\"reaction\""},
             {"items.1.kind", "\"thread\""},
             {"items.1.thread_id", "\"01973c5e-8a00-7000-8000-000000000001\""},
             {"has_more", "false"}},
            {"last", "items.1.id"}},
           {"GET", "/users/@me/activity?before={last}", {}, 0, {{"#items", "0"}}},
           {"GET", "/users/@me/activity?before=nothing", {}, 400},
           {"POST", "/users/@me/activity/seen"},
       }});
  // The snapshot is asked of the demo directly, without opening a connection, and only after the
  // "seen" request, since that request is what brings the unseen count to 0.
  auto ready = parse_json(demo->demo->ready_event(std::string(Demo::me())));
  EXPECT_EQ(to_json(*member(*member(ready, "d"), "activity_unseen")), "0");
  // the unread overview is what a new connection's snapshot says
  auto unread = call("GET", "/users/@me/unread");
  ASSERT_TRUE(unread) << unread.error().debug();
  for (std::string_view key : {"reads", "thread_badges"}) {
    const Value* snapshot = member(*member(ready, "d"), key);
    ASSERT_TRUE(snapshot) << key;
    // Compared as JSON text, so the two must agree in the order of their entries as well as in
    // their values.
    EXPECT_EQ(to_json(*member(*unread, key)), to_json(*snapshot)) << key;
  }
}

TEST_F(DemoWork, ARestartKeepsWhatWasDone) {
  run({"before",
       {
           {"POST",
            "/notices",
            R"({"title":"남는 공지","body":"본문","pinned":true,"files":[]})",
            0,
            {},
            {"notice", "id"}},
           {"POST", "/gtd/tasks", R"({"title":"남는 할 일","status":"inbox"})", 0, {}, {"task", "id"}},
           {"PUT", "/ai/briefing", R"({"enabled":true,"send_at":"09:10","weekdays_only":true,"tz_offset":540})"},
       }});
  // The same home is started again. The flow below neither signs in nor sets `session`, so it also
  // relies on the earlier session still being accepted.
  start(false);
  run({"after",
       {
           {"GET", "/notices/{notice}", {}, 0, {{"title", "\"남는 공지\""}}},
           {"GET", "/gtd", {}, 0, {{"#tasks", "5"}, {"tasks.4.id", "\"{task}\""}}},
           {"GET", "/ai/briefing", {}, 0, {{"send_at", "\"09:10\""}}},
       }});
  // a fresh start forgets the session too
  start(true);
  // From here on run uses this new session, because token() belongs to the sign-in that the fresh
  // start has dropped.
  session = sign_in(password);
  // `kept` still holds the old notice's id, so the 404 shows that the notice itself is gone, and
  // the four tasks are the seeded ones without the one added before.
  run({"fresh", {{"GET", "/notices/{notice}", {}, 404}, {"GET", "/gtd", {}, 0, {{"#tasks", "4"}}}}});
}

}  // namespace
}  // namespace qm::testserver::demo
