// Every REST command against the seeded test server: the request it sent (method, target,
// opened body, headers) and the answer the interface got.

#include <gtest/gtest.h>

#include "commands/tests/harness.hpp"

namespace qm::desktop::commands {
namespace {

using namespace testserver::workspace;
using testing::Harness;

// Copies the view into a std::string, because operator+ does not join a string_view to the raw
// literals the expected JSON is built from.
std::string s(std::string_view v) { return std::string(v); }

// One row of a table: what the interface calls, the single request this must cause, and the answer
// it must get. Rows are filled by position and all members but the label are strings, so two
// swapped values still compile and show up only as a failed comparison.
struct Call {
  // Added to the failure messages, since all rows of a table share the same check lines.
  const char* what;
  std::string command;
  // JSON text of the arguments as the interface writes them, with camelCase keys such as channelId
  // at the top level and the server's snake_case names inside req.
  std::string args;
  std::string method;
  // Path and query string together, compared as one string, so the order of query parameters and
  // their escaping count too.
  std::string target;
  // Compared byte for byte, so key order, nulls and filled-in defaults are part of the
  // expectation. An empty string here also makes the x-vantrel-empty header compulsory.
  std::string body;  // the opened plaintext; empty for the empty record
  std::string answer;
};

// Signs in once and then runs the rows in order against the same harness, comparing the answer
// first and the recorded request after it. Rows should not count on the effects of earlier ones:
// the second update_channel row expects a null topic although the row before it has just set one.
void expect_calls(Harness& h, const std::vector<Call>& calls) {
  h.sign_in();
  for (const auto& c : calls) {
    // Counted afresh for each row, so requests of earlier rows do not matter. The check for before
    // + 1 below then fails both when a call sends nothing and when it sends twice.
    std::size_t before = h.server->seen().size();
    Outcome o = h.invoke(c.command, c.args);
    // These two checks let the row go on, so a wrong answer is reported together with any
    // difference in the request that led to it.
    EXPECT_TRUE(o.ok) << c.what << ": " << o.json;
    EXPECT_EQ(o.json, c.answer) << c.what;
    auto seen = h.server->seen();
    // Fatal, because seen.back() needs at least one entry. An ASSERT returns from this helper, so
    // the remaining rows of the table are not run after it fails.
    ASSERT_EQ(seen.size(), before + 1) << c.what;
    const auto& r = seen.back();
    EXPECT_EQ(r.method, c.method) << c.what;
    EXPECT_EQ(r.target, c.target) << c.what;
    // Fatal, because the next line dereferences opened, which holds the plaintext only when the
    // server could open the request.
    ASSERT_TRUE(r.opened) << c.what << ": the request was not sealed for the session";
    EXPECT_EQ(*r.opened, c.body) << c.what;
    EXPECT_EQ(*r.header("Authorization"), "Bearer " + h.server->token()) << c.what;
    ASSERT_TRUE(r.header("x-vantrel-seal")) << c.what;
    // Checks both directions: the header must be there when the body is empty and must be absent
    // otherwise. A GET with body "" needs it, while the generic call that sends the five
    // characters false must not carry it.
    EXPECT_EQ(r.header("x-vantrel-empty") != nullptr, c.body.empty()) << c.what;
  }
}

// The records as the interface receives them: the client's writer, keys in declared order.
std::string channel(std::string_view id, std::string_view kind, std::string_view name, std::string topic, int position,
                    bool is_private = false, std::string recipients = "[]") {
  // topic and recipients are pasted in as raw JSON, so a caller passes null without quotes or a
  // text with its own quotes, as in R"("새 주제")". id, kind and name get their quotes here but no
  // escaping, so they must not contain a quote or a backslash. The permissions and the membership
  // are the same for every channel built here.
  return R"({"id":")" + s(id) + R"(","kind":")" + s(kind) + R"(","name":")" + s(name) + R"(","topic":)" + topic +
         R"(,"position":)" + std::to_string(position) + R"(,"is_private":)" + (is_private ? "true" : "false") +
         R"(,"org_unit_id":null,"recipients":)" + recipients +
         R"(,"my_permissions":261120,"membership":{"starred":false,"muted":false,"notify_all":false,"section_id":null}})";
}

std::string message(std::string_view id, std::string_view author, std::string_view name, std::string_view content,
                    std::string edited_at = "null") {
  // The channel is fixed to kGeneral and the creation time is the same for every message, so this
  // helper fits only messages of that channel. edited_at is raw JSON: the default null means never
  // edited, and a time must bring its own quotes. content is quoted but not escaped.
  return R"({"id":")" + s(id) + R"(","channel_id":")" + s(kGeneral) + R"(","author":{"user_id":")" + s(author) +
         R"(","webhook_id":null,"name":")" + s(name) + R"(","avatar_url":null,"is_bot":false},"content":")" +
         s(content) +
         R"(","embeds":[],"mentions":[],"mention_everyone":false,"reply_to":null,"attachments":[],"p2p_files":[],)"
         R"("created_at":"2026-06-02T01:23:45Z","edited_at":)" +
         edited_at +
         R"(,"thread_id":null,"also_in_channel":false,"thread":null,"reactions":[],"mention_here":false,"buttons":[],)"
         R"("command":null,"deleted":null,"reply_preview":null})";
}

// A complete JSON object, used both as an element of a channel's recipients and as the user part
// of a member.
const std::string kJunhoUser =
    R"({"id":")" + s(kJunho) + R"(","username":"junho.park","display_name":"박준호","avatar_url":null,"is_bot":false})";

// The order matters because the answer is compared as text: the first message must come before the
// second.
const std::string kGeneralMessages = "[" + message(kFirstMessage, kMe, "김민지", "안녕하세요") + "," +
                                     message(kSecondMessage, kJunho, "박준호", "반갑습니다") + "]";

// Several rows spell an id in another accepted form and expect it to leave in the plain
// lower-case, hyphenated one. The braced upper-case user id becomes kJunho in the body, the URN
// ending in C2 becomes kDev in the path, and the 32 bare digits given as before become
// kFirstMessage in the query.
TEST(RestCommands, ChannelsMessagesAndVoice) {
  Harness h;
  // Absent fields are not all treated alike. For update_channel an absent name, topic or position
  // is sent as null, whereas an absent category_id or is_private is left out, and an explicit
  // category_id of null is sent, which is how a channel leaves its category. create_channel fills
  // in its defaults instead. For list_messages a null anchor and an absent one both add nothing,
  // and limit=50 is sent in each case. The deny value 18446744073709551615 is 2^64 - 1, which a
  // double would round up to 2^64.
  expect_calls(
      h,
      {
          {"open_dm with a braced upper-case id", "open_dm", R"({"userId":"{0190A1B2-0000-4000-8000-000000000002}"})",
           "POST", "/api/v1/dms", R"({"user_id":")" + s(kJunho) + R"("})",
           channel(kDm, "dm", "", "null", 0, false, "[" + kJunhoUser + "]")},
          {"update_channel with a URN id", "update_channel",
           R"({"channelId":"urn:uuid:0190a1b2-1000-4000-8000-0000000000C2","req":{"topic":"새 주제"}})", "PATCH",
           "/api/v1/channels/" + s(kDev), R"({"name":null,"topic":"새 주제","position":null,"sync_permissions":false})",
           channel(kDev, "text", "개발", R"("새 주제")", 1)},
          {"update_channel leaving its category", "update_channel",
           R"({"channelId":")" + s(kDev) + R"(","req":{"category_id":null,"is_private":true}})", "PATCH",
           "/api/v1/channels/" + s(kDev),
           R"({"name":null,"topic":null,"position":null,"category_id":null,"sync_permissions":false,"is_private":true})",
           channel(kDev, "text", "개발", "null", 1, true)},
          {"create_channel", "create_channel",
           R"({"req":{"name":"디자인","kind":"text","topic":"시안 공유","is_private":true,"member_ids":[")" +
               s(kJunho) + R"("]}})",
           "POST", "/api/v1/channels",
           R"({"name":"디자인","kind":"text","topic":"시안 공유","is_private":true,"member_ids":[")" + s(kJunho) +
               R"("],"org_unit_id":null,"auto_join":false,"voice_approval":false,"voice_mute_on_join":false,)"
               R"("voice_mic_approval":false,"voice_exempt":[],"category_id":null})",
           channel(kNewChannel, "text", "디자인", R"("시안 공유")", 3, true)},
          {"edit_message with empty content", "edit_message",
           R"({"channelId":")" + s(kGeneral) + R"(","messageId":")" + s(kFirstMessage) + R"(","content":""})", "PATCH",
           "/api/v1/channels/" + s(kGeneral) + "/messages/" + s(kFirstMessage),
           R"({"content":"","embeds":null,"buttons":null})",
           message(kFirstMessage, kMe, "김민지", "", R"("2026-06-02T02:00:00Z")")},
          {"list_messages without anchors", "list_messages",
           R"({"channelId":")" + s(kGeneral) + R"(","before":null,"after":null,"around":null})", "GET",
           "/api/v1/channels/" + s(kGeneral) + "/messages?limit=50", "", kGeneralMessages},
          {"list_messages before only, around null", "list_messages",
           R"({"channelId":")" + s(kDev) + R"(","before":"01973C5E8A0070008000000000000001","around":null})", "GET",
           "/api/v1/channels/" + s(kDev) + "/messages?before=" + s(kFirstMessage) + "&limit=50", "", "[]"},
          {"list_messages with every anchor", "list_messages",
           R"({"channelId":")" + s(kDev) + R"(","before":")" + s(kFirstMessage) + R"(","after":")" + s(kSecondMessage) +
               R"(","around":"{01973c5e-8a00-7000-8000-000000000001}"})",
           "GET",
           "/api/v1/channels/" + s(kDev) + "/messages?before=" + s(kFirstMessage) + "&after=" + s(kSecondMessage) +
               "&around=" + s(kFirstMessage) + "&limit=50",
           "", "[]"},
          {"voice_join", "voice_join", R"({"channelId":")" + s(kVoice) + R"("})", "POST",
           "/api/v1/channels/" + s(kVoice) + "/voice/join", "",
           R"({"url":"wss://media.quillmere.test","token":"eyJhbGciOi.media.token","mute_on_join":true})"},
          {"list_overwrites", "list_overwrites", R"({"channelId":")" + s(kGeneral) + R"("})", "GET",
           "/api/v1/channels/" + s(kGeneral) + "/overwrites", "",
           R"([{"kind":"role","target_id":")" + s(kMemberRole) +
               R"(","allow":2048,"deny":16384},{"kind":"user","target_id":")" + s(kJunho) +
               R"(","allow":0,"deny":18446744073709551615}])"},
          {"list_overwrites of a channel without any", "list_overwrites", R"({"channelId":")" + s(kDev) + R"("})",
           "GET", "/api/v1/channels/" + s(kDev) + "/overwrites", "", "[]"},
      });
}

// user, role_ids and title are raw JSON, so a title needs its own quotes. The rest of the profile
// is fixed and does not follow the request: the create_user row sends a null job_grade and still
// expects "선임" in the answer.
std::string member(std::string user, std::string role_ids, std::string title = "null") {
  return R"({"user":)" + user + R"(,"role_ids":)" + role_ids +
         R"(,"online":false,"auto_away":false,"is_disabled":false,"profile":{"job_grade":"선임","title":)" + title +
         R"(,"department":"플랫폼팀","responsibilities":null,"work_location":null,"work_hours":null,"bio":null,)"
         R"("org_unit_id":"0190a1b2-7000-4000-8000-000000000001","phone":null,"mobile":null,"email":null,)"
         R"("timezone":"Asia/Seoul","status":null,"away":false,"dnd_until":null,"dnd_schedule":null}})";
}

// id goes in twice, as the record's id and inside its url, so both change together. The name is
// not escaped, and the creator is kMe for each webhook.
std::string webhook(std::string_view id, std::string_view channel_id, std::string_view name) {
  return R"({"id":")" + s(id) + R"(","channel_id":")" + s(channel_id) + R"(","name":")" + s(name) +
         R"(","avatar_url":null,"created_by":")" + s(kMe) +
         R"(","created_at":"2026-06-01T00:00:00Z","url":"https://chat.quillmere.test/api/v1/webhooks/)" + s(id) +
         R"(/secret","pending_url":false})";
}

TEST(RestCommands, RolesUsersBotsAndWebhooks) {
  Harness h;
  // The lead role stands at both ends on purpose. Collecting the ids in a set, sorting them or
  // dropping the repetition would change this text, which is expected unchanged in both the
  // request and the answer.
  const std::string repeated = "[\"" + s(kLeadRole) + "\",\"" + s(kMemberRole) + "\",\"" + s(kLeadRole) + "\"]";
  // The permissions value 4295228416 is 2^32 + 261120, so cutting it to 32 bits would leave 261120
  // and fail the update_role row. update_user writes each field the caller left out as null,
  // unlike update_channel, which omits some. An empty role list and an empty webhook name are real
  // values: they are sent as [] and "", not as null and not refused.
  expect_calls(
      h,
      {
          {"update_role with 32 bare digits", "update_role",
           R"({"roleId":"0190A1B2200040008000000000000002","req":{"color":2271829,"permissions":4295228416}})", "PATCH",
           "/api/v1/roles/" + s(kLeadRole), R"({"name":null,"color":2271829,"position":null,"permissions":4295228416})",
           R"({"id":")" + s(kLeadRole) +
               R"(","name":"팀장","color":2271829,"position":1,"permissions":4295228416,"is_default":false,"managed_by":null})"},
          {"create_role", "create_role", R"({"req":{"name":"개발자","color":5204991,"permissions":261120}})", "POST",
           "/api/v1/roles", R"({"name":"개발자","color":5204991,"permissions":261120})",
           R"({"id":")" + s(kNewRole) +
               R"(","name":"개발자","color":5204991,"position":2,"permissions":261120,"is_default":false,"managed_by":null})"},
          {"create_bot", "create_bot", R"({"req":{"username":"deploy-bot","display_name":"배포 봇"}})", "POST",
           "/api/v1/bots", R"({"username":"deploy-bot","display_name":"배포 봇"})",
           R"({"user":{"id":")" + s(kBot) +
               R"(","username":"deploy-bot","display_name":"배포 봇","avatar_url":null,"is_bot":true},"token":"qm-bot.0190a1b2.secret"})"},
          {"set_user_roles with a repetition, in order", "set_user_roles",
           R"({"userId":")" + s(kJunho) + R"(","roleIds":)" + repeated + "}", "PUT",
           "/api/v1/users/" + s(kJunho) + "/roles", R"({"role_ids":)" + repeated + "}", member(kJunhoUser, repeated)},
          {"set_user_roles with none", "set_user_roles", R"({"userId":")" + s(kJunho) + R"(","roleIds":[]})", "PUT",
           "/api/v1/users/" + s(kJunho) + "/roles", R"({"role_ids":[]})", member(kJunhoUser, "[]")},
          {"update_user", "update_user", R"({"userId":")" + s(kJunho) + R"(","req":{"title":"팀장"}})", "PATCH",
           "/api/v1/users/" + s(kJunho),
           R"({"job_grade":null,"display_name":null,"avatar_url":null,"password":null,"is_disabled":null,"title":"팀장","phone":null,"mobile":null})",
           member(kJunhoUser, "[\"" + s(kMemberRole) + "\"]", R"("팀장")")},
          {"create_user", "create_user",
           R"({"req":{"email":"seoyeon.lee@quillmere.test","username":"seoyeon.lee","display_name":"이서연","password":"Temp-5678","temporary_password":true}})",
           "POST", "/api/v1/users",
           R"({"job_grade":null,"phone":null,"mobile":null,"hire_date":null,"email":"seoyeon.lee@quillmere.test","username":"seoyeon.lee","display_name":"이서연","password":"Temp-5678","temporary_password":true,"role_ids":null})",
           member(R"({"id":")" + s(kNewUser) +
                      R"(","username":"seoyeon.lee","display_name":"이서연","avatar_url":null,"is_bot":false})",
                  "[\"" + s(kMemberRole) + "\"]")},
          {"create_webhook with an empty name", "create_webhook", R"({"channelId":")" + s(kGeneral) + R"(","name":""})",
           "POST", "/api/v1/channels/" + s(kGeneral) + "/webhooks", R"({"name":"","avatar_url":null})",
           webhook(kNewWebhook, kGeneral, "")},
          {"list_webhooks", "list_webhooks", R"({"channelId":")" + s(kGeneral) + R"("})", "GET",
           "/api/v1/channels/" + s(kGeneral) + "/webhooks", "", "[" + webhook(kWebhook, kGeneral, "관리 서버") + "]"},
          {"list_webhooks of a channel without any", "list_webhooks", R"({"channelId":")" + s(kDev) + R"("})", "GET",
           "/api/v1/channels/" + s(kDev) + "/webhooks", "", "[]"},
      });
}

TEST(RestCommands, DeletionsAndOverwrites) {
  Harness h;
  // Ends in a slash because the rows append the kind and the target id, as in user/ followed by
  // kJunho. Those two arguments travel only in the path, which leaves allow and deny for the body.
  const std::string overwrites = "/api/v1/channels/" + s(kGeneral) + "/overwrites/";
  // These commands answer null whether the server replied 204 or, as for the first set_overwrite
  // row, with a body that is then ignored. The two set_overwrite rows cover both ends of the
  // unsigned 64-bit range: 2^64 - 1 must keep all its twenty digits, and 0 must be written out and
  // not taken for a missing value.
  expect_calls(h, {
                      {"delete_channel (204)", "delete_channel", R"({"channelId":")" + s(kDev) + R"("})", "DELETE",
                       "/api/v1/channels/" + s(kDev), "", "null"},
                      {"delete_role", "delete_role", R"({"roleId":")" + s(kLeadRole) + R"("})", "DELETE",
                       "/api/v1/roles/" + s(kLeadRole), "", "null"},
                      {"delete_webhook", "delete_webhook", R"({"webhookId":")" + s(kWebhook) + R"("})", "DELETE",
                       "/api/v1/webhooks/" + s(kWebhook), "", "null"},
                      {"set_overwrite with the largest sets (a reply with a body)", "set_overwrite",
                       R"({"channelId":")" + s(kGeneral) + R"(","kind":"user","targetId":")" + s(kJunho) +
                           R"(","allow":18446744073709551615,"deny":18446744073709551615})",
                       "PUT", overwrites + "user/" + s(kJunho),
                       R"({"allow":18446744073709551615,"deny":18446744073709551615})", "null"},
                      {"set_overwrite with nothing allowed or denied", "set_overwrite",
                       R"({"channelId":")" + s(kGeneral) + R"(","kind":"role","targetId":")" + s(kMemberRole) +
                           R"(","allow":0,"deny":0})",
                       "PUT", overwrites + "role/" + s(kMemberRole), R"({"allow":0,"deny":0})", "null"},
                      {"delete_overwrite", "delete_overwrite",
                       R"({"channelId":")" + s(kGeneral) + R"(","kind":"role","targetId":")" + s(kMemberRole) + R"("})",
                       "DELETE", overwrites + "role/" + s(kMemberRole), "", "null"},
                  });
}

// The caller gives a path without the /api/v1 prefix, which the command adds. Objects pass through
// without a declared record, so their members come out sorted by name, in the request body as well
// as in the reply.
TEST(RestCommands, GenericCall) {
  Harness h;
  // The query given as q, limit, offset, exact leaves as exact, limit, offset, q, with the space
  // as a plus sign and the Korean text as percent-encoded UTF-8. A null, empty or absent query
  // adds no question mark. When a member is repeated the last one wins, so force false followed by
  // force true is sent once, as true. A null or absent body makes the empty record, but false is a
  // value and is sent.
  expect_calls(
      h,
      {
          {"a GET, its reply's members in name order", "api_call",
           R"({"method":"GET","path":"/version","query":null,"body":null})", "GET", "/api/v1/version", "",
           R"({"latest_app_version":"1.7.0","min_app_version":"1.4.0"})"},
          {"query pairs in name order, form-encoded", "api_call",
           R"({"method":"GET","path":"/search","query":{"q":"배포 계획","limit":30,"offset":0,"exact":true},"body":null})",
           "GET", "/api/v1/search?exact=true&limit=30&offset=0&q=%EB%B0%B0%ED%8F%AC+%EA%B3%84%ED%9A%8D", "",
           R"({"messages":[]})"},
          {"an empty query adds no \"?\"", "api_call", R"({"method":"GET","path":"/search","query":{}})", "GET",
           "/api/v1/search", "", R"({"messages":[]})"},
          {"a body object in name order", "api_call",
           R"({"method":"POST","path":"/channels/)" + s(kGeneral) + R"(/read","body":{"message_id":")" +
               s(kSecondMessage) + R"(","force":false,"force":true}})",
           "POST", "/api/v1/channels/" + s(kGeneral) + "/read",
           R"({"force":true,"message_id":")" + s(kSecondMessage) + R"("})",
           R"({"channel_id":")" + s(kGeneral) + R"(","last_message_id":")" + s(kSecondMessage) +
               R"(","last_read_id":")" + s(kSecondMessage) + R"(","mention_count":0,"unread_count":0})"},
          {"a body false is sent, and a 204 answers null", "api_call",
           R"({"method":"DELETE","path":"/channels/)" + s(kDev) + R"(","body":false})", "DELETE",
           "/api/v1/channels/" + s(kDev), "false", "null"},
      });
}

}  // namespace
}  // namespace qm::desktop::commands
