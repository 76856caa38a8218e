// The demo's conversation: what each route answers and keeps, the events a change sends, the
// paging of a channel's list, search, uploads, scheduled messages, and the second member.

#include <gtest/gtest.h>

#include "api/http.hpp"
#include "demo_fixture.hpp"
#include "testserver/demo/colleague.hpp"
#include "testserver/demo/work.hpp"
#include "testserver/workspace.hpp"
#include "wire/timestamp.hpp"

namespace qm::testserver::demo {
namespace {

using testing::DemoServer;

// Held as std::string rather than as views, because the tests join them with + into paths and JSON
// bodies.
const std::string kGeneral(workspace::kGeneral), kJunho(workspace::kJunho);

// The result has no API prefix and no trailing slash: callers append "/" and a message id, or a
// query with its "?".
std::string messages_of(std::string_view channel) { return "/channels/" + std::string(channel) + "/messages"; }

// Reduces a message list to its texts in the order served, so one comparison checks both content
// and order. The argument has to hold an array.
std::vector<std::string> contents(const Value& list) {
  std::vector<std::string> out;
  for (const auto& m : list.as<Value::Array>()) out.push_back(text(m, "content"));
  return out;
}

// The helpers report a failed call with EXPECT and then return a stand-by value, because gtest's
// ASSERT macros can be used only in functions that return void. A test that cannot go on without
// the result has to use call() with its own ASSERT.
class DemoConversation : public DemoServer {
 protected:
  // The other body fields, such as attachment_ids, come in through `extra`. It is copied first and
  // the content is set on the copy, so the caller's value stays as it was.
  Value post(std::string_view channel, std::string content, std::optional<Value> extra = std::nullopt) {
    Value body = extra ? *extra : Value(Value::Object{});
    set(body, "content", std::move(content));
    auto r = call("POST", messages_of(channel), body);
    EXPECT_TRUE(r) << r.error().debug();
    return r ? *r : Value();
  }
  // A new channel of the demo account's; its id.
  std::string made_channel(std::string name) {
    auto r = call("POST", "/channels", Value(Value::Object{{"name", Value(std::move(name))}}));
    EXPECT_TRUE(r) << r.error().debug();
    return r ? text(*r, "id") : std::string();
  }
  // The query is appended as given, so it carries its own "?" and must already be percent-encoded.
  // A failed call gives an empty array, which contents() can still walk.
  Value list(std::string_view channel, std::string query = {}) {
    auto r = call("GET", messages_of(channel) + query);
    EXPECT_TRUE(r) << r.error().debug();
    return r ? *r : Value(Value::Array{});
  }
};

// The steps share one message and run in order, each relying on what the earlier ones left behind:
// the thread and search steps expect the edited text, and the final list expects the edit, the
// reaction and the reply together.
TEST_F(DemoConversation, AMessageIsPostedEditedReactedToThreadedFoundAndDeleted) {
  Value m = post(kGeneral, "배포 일정 공유합니다");
  std::string id = text(m, "id");
  EXPECT_EQ(text(*member(m, "author"), "name"), "김민지");
  EXPECT_EQ(contents(list(kGeneral)).back(), "배포 일정 공유합니다");

  // `path` and `body` own their text because some are built from the new message's id, while the
  // views point at literals. Without a body the request is sent without one, and a null `then`
  // means that success alone is checked, as for the reaction.
  struct Step {
    std::string_view what, method;
    std::string path;
    std::optional<std::string> body;
    std::function<void(const Value&)> then;
  };
  const std::string one = messages_of(kGeneral) + "/" + id;
  // In the search queries "+" stands for a space, and the "#" of a channel filter is escaped as
  // %23 because a bare one would begin a URL fragment. The reply's text does not contain the
  // searched word, so the search expects one hit, the thread's first message. Seeded messages must
  // not contain that word either.
  const Step steps[] = {
      {"edit", "PATCH", one, R"j({"content":"배포 일정 공유합니다 (수정)"})j",
       [](const Value& r) {
         EXPECT_EQ(text(r, "content"), "배포 일정 공유합니다 (수정)");
         EXPECT_FALSE(member(r, "edited_at")->is_null());
       }},
      {"react", "PUT", one + "/reactions/%F0%9F%91%8D", std::nullopt, nullptr},
      {"thread reply", "POST", messages_of(kGeneral), R"({"content":"확인했어요","thread_id":")" + id + R"("})",
       [&](const Value& r) { EXPECT_EQ(text(r, "thread_id"), id); }},
      {"thread", "GET", one + "/thread", std::nullopt,
       [](const Value& r) {
         // The thread answers its first message ahead of the replies, and that message shows its
         // edited text.
         EXPECT_EQ(contents(r), (std::vector<std::string>{"배포 일정 공유합니다 (수정)", "확인했어요"}));
       }},
      {"search", "GET", "/search?q=%EB%B0%B0%ED%8F%AC", std::nullopt,
       [&](const Value& r) {
         // This ASSERT leaves the lambda alone, not the test. It is here to keep the index below
         // from reaching into an empty array.
         ASSERT_EQ(member(r, "messages")->as<Value::Array>().size(), 1u);
         EXPECT_EQ(text(member(r, "messages")->as<Value::Array>()[0], "id"), id);
       }},
      {"search by author and channel", "GET",
       "/search?q=from%3A%40%EA%B9%80%EB%AF%BC%EC%A7%80+in%3A%23%EC%9D%BC%EB%B0%98+%EB%B0%B0%ED%8F%AC", std::nullopt,
       [](const Value& r) { EXPECT_EQ(member(r, "total")->as<std::uint64_t>(), 1u); }},
      {"search elsewhere", "GET", "/search?q=in%3A%23%EA%B0%9C%EB%B0%9C+%EB%B0%B0%ED%8F%AC", std::nullopt,
       [](const Value& r) { EXPECT_TRUE(member(r, "messages")->as<Value::Array>().empty()); }},
  };
  // A failed request ends the test at once, since the later steps would fail merely as a
  // consequence. `s.what` names the step in the failure text.
  for (const auto& s : steps) {
    auto r = call(s.method, s.path, s.body ? std::optional<Value>(parse_json(*s.body)) : std::nullopt);
    ASSERT_TRUE(r) << s.what << ": " << r.error().debug();
    if (s.then) s.then(*r);
  }
  // What the list shows now: the edit, the reaction and the thread's summary; not the reply.
  Value shown = list(kGeneral).as<Value::Array>().back();
  EXPECT_EQ(text(shown, "content"), "배포 일정 공유합니다 (수정)");
  // This reference points into `shown`, which is a copy taken from the temporary list, so it stays
  // valid for the checks below.
  const auto& reactions = member(shown, "reactions")->as<Value::Array>();
  ASSERT_EQ(reactions.size(), 1u);
  EXPECT_EQ(text(reactions[0], "emoji"), "👍");
  // The summary counts replies alone: the thread now holds two messages, but reply_count is 1.
  EXPECT_EQ(member(*member(shown, "thread"), "reply_count")->as<std::uint64_t>(), 1u);

  ASSERT_TRUE(call("DELETE", one));
  for (const auto& c : contents(list(kGeneral))) EXPECT_NE(c, "배포 일정 공유합니다 (수정)");
  // With its first message deleted, the thread can no longer be read, although a reply had been
  // posted to it.
  EXPECT_TRUE(api_error(call("GET", one + "/thread")));
}

TEST_F(DemoConversation, EachChangeSendsItsEventsInOrder) {
  auto events = listen();
  // Waiting for "ready" before the first change makes sure the connection is up, so that the
  // events of all four changes reach it.
  ASSERT_TRUE(events->next_of("ready"));
  Value m = post(kGeneral, "이벤트 확인");
  std::string one = messages_of(kGeneral) + "/" + text(m, "id");
  ASSERT_TRUE(call("PATCH", one, parse_json(R"({"content":"이벤트 확인!"})")));
  ASSERT_TRUE(call("PUT", one + "/reactions/%F0%9F%8E%89"));
  ASSERT_TRUE(call("DELETE", one));

  std::vector<std::string> seen;
  // `seen.empty()` has to be tested first, because back() on an empty vector is undefined. The
  // loop ends at the deletion, the last change made, or fails when an event does not come.
  while (seen.empty() || seen.back() != "message_delete") {
    auto e = events->next();
    ASSERT_TRUE(e) << "after " << seen.size() << " events";
    std::string type = text(*e, "t");
    // Presence and read updates may arrive between the message events and are no part of the order
    // under test. Other types are all recorded, so an unexpected one makes the comparison at the
    // end fail.
    if (type == "presence_update" || type == "read_update") continue;
    seen.push_back(type);
    const Value* d = member(*e, "d");
    if (type == "message_create") {
      EXPECT_EQ(text(*d, "content"), "이벤트 확인");
    }
    if (type == "message_update") {
      // The create event carried the text without the exclamation mark. Each event therefore shows
      // the message as it stood at that change, even though all the changes were made before the
      // events are read.
      EXPECT_EQ(text(*d, "content"), "이벤트 확인!");
    }
    if (type == "reaction_update") {
      EXPECT_EQ(text(member(*d, "reactions")->as<Value::Array>()[0], "emoji"), "🎉");
    }
    if (type == "message_delete") {
      EXPECT_EQ(text(*d, "message_id"), text(m, "id"));
    }
  }
  // Comparing the whole sequence catches a missing, doubled or reordered event up to the deletion.
  // Anything sent after it is not looked at.
  EXPECT_EQ(seen, (std::vector<std::string>{"message_create", "message_update", "reaction_update", "message_delete"}));
}

// The sizes are taken before the first bad request and compared after the last, so a request that
// is refused but still leaves a message or channel behind is caught.
TEST_F(DemoConversation, MalformedRequestsAreRefusedAndNothingIsKept) {
  std::size_t before = list(kGeneral).as<Value::Array>().size(), channels = demo->store->list("channels").size();
  struct Case {
    std::string_view method;
    std::string path, body;
  };
  // The bodies are valid JSON with wrong contents: a wrong type or shape, blank or overlong text,
  // malformed ids, ids that name nothing, and an edit of a message that belongs to someone else.
  // The channel id in the eighth case is well formed but unknown.
  const Case cases[] = {
      {"POST", messages_of(kGeneral), "[1,2]"},
      {"POST", messages_of(kGeneral), R"({"content":5})"},
      {"POST", messages_of(kGeneral), R"({"content":"   "})"},
      {"POST", messages_of(kGeneral), R"({"content":")" + std::string(4001, 'a') + R"("})"},
      {"POST", messages_of(kGeneral), R"({"content":"x","thread_id":"not-an-id"})"},
      {"POST", messages_of(kGeneral), R"({"content":"x","attachment_ids":["0190a1b2-0000-4000-8000-0000000000ff"]})"},
      {"POST", messages_of(kGeneral), R"({"content":"x","reply_to":"0190a1b2-0000-4000-8000-0000000000ff"})"},
      {"POST", messages_of("0190a1b2-1000-4000-8000-0000000000ff"), R"({"content":"x"})"},
      {"POST", "/channels", R"({"name":""})"},
      {"POST", "/channels", R"({"name":"새 채널","kind":"hologram"})"},
      {"PATCH", messages_of(kGeneral) + "/" + std::string(workspace::kSecondMessage), R"({"content":"남의 글"})"},
      {"PUT",
       messages_of(kGeneral) + "/" + std::string(workspace::kFirstMessage) + "/reactions/" + std::string(65, 'x'), ""},
      {"POST", "/users/@me/saved", R"({"message_id":"0190a1b2-0000-4000-8000-0000000000ff"})"},
      {"POST", "/channels/" + kGeneral + "/scheduled", R"({"content":"나중에","send_at":"내일"})"},
      {"GET", messages_of(kGeneral) + "?before=nope", ""},
  };
  for (const auto& c : cases) {
    // An empty string in the table means that no body is sent. Any other goes through parse_json
    // here, so broken JSON syntax cannot be tested with this table.
    auto r = call(c.method, c.path, c.body.empty() ? std::nullopt : std::optional<Value>(parse_json(c.body)));
    const auto* e = api_error(r);
    ASSERT_TRUE(e) << c.method << " " << c.path << " " << c.body;
    // Any 4xx will do. A 5xx would mean that the handler failed on the input instead of refusing
    // it.
    EXPECT_GE(e->status, 400) << c.path;
    EXPECT_LT(e->status, 500) << c.path;
    // 0xEC is the first UTF-8 byte of the syllables U+C000 to U+CFFF and cannot occur as a
    // continuation byte. For example "요" is EC 9A 94. A message whose syllables all begin with EA,
    // EB or ED would fail this check even though it is Korean.
    EXPECT_NE(e->message.find("\xEC"), std::string::npos) << e->message;  // Hangul, never English
  }
  EXPECT_EQ(list(kGeneral).as<Value::Array>().size(), before);
  EXPECT_EQ(demo->store->list("channels").size(), channels);
  // An upper bound is enough here: one seeded entry passes, and a wrongly kept one beside it would
  // make two.
  EXPECT_TRUE(demo->store->list("saved", Demo::me()).size() <= 1u);  // the seeded one alone
  EXPECT_TRUE(demo->store->list("scheduled", Demo::me()).size() <= 1u);
}

TEST_F(DemoConversation, TheListPagesBeforeAfterAndAroundAMessage) {
  // A channel of its own holds nothing but the six messages, so the expected pages do not depend
  // on the seeded conversation.
  std::string room = made_channel("페이지");
  std::vector<std::string> ids(6);
  for (std::size_t i = 0; i < ids.size(); ++i) ids[i] = text(post(room, "m" + std::to_string(i)), "id");
  struct Case {
    std::string query;
    std::vector<std::string> shown;
  };
  // Pages read oldest first, and `before` and `after` leave out the message they name. Before m3
  // with limit 2 gives m1 and m2, the two nearest to it, not m0 and m1. After m3 with limit 5
  // gives just m4 and m5, because the list ends there. Around m2 with limit 3 includes m2 itself
  // with one neighbour on either side. Without a message to start from, the limit keeps the
  // newest.
  const Case cases[] = {
      {"?limit=2", {"m4", "m5"}},
      {"?before=" + ids[3] + "&limit=2", {"m1", "m2"}},
      {"?after=" + ids[3] + "&limit=5", {"m4", "m5"}},
      {"?around=" + ids[2] + "&limit=3", {"m1", "m2", "m3"}},
      {"", {"m0", "m1", "m2", "m3", "m4", "m5"}},
  };
  for (const auto& c : cases) EXPECT_EQ(contents(list(room, c.query)), c.shown) << c.query;
}

TEST_F(DemoConversation, MessagesAndTheSessionOutliveARestart) {
  Value m = post(kGeneral, "재시작 뒤에도 남아요");
  // Taken before the restart, so the calls below show that the old token is still accepted and not
  // merely that a new one works.
  std::string session = token();
  // The server has to come up again on the data of the run before it. Starting with a fresh store
  // would lose both the message and the session.
  start(false);
  auto after = call_as(session, "GET", messages_of(kGeneral));
  ASSERT_TRUE(after) << after.error().debug();
  EXPECT_EQ(contents(*after).back(), "재시작 뒤에도 남아요");
  // A channel made before the restart is in the new connection's snapshot.
  auto made = call_as(session, "POST", "/channels", parse_json(R"({"name":"릴리스"})"));
  ASSERT_TRUE(made);
  start(false);
  auto events = listen(session);
  auto ready = events->next_of("ready");
  ASSERT_TRUE(ready);
  std::vector<std::string> names;
  for (const auto& c : member(*ready, "channels")->as<Value::Array>()) names.push_back(text(c, "name"));
  // Only the channel's presence is checked, since the snapshot also lists the seeded channels.
  EXPECT_NE(std::ranges::find(names, "릴리스"), names.end());
}

TEST_F(DemoConversation, AnUploadedFileIsPostedFoundAndDownloaded) {
  std::string bytes = "첨부 파일의 내용\n";
  // The file is uploaded first, and the message then claims it by the id returned. The size is in
  // bytes, not characters: in UTF-8 this text has 10 characters but 24 bytes, seven syllables of
  // three bytes and three single-byte characters.
  auto up =
      client(token()).upload_attachment(*wire::Uuid::parse(kGeneral), "회의록.txt", "text/plain", bytes.size(), bytes);
  ASSERT_TRUE(up) << up.error().debug();
  Value with = post(kGeneral, "회의록입니다", parse_json(R"({"attachment_ids":[")" + up->id.to_string() + R"("]})"));
  ASSERT_EQ(member(with, "attachments")->as<Value::Array>().size(), 1u);
  EXPECT_EQ(text(member(with, "attachments")->as<Value::Array>()[0], "filename"), "회의록.txt");

  auto found = call("GET", "/search/files?q=%ED%9A%8C%EC%9D%98%EB%A1%9D");
  ASSERT_TRUE(found);
  ASSERT_EQ(member(*found, "files")->as<Value::Array>().size(), 1u);
  // A file hit has to lead back to the message that carries the file, not just name the file.
  EXPECT_EQ(text(member(*found, "files")->as<Value::Array>()[0], "message_id"), text(with, "id"));

  auto c = client(token());
  std::string downloaded;
  // The body may come in several pieces, so the sink joins them in order of arrival. Its header
  // callback accepts any status, which is why the status is checked separately afterwards.
  auto got = c.send_streaming(c.request("GET", "/attachments/" + up->id.to_string()),
                              api::BodySink{[](std::uint16_t, const api::Headers&) { return true; },
                                            [&](std::string_view piece) {
                                              downloaded += piece;
                                              return true;
                                            }});
  ASSERT_TRUE(got);
  EXPECT_EQ(got->status, 200);
  EXPECT_EQ(downloaded, bytes);
}

// The `extensions` number in a request is the count its sender last saw. The server extends only
// when it equals the recorded count, so a repeated or late request cannot extend twice.
TEST_F(DemoConversation, AnUploadKeepsARetentionItsUploaderExtendsThreeTimes) {
  std::string bytes = "보관할 내용";
  auto up =
      client(token()).upload_attachment(*wire::Uuid::parse(kGeneral), "보관.txt", "text/plain", bytes.size(), bytes);
  ASSERT_TRUE(up) << up.error().debug();
  std::string id = up->id.to_string(), extend = "/attachments/" + id + "/extend";
  Value posted = post(kGeneral, "보관 기간 확인", parse_json(R"({"attachment_ids":[")" + id + R"("]})"));
  const Value* first = member(member(posted, "attachments")->as<Value::Array>()[0], "retention");
  ASSERT_TRUE(first);
  EXPECT_EQ(*integer(member(*first, "extensions")), 0);
  auto expiry = [](const Value& r) { return wire::Timestamp::parse(text(r, "expires_at"))->seconds; };

  auto events = listen();
  ASSERT_TRUE(events->next_of("ready"));
  auto once = call("POST", extend, parse_json(R"({"extensions":0})"));
  ASSERT_TRUE(once) << once.error().debug();
  EXPECT_EQ(*integer(member(*once, "extensions")), 1);
  // One extension moves the expiry by exactly 30 days, 2,592,000 seconds, counted from the
  // previous expiry and not from the time of the request.
  EXPECT_EQ(expiry(*once) - expiry(*first), 30 * 24 * 3600);
  // the message carrying the file has the new record, live and in the list
  auto updated = events->next_of("message_update");
  ASSERT_TRUE(updated);
  EXPECT_EQ(*member(member(*updated, "attachments")->as<Value::Array>()[0], "retention"), *once);
  EXPECT_EQ(
      *member(member(list(kGeneral).as<Value::Array>().back(), "attachments")->as<Value::Array>()[0], "retention"),
      *once);

  // a request made from a view that saw fewer extensions answers the record unchanged
  auto stale = call("POST", extend, parse_json(R"({"extensions":0})"));
  ASSERT_TRUE(stale);
  EXPECT_EQ(*stale, *once);
  // The count goes from 1 to 2 and then from 2 to 3. The next request names 3, the current count,
  // so it is not stale: its 409 comes from the limit of three.
  ASSERT_TRUE(call("POST", extend, parse_json(R"({"extensions":1})")));
  ASSERT_TRUE(call("POST", extend, parse_json(R"({"extensions":2})")));
  auto fourth = call("POST", extend, parse_json(R"({"extensions":3})"));
  ASSERT_TRUE(api_error(fourth));
  EXPECT_EQ(api_error(fourth)->status, 409);

  // These run with the count already at 3. The malformed bodies still answer 400 and the other
  // member still gets 403, not the 409 its uploader gets for the same body, so the limit does not
  // hide the other refusals.
  struct Refused {
    std::string path, body;
    bool as_junho;
    unsigned status;
  } refused[] = {
      {extend, R"({"extensions":-1})", false, 400},
      {extend, R"({"extensions":"1"})", false, 400},
      {extend, R"({})", false, 400},
      {extend, R"({"extensions":3})", true, 403},
      {"/attachments/0190a1b2-4000-4000-8000-0000000000ff/extend", R"({"extensions":0})", false, 404},
  };
  std::string junho = server->add_user(kJunho);
  for (const auto& r : refused) {
    auto answer = call_as(r.as_junho ? junho : token(), "POST", r.path, parse_json(r.body));
    ASSERT_TRUE(api_error(answer)) << r.body;
    EXPECT_EQ(api_error(answer)->status, r.status) << r.body;
  }
  // Read from the store itself, to show that neither the fourth request nor the refused ones
  // changed the record.
  EXPECT_EQ(*integer(member(*member(*demo->store->get("attachments", id), "retention"), "extensions")), 3);
}

TEST_F(DemoConversation, AMentionOrAThreadReplyCountsInActivityAtOnce) {
  // Marking the activity as seen first sets the unseen count to zero. The seeded activity would
  // otherwise shift the numbers expected below.
  ASSERT_TRUE(call("POST", "/users/@me/activity/seen"));
  auto events = listen();
  ASSERT_TRUE(events->next_of("ready"));
  std::string junho = server->add_user(kJunho);
  auto by_junho = [&](std::string body) {
    auto r = call_as(junho, "POST", messages_of(kGeneral), parse_json(body));
    EXPECT_TRUE(r) << r.error().debug();
    return r ? text(*r, "id") : std::string();
  };
  // his plain message concerns nobody; the mention, the reply in the thread the demo account
  // follows and the edit that names her each raise its count, in order
  std::string plain = by_junho(R"({"content":"점심 뭐 먹죠"})");
  by_junho(R"({"content":"@김민지 확인 부탁드려요"})");
  by_junho(R"({"content":"스레드에 답합니다","thread_id":")" + std::string(workspace::kFirstMessage) + R"("})");
  ASSERT_TRUE(call_as(junho, "PATCH", messages_of(kGeneral) + "/" + plain,
                      parse_json(R"({"content":"@김민지 점심 뭐 먹죠"})")));
  // Each update carries the running total, not an increment, so the three events must read 1, 2
  // and 3.
  for (std::uint64_t unseen : {1u, 2u, 3u}) {
    auto update = events->next_of("activity_update");
    ASSERT_TRUE(update);
    EXPECT_EQ(*integer(member(*update, "unseen")), static_cast<std::int64_t>(unseen));
  }
  auto listed = call("GET", "/users/@me/activity");
  ASSERT_TRUE(listed);
  std::vector<std::string> kinds;
  for (const auto& e : member(*listed, "items")->as<Value::Array>()) kinds.push_back(text(e, "kind"));
  // The edit was the last change, yet the thread reply stands first, so the list does not follow
  // the order of the count updates. Entries after the second are not compared, and the list must
  // hold at least two.
  EXPECT_EQ(std::vector<std::string>(kinds.begin(), kinds.begin() + 2),
            (std::vector<std::string>{"thread", "mention"}));
}

TEST_F(DemoConversation, ADirectMessageTellsItsOtherMemberOnceUnlessMuted) {
  auto events = listen();
  ASSERT_TRUE(events->next_of("ready"));
  std::string junho = server->add_user(kJunho);
  auto dm = call_as(junho, "POST", "/dms", parse_json(R"({"user_id":")" + std::string(workspace::kMe) + R"("})"));
  ASSERT_TRUE(dm) << dm.error().debug();
  const std::string channel = text(*dm, "id");
  auto by_junho = [&](std::string content) {
    auto r = call_as(junho, "POST", messages_of(channel), Value(Value::Object{{"content", Value(std::move(content))}}));
    EXPECT_TRUE(r) << r.error().debug();
    return r ? text(*r, "id") : std::string();
  };
  // the plain message and the mention are told once each, with their reasons; nothing is told
  // to the author, and nothing while the conversation is muted
  std::string plain = by_junho("회의 자료 보냈어요");
  std::string named = by_junho("@김민지 확인 부탁드려요");
  // Muting is set on the caller's own membership, so it concerns what the demo account is told and
  // does not stop the other member from posting.
  ASSERT_TRUE(call("PATCH", "/channels/" + channel + "/members/@me", parse_json(R"({"muted":true})")));
  by_junho("조용히 보낸 메시지");
  ASSERT_TRUE(call("PATCH", "/channels/" + channel + "/members/@me", parse_json(R"({"muted":false})")));
  std::string after = by_junho("다시 알림");
  std::vector<std::pair<std::string, std::string>> told;
  // Three notices are read for four messages. If the muted message were told, or an earlier one
  // told twice, it would take the third place and the comparison with `after` would fail.
  for (int i = 0; i < 3; ++i) {
    auto notice = events->next_of("notify");
    ASSERT_TRUE(notice) << "notice " << i;
    EXPECT_EQ(text(*notice, "channel_id"), channel);
    told.emplace_back(text(*notice, "message_id"), text(*notice, "reason"));
  }
  // A mention in a direct message gives one notice with the reason "mention", not a second one
  // beside "dm".
  EXPECT_EQ(told, (std::vector<std::pair<std::string, std::string>>{{plain, "dm"}, {named, "mention"}, {after, "dm"}}));
}

TEST_F(DemoConversation, AWebhookAddressPostsToItsChannelWithoutASession) {
  auto made = call("POST", "/channels/" + kGeneral + "/webhooks", parse_json(R"({"name":"배포 알림"})"));
  ASSERT_TRUE(made) << made.error().debug();
  std::string url = text(*made, "url"), id = text(*made, "id");
  ASSERT_NE(url.find("/api/v1/webhooks/" + id + "/"), std::string::npos) << url;
  // The answer holds a full URL, while the client takes paths without the API prefix, so
  // everything before "/webhooks/" is cut off. What remains is the webhook's id followed by the
  // secret as the last segment.
  std::string address = url.substr(url.find("/webhooks/"));
  EXPECT_EQ(to_json(*demo->store->get("webhooks", id)).find(address.substr(address.rfind('/') + 1)), std::string::npos)
      << "the secret is kept only as its digest";

  auto events = listen();
  ASSERT_TRUE(events->next_of("ready"));
  // This client is made without a token: the secret in the address is all that lets the message
  // in.
  auto posted = client().post_plain(address, R"({"text":"배포가 끝났습니다"})");
  ASSERT_TRUE(posted) << posted.error().debug();
  auto created = events->next_of("message_create");
  ASSERT_TRUE(created);
  const Value& author = *member(*created, "author");
  EXPECT_EQ(text(author, "webhook_id"), id);
  EXPECT_EQ(text(author, "name"), "배포 알림");
  // A webhook's message has no user behind it. Readers of an author have to accept a null user_id
  // and use webhook_id and the name instead.
  EXPECT_TRUE(member(author, "user_id")->is_null());
  EXPECT_EQ(*member(author, "is_bot"), Value(true));
  EXPECT_EQ(contents(list(kGeneral)).back(), "배포가 끝났습니다");

  std::string wrong = address;
  // Swapping the last character this way always changes it, whatever it was, and keeps the length,
  // so the secret is well formed but wrong.
  wrong.back() = wrong.back() == 'a' ? 'b' : 'a';
  // A wrong secret, a short one and the right one under another webhook's id all answer 404, so
  // the reply does not tell which part was wrong. With a valid address, a bad body answers 400.
  struct Refused {
    std::string address, body;
    unsigned status;
  } refused[] = {
      {wrong, R"({"text":"몰래"})", 404},
      {address.substr(0, address.rfind('/') + 1) + "abc", R"({"text":"몰래"})", 404},
      {"/webhooks/0190a1b2-3000-4000-8000-000000000001/" + address.substr(address.rfind('/') + 1), R"({"text":"몰래"})",
       404},
      {address, R"({"text":"   "})", 400},
      {address, R"({"text":7})", 400},
      {address, "not json", 400},
  };
  for (const auto& r : refused) {
    auto answer = client().post_plain(r.address, r.body);
    ASSERT_FALSE(answer) << r.address << " " << r.body;
    // post_plain returns the client's own error, which has several kinds. get_if gives null for a
    // failure without an API reply, so the check below also tells a refusal from a broken
    // connection.
    const auto* e = std::get_if<api::ClientError::Api>(&answer.error().kind);
    ASSERT_TRUE(e) << answer.error().debug();
    EXPECT_EQ(e->status, r.status) << r.address << " " << r.body;
  }
  // a deleted webhook's address no longer posts
  ASSERT_TRUE(call("DELETE", "/webhooks/" + id));
  EXPECT_FALSE(client().post_plain(address, R"({"text":"지운 뒤"})"));
  // The last message is still the first one posted, so neither the refused requests nor the one
  // after the deletion left anything in the channel.
  EXPECT_EQ(contents(list(kGeneral)).back(), "배포가 끝났습니다");
}

// A time in the past is accepted and is due at once, so the test needs no waiting: one tick()
// posts the 2020 message and leaves the 2999 one alone.
TEST_F(DemoConversation, AScheduledMessageIsPostedWhenDue) {
  std::string room = made_channel("예약");
  auto made = call("POST", "/channels/" + room + "/scheduled",
                   parse_json(R"({"content":"예약한 메시지","send_at":"2020-01-01T00:00:00Z"})"));
  ASSERT_TRUE(made) << made.error().debug();
  auto later = call("POST", "/channels/" + room + "/scheduled",
                    parse_json(R"({"content":"먼 훗날","send_at":"2999-01-01T00:00:00Z"})"));
  ASSERT_TRUE(later);
  demo->demo->tick();
  EXPECT_EQ(contents(list(room)), std::vector<std::string>{"예약한 메시지"});
  // A posted message leaves the schedule, so a later tick finds nothing to post again.
  EXPECT_FALSE(demo->store->get("scheduled", text(*made, "id")));
  EXPECT_TRUE(demo->store->get("scheduled", text(*later, "id")));
  EXPECT_TRUE(call("DELETE", "/scheduled/" + text(*later, "id")));
  EXPECT_FALSE(demo->store->get("scheduled", text(*later, "id")));
}

TEST_F(DemoConversation, TheSecondMemberAnswersAMentionLive) {
  auto events = listen();
  ASSERT_TRUE(events->next_of("ready"));
  Value asked = post(kGeneral, "@박준호 리뷰 부탁드려요");
  // The name written after "@" is resolved to the member's id when the message is posted.
  EXPECT_EQ(member(asked, "mentions")->as<Value::Array>(), Value::Array{Value(kJunho)});
  colleague_act(*demo->demo, Move::Answer);
  for (;;) {
    auto created = events->next_of("message_create");
    ASSERT_TRUE(created);
    // The demo account's own question also arrives as a message_create, so events by other authors
    // are passed over until the second member's answer comes.
    if (text(*member(*created, "author"), "user_id") != kJunho) continue;
    EXPECT_EQ(text(*created, "reply_to"), text(asked, "id"));
    EXPECT_EQ(text(*created, "channel_id"), kGeneral);
    break;
  }
  // He reacts and steps away too, each sent to everyone.
  colleague_act(*demo->demo, Move::React);
  auto reacted = events->next_of("reaction_update");
  ASSERT_TRUE(reacted);
  // The same moves can be asked for over HTTP by name. An unknown name is refused.
  ASSERT_TRUE(call("POST", "/demo/colleague/presence"));
  EXPECT_TRUE(api_error(call("POST", "/demo/colleague/dance")));
  auto away = events->next_of("presence_update");
  ASSERT_TRUE(away);
  EXPECT_EQ(text(*away, "user_id"), kJunho);
}

TEST_F(DemoConversation, ChannelsAreMadeJoinedAndLeft) {
  auto made = call("POST", "/channels", parse_json(R"({"name":"기획","topic":"다음 분기"})"));
  ASSERT_TRUE(made) << made.error().debug();
  std::string id = text(*made, "id"), members = "/channels/" + id + "/members";
  EXPECT_FALSE(member(*made, "membership")->is_null());
  ASSERT_TRUE(call("POST", members, parse_json(R"({"user_ids":[")" + kJunho + R"("]})")));
  auto listed = call("GET", members);
  ASSERT_TRUE(listed);
  // Two members: whoever makes a channel joins it at once, and the other was added above.
  EXPECT_EQ(listed->as<Value::Array>().size(), 2u);
  ASSERT_TRUE(call("PATCH", members + "/@me", parse_json(R"({"starred":true})")));
  // Joining again while already a member must keep the membership as it is, star included, and not
  // start a new one.
  auto starred = call("PUT", members + "/@me");
  ASSERT_TRUE(starred);
  EXPECT_EQ(*member(*member(*starred, "membership"), "starred"), Value(true));
  ASSERT_TRUE(call("DELETE", members + "/@me"));
  // Having made the channel gives no lasting right to post: after leaving it the account is
  // refused like any non-member.
  EXPECT_TRUE(api_error(call("POST", messages_of(id), parse_json(R"({"content":"나간 뒤"})"))));
  auto dm = call("POST", "/dms", parse_json(R"({"user_id":")" + kJunho + R"("})"));
  ASSERT_TRUE(dm);
  // A conversation with this member is already in the seeded data, so the request answers that one
  // and does not open a second.
  EXPECT_EQ(text(*dm, "id"), std::string(workspace::kDm));
}

}  // namespace
}  // namespace qm::testserver::demo
