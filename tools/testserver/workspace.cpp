/*
 * Answers a chat API with JSON built by pasting strings into fixed templates. A handler usually
 * looks up the path's ids in the seed, parses the body, then overlays the body's members on seed
 * values or defaults. Values travel between the helpers as finished JSON text, so a string must
 * already carry its quotes when it reaches a template, whether from quoted(), json_or() or a raw
 * literal. The handlers capture nothing and share only constants, so ids returned by the create
 * routes are not recognised by later requests.
 */
#include "testserver/workspace.hpp"

#include <optional>
#include <string>
#include <vector>

#include "wire/value.hpp"
#include "wire/writer.hpp"

namespace qm::testserver::workspace {

namespace {

using wire::Value;

// The result includes the surrounding quotes, so templates paste it straight after a colon and add
// none of their own.
std::string quoted(std::string_view text) {
  std::string out;
  wire::write_string(out, text);
  return out;
}

// Accepts only a JSON object at the top level. A body such as [] gives nullopt just as malformed
// text does, and callers turn both into bad_body().
std::optional<Value> parse(const std::string& body) {
  auto v = wire::parse_value(body);
  if (!v || !v->is<Value::Object>()) return std::nullopt;
  return std::move(*v);
}

// Runs through the whole object without stopping at a match, so the last duplicate wins:
// {"name":"a","name":"b"} yields "b". A member holding JSON null still gives a non-null pointer.
// The pointer refers into `object` and is valid only while that object lives.
const Value* member(const Value& object, std::string_view key) {
  const Value* found = nullptr;
  for (const auto& [k, v] : object.as<Value::Object>())
    if (k == key) found = &v;
  return found;
}

// The member as JSON when present (and not null), else `fallback`.
std::string json_or(const Value& object, std::string_view key, std::string fallback) {
  // The fallback is returned verbatim and must itself be JSON text: R"("")" stands for an empty
  // string, "null" for null. A present member keeps its JSON type, so 5 comes back as 5 and "5" as
  // "5" with its quotes.
  const Value* v = member(object, key);
  if (!v || v->is_null()) return fallback;
  std::string out;
  wire::write_value(out, *v);
  return out;
}

// Gives the user as a JSON object, or an empty string for an id outside the two seeded ones.
// Callers must test for empty before pasting, since an empty string after a colon would break the
// reply's JSON.
std::string user(std::string_view id) {
  struct Known {
    std::string_view id, username, name;
  };
  static constexpr Known kKnown[] = {{kMe, "minji.kim", "김민지"}, {kJunho, "junho.park", "박준호"}};
  for (const auto& k : kKnown)
    if (k.id == id)
      return R"({"id":")" + std::string(id) + R"(","username":)" + quoted(k.username) + R"(,"display_name":)" +
             quoted(k.name) + R"(,"avatar_url":null,"is_bot":false})";
  return {};
}

// Plain text rather than JSON: name and topic go through quoted() before use, while id and kind
// are pasted between a template's own quotes and so must need no escaping.
struct ChannelSeed {
  std::string_view id, kind, name, topic;
  int position;
};
constexpr ChannelSeed kChannels[] = {
    {kGeneral, "text", "일반", "공지와 잡담", 0},
    {kDev, "text", "개발", "", 1},
    {kVoice, "voice", "회의실", "", 2},
};

// Searches only the seeded table, so kDm and kNewChannel return null and their routes answer 404.
// The pointer refers to a static array and never dangles.
const ChannelSeed* find_channel(std::string_view id) {
  for (const auto& c : kChannels)
    if (c.id == id) return &c;
  return nullptr;
}

// Here `id` and `kind` are bare text that the template quotes, while the name, topic, is_private
// and recipients arguments are pasted as JSON. Passing a bare name would give invalid JSON.
std::string channel(std::string_view id, std::string_view kind, std::string name_json, std::string topic_json,
                    int position, std::string is_private = "false", std::string recipients = "[]") {
  return R"({"id":")" + std::string(id) + R"(","kind":")" + std::string(kind) + R"(","name":)" + name_json +
         R"(,"topic":)" + topic_json + R"(,"position":)" + std::to_string(position) + R"(,"is_private":)" + is_private +
         R"(,"org_unit_id":null,"recipients":)" + recipients +
         R"(,"my_permissions":261120,"category_id":null,"membership":{"starred":false,"muted":false,"notify_all":false,"section_id":null}})";
}

// The channel is fixed to kGeneral, the one channel with messages. `edited_at` is JSON, so a time
// must come with its quotes; the default is a bare null.
std::string message(std::string_view id, std::string_view author, std::string_view author_name,
                    std::string content_json, std::string edited_at = "null") {
  return R"({"id":")" + std::string(id) + R"(","channel_id":")" + std::string(kGeneral) + R"(","author":{"user_id":")" +
         std::string(author) + R"(","webhook_id":null,"name":)" + quoted(author_name) +
         R"(,"avatar_url":null,"is_bot":false},"content":)" + content_json +
         R"(,"embeds":[],"mentions":[],"mention_everyone":false,"reply_to":null,"attachments":[],"p2p_files":[],)"
         R"("created_at":"2026-06-02T01:23:45Z","edited_at":)" +
         edited_at +
         R"(,"thread_id":null,"also_in_channel":false,"thread":null,"reactions":[],"mention_here":false,"buttons":[],)"
         R"("command":null,"deleted":null,"reply_preview":null,"forwarded_from":null,"chat_tool":null})";
}

// `permissions` is JSON text and is never converted to an integer here, so a value from the body
// is echoed as wire::write_value wrote it.
std::string role(std::string_view id, std::string name_json, std::string color_json, int position,
                 std::string permissions, bool is_default) {
  return R"({"id":")" + std::string(id) + R"(","name":)" + name_json + R"(,"color":)" + color_json + R"(,"position":)" +
         std::to_string(position) + R"(,"permissions":)" + permissions + R"(,"is_default":)" +
         (is_default ? "true" : "false") + R"(,"managed_by":null})";
}

// `user_json` must be a complete object, either from a non-empty user() result or built by the
// caller. Apart from the title, the profile is the same for everyone.
std::string member_of(std::string user_json, std::string role_ids_json, std::string title_json = "null") {
  return R"({"user":)" + user_json + R"(,"role_ids":)" + role_ids_json +
         R"(,"online":false,"auto_away":false,"is_disabled":false,"profile":{"job_grade":"선임","title":)" +
         title_json +
         R"(,"department":"플랫폼팀","responsibilities":null,"work_location":null,"work_hours":null,"bio":null,)"
         R"("org_unit_id":"0190a1b2-7000-4000-8000-000000000001","phone":null,"mobile":null,"email":null,)"
         R"("timezone":"Asia/Seoul","status":null,"away":false,"dnd_until":null,"dnd_schedule":null}})";
}

std::string webhook(std::string_view id, std::string_view channel_id, std::string name_json) {
  return R"({"id":")" + std::string(id) + R"(","channel_id":")" + std::string(channel_id) + R"(","name":)" + name_json +
         R"(,"avatar_url":null,"created_by":")" + std::string(kMe) +
         R"(","created_at":"2026-06-01T00:00:00Z","url":"https://chat.quillmere.test/api/v1/webhooks/)" +
         std::string(id) + R"(/secret","pending_url":false})";
}

// `allow` and `deny` stay decimal text from end to end, so a value as large as
// 18446744073709551615, which exceeds a signed 64-bit integer, passes through unchanged.
std::string overwrite(std::string_view kind, std::string_view target, std::string allow, std::string deny) {
  return R"({"kind":")" + std::string(kind) + R"(","target_id":")" + std::string(target) + R"(","allow":)" + allow +
         R"(,"deny":)" + deny + "}";
}

Reply no_channel() { return Reply::error(404, "not_found", "채널을 찾을 수 없습니다"); }
Reply no_role() { return Reply::error(404, "not_found", "역할을 찾을 수 없습니다"); }
Reply no_user() { return Reply::error(404, "not_found", "사용자를 찾을 수 없습니다"); }
Reply bad_body() { return Reply::error(400, "bad_request", "요청 본문을 읽을 수 없습니다"); }
Reply no_content() { return Reply{204, "", ""}; }

// Covers the two seeded roles only; kNewRole is unknown here.
bool known_role(std::string_view id) { return id == kMemberRole || id == kLeadRole; }

}  // namespace

void add_routes(TestServer& s) {
  s.route("POST", "/api/v1/dms", [](const Request& r) {
    auto body = parse(r.body);
    // `id` points into `body`, so `body` has to stay in scope until the last use of `id`.
    const Value* id = body ? member(*body, "user_id") : nullptr;
    // A missing, null or non-string user_id is a bad request; a string that names no seeded user
    // gets 404 further down.
    if (!id || !id->is<std::string>()) return bad_body();
    std::string recipient = user(id->as<std::string>());
    if (recipient.empty()) return no_user();
    return Reply::json(200, channel(kDm, "dm", R"("")", "null", 0, "false", "[" + recipient + "]"));
  });
  s.route("PATCH", "/api/v1/channels/*", [](const Request& r) {
    const ChannelSeed* c = find_channel(r.params[0]);
    if (!c) return no_channel();
    auto body = parse(r.body);
    if (!body) return bad_body();
    // Members left out of the body fall back to the seed: {"name":"x"} sent to kGeneral changes
    // the name and returns the seeded topic. An empty seeded topic, as in kDev, is reported as
    // null rather than "".
    return Reply::json(200, channel(c->id, c->kind, json_or(*body, "name", quoted(c->name)),
                                    json_or(*body, "topic", c->topic.empty() ? "null" : quoted(c->topic)), c->position,
                                    json_or(*body, "is_private", "false")));
  });
  s.route("POST", "/api/v1/channels", [](const Request& r) {
    auto body = parse(r.body);
    if (!body || !member(*body, "name")) return bad_body();
    // json_or gives a string with its quotes, but channel() adds quotes around kind itself, so the
    // outer pair is cut off below: "voice" is 7 characters with quotes, and substr(1, 5) leaves
    // voice.
    std::string kind = json_or(*body, "kind", R"("text")");
    return Reply::json(201, channel(kNewChannel, kind.substr(1, kind.size() - 2), json_or(*body, "name", ""),
                                    json_or(*body, "topic", "null"), 3, json_or(*body, "is_private", "false")));
  });
  s.route("PATCH", "/api/v1/channels/*/messages/*", [](const Request& r) {
    if (r.params[0] != kGeneral) return no_channel();
    // Only kFirstMessage can be edited; kSecondMessage gets 404 here although the message list
    // includes it.
    if (r.params[1] != kFirstMessage) return Reply::error(404, "not_found", "메시지를 찾을 수 없습니다");
    auto body = parse(r.body);
    if (!body) return bad_body();
    return Reply::json(
        200, message(kFirstMessage, kMe, "김민지", json_or(*body, "content", R"("")"), R"("2026-06-02T02:00:00Z")"));
  });
  s.route("GET", "/api/v1/channels/*/messages", [](const Request& r) {
    // Two checks keep an unknown channel (404) apart from a seeded one without messages (200 with
    // an empty array).
    if (!find_channel(r.params[0])) return no_channel();
    if (r.params[0] != kGeneral) return Reply::json(200, "[]");
    return Reply::json(200, "[" + message(kFirstMessage, kMe, "김민지", R"("안녕하세요")") + "," +
                                message(kSecondMessage, kJunho, "박준호", R"("반갑습니다")") + "]");
  });
  s.route("POST", "/api/v1/channels/*/voice/join", [](const Request& r) {
    if (!find_channel(r.params[0])) return no_channel();
    // Runs after the lookup, so kGeneral gets 400 not_voice while an unknown id gets 404.
    if (r.params[0] != kVoice) return Reply::error(400, "not_voice", "음성 채널이 아닙니다");
    return Reply::json(
        200, R"({"url":)" + quoted(kMediaUrl) + R"(,"token":)" + quoted(kMediaToken) + R"(,"mute_on_join":true})");
  });
  s.route("GET", "/api/v1/channels/*/overwrites", [](const Request& r) {
    if (!find_channel(r.params[0])) return no_channel();
    if (r.params[0] != kGeneral) return Reply::json(200, "[]");
    return Reply::json(200, "[" + overwrite("role", kMemberRole, "2048", "16384") + "," +
                                overwrite("user", kJunho, "0", "18446744073709551615") + "]");
  });
  s.route("PUT", "/api/v1/channels/*/overwrites/*/*", [](const Request& r) {
    if (!find_channel(r.params[0])) return no_channel();
    auto body = parse(r.body);
    if (!body) return bad_body();
    // The path's second and third wildcards supply the kind and target, and the body only the two
    // values: {"allow":2048} is answered with allow 2048 and deny 0.
    return Reply::json(200,
                       overwrite(r.params[1], r.params[2], json_or(*body, "allow", "0"), json_or(*body, "deny", "0")));
  });
  s.route("DELETE", "/api/v1/channels/*/overwrites/*/*",
          [](const Request& r) { return find_channel(r.params[0]) ? no_content() : no_channel(); });
  s.route("POST", "/api/v1/channels/*/webhooks", [](const Request& r) {
    if (!find_channel(r.params[0])) return no_channel();
    auto body = parse(r.body);
    if (!body) return bad_body();
    return Reply::json(201, webhook(kNewWebhook, r.params[0], json_or(*body, "name", R"("")")));
  });
  s.route("GET", "/api/v1/channels/*/webhooks", [](const Request& r) {
    if (!find_channel(r.params[0])) return no_channel();
    if (r.params[0] != kGeneral) return Reply::json(200, "[]");
    return Reply::json(200, "[" + webhook(kWebhook, kGeneral, R"("관리 서버")") + "]");
  });
  s.route("DELETE", "/api/v1/channels/*",
          [](const Request& r) { return find_channel(r.params[0]) ? no_content() : no_channel(); });
  s.route("POST", "/api/v1/channels/*/read", [](const Request& r) {
    if (!find_channel(r.params[0])) return no_channel();
    auto body = parse(r.body);
    if (!body) return bad_body();
    // One value fills both the last-message and last-read fields, which agrees with the unread
    // count of 0. Without a message_id both are null.
    std::string last = json_or(*body, "message_id", "null");
    return Reply::json(200, R"({"channel_id":")" + r.params[0] + R"(","last_message_id":)" + last +
                                R"(,"last_read_id":)" + last + R"(,"mention_count":0,"unread_count":0})");
  });

  s.route("PATCH", "/api/v1/roles/*", [](const Request& r) {
    if (!known_role(r.params[0])) return no_role();
    auto body = parse(r.body);
    if (!body) return bad_body();
    // Picks the seed values to fall back on: the default role has position 0, kLeadRole position
    // 1.
    bool is_default = r.params[0] == kMemberRole;
    return Reply::json(200, role(r.params[0], json_or(*body, "name", is_default ? R"("구성원")" : R"("팀장")"),
                                 json_or(*body, "color", "null"), is_default ? 0 : 1,
                                 json_or(*body, "permissions", "261120"), is_default));
  });
  s.route("POST", "/api/v1/roles", [](const Request& r) {
    auto body = parse(r.body);
    if (!body || !member(*body, "name")) return bad_body();
    // Position 2 follows the two seeded roles. Permissions default to 0 here, unlike the 261120
    // used when a seeded role is patched.
    return Reply::json(201, role(kNewRole, json_or(*body, "name", ""), json_or(*body, "color", "null"), 2,
                                 json_or(*body, "permissions", "0"), false));
  });
  s.route("DELETE", "/api/v1/roles/*", [](const Request& r) {
    // Must come before the known_role() test, which also accepts kMemberRole and would answer 204.
    if (r.params[0] == kMemberRole) return Reply::error(403, "forbidden", "기본 역할은 삭제할 수 없습니다");
    return known_role(r.params[0]) ? no_content() : no_role();
  });
  s.route("POST", "/api/v1/bots", [](const Request& r) {
    auto body = parse(r.body);
    if (!body || !member(*body, "username")) return bad_body();
    // Builds the user object inline because user() knows only the seeded people and always writes
    // is_bot as false.
    return Reply::json(201, R"({"user":{"id":")" + std::string(kBot) + R"(","username":)" +
                                json_or(*body, "username", "") + R"(,"display_name":)" +
                                json_or(*body, "display_name", R"("")") +
                                R"(,"avatar_url":null,"is_bot":true},"token":"qm-bot.0190a1b2.secret"})");
  });
  s.route("PUT", "/api/v1/users/*/roles", [](const Request& r) {
    std::string u = user(r.params[0]);
    // The user is checked before the body, so an unknown id gets 404 even when the body is
    // unreadable.
    if (u.empty()) return no_user();
    auto body = parse(r.body);
    if (!body) return bad_body();
    // The ids are echoed without a known_role() check, and leaving role_ids out gives an empty
    // list.
    return Reply::json(200, member_of(u, json_or(*body, "role_ids", "[]")));
  });
  s.route("PATCH", "/api/v1/users/*", [](const Request& r) {
    std::string u = user(r.params[0]);
    if (u.empty()) return no_user();
    auto body = parse(r.body);
    if (!body) return bad_body();
    // Only the title is taken from the body; the role list is always just kMemberRole, whatever an
    // earlier PUT sent.
    return Reply::json(200, member_of(u, "[\"" + std::string(kMemberRole) + "\"]", json_or(*body, "title", "null")));
  });
  s.route("POST", "/api/v1/users", [](const Request& r) {
    auto body = parse(r.body);
    if (!body || !member(*body, "username")) return bad_body();
    std::string u = R"({"id":")" + std::string(kNewUser) + R"(","username":)" + json_or(*body, "username", "") +
                    R"(,"display_name":)" + json_or(*body, "display_name", R"("")") +
                    R"(,"avatar_url":null,"is_bot":false})";
    // Without role_ids a new user gets the default role, whereas the PUT route above falls back to
    // an empty list.
    return Reply::json(201, member_of(u, json_or(*body, "role_ids", "[\"" + std::string(kMemberRole) + "\"]")));
  });

  s.route("DELETE", "/api/v1/webhooks/*", [](const Request& r) {
    return r.params[0] == kWebhook ? no_content() : Reply::error(404, "not_found", "웹훅을 찾을 수 없습니다");
  });
  s.route("GET", "/api/v1/version", [](const Request&) {
    return Reply::json(200, R"({"min_app_version":"1.4.0","latest_app_version":"1.7.0"})");
  });
  // The query is ignored, so a search never finds even the seeded messages.
  s.route("GET", "/api/v1/search", [](const Request&) { return Reply::json(200, R"({"messages":[]})"); });
}

}  // namespace qm::testserver::workspace
