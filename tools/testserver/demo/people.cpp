// A person's own settings: profile and photo, status, away and do-not-disturb, visibility,
// blocked people and personal tool keys. Each
// change answers the person's member record (or nothing) and announces it as the service does.

#include <algorithm>
#include <random>

#include "testserver/demo/areas.hpp"
#include "testserver/demo/directory.hpp"

namespace qm::testserver::demo {

namespace {

constexpr std::string_view kBlocks = "blocks";     // under the blocking user, keyed by the blocked
constexpr std::string_view kMcpKeys = "mcp_keys";  // under their owner
// Caps the "avatar" text, which is the whole data address and not the decoded image. Base64 spends
// 4 characters on 3 bytes, so 2097152 characters carry roughly 1.5 MiB of picture.
constexpr std::size_t kMostPhoto = 2 * 1024 * 1024;

// Loads the caller's record, with the not-found reply as the error, so a handler can return
// m.error() unchanged. What comes back is a copy: edits to it reach the store only through
// save_member.
std::expected<Value, Reply> me(Demo& demo, const Call& call) {
  auto m = member_record(demo, call.user);
  if (!m) return std::unexpected(not_found("계정을 찾을 수 없습니다."));
  return std::move(*m);
}

// Last step of the handlers that edit the profile. They work on a copy of the profile and hand it
// over once all checks have passed, so a refused request leaves the stored record as it was. The
// reply is the whole member record, not just the part that changed.
Reply changed(Demo& demo, Value m, Value profile) {
  set(m, "profile", std::move(profile));
  save_member(demo, m);
  return json_reply(200, m);
}

// Looks at the text only and decodes nothing: one of three image prefixes, then at least one
// character, all from the base64 alphabet. "data:image/png;base64,iVBO" passes; the bare prefix
// and "data:image/gif;base64,R0lG" do not.
bool photo_ok(std::string_view url) {
  for (std::string_view type : {"data:image/png;base64,", "data:image/jpeg;base64,", "data:image/webp;base64,"})
    if (url.starts_with(type)) {
      std::string_view rest = url.substr(type.size());
      return !rest.empty() && std::all_of(rest.begin(), rest.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/' ||
               c == '=';
      });
    }
  return false;
}

// Applies a partial edit: a key missing from the body keeps its stored value. Name and picture
// live in the record's "user" part, everything else in "profile", so the two are changed as
// separate copies and put back together at the end.
Reply patch_profile(Demo& demo, const Call& call) {
  auto m = me(demo, call);
  if (!m) return m.error();
  static const Field kRules[] = {
      {.name = "display_name", .type = Type::Text, .nullable = false, .min = 1, .max = 64, .label = "이름"},
      {.name = "title", .type = Type::Text, .max = 80, .label = "직책"},
      {.name = "department", .type = Type::Text, .max = 80, .label = "부서"},
      {.name = "responsibilities", .type = Type::Text, .max = 200, .label = "담당 업무"},
      {.name = "work_location", .type = Type::Text, .max = 80, .label = "근무지"},
      {.name = "work_hours", .type = Type::Text, .max = 80, .label = "근무 시간"},
      {.name = "bio", .type = Type::Text, .max = 140, .label = "소개"},
      {.name = "phone", .type = Type::Text, .max = 40, .label = "전화번호"},
      {.name = "mobile", .type = Type::Text, .max = 40, .label = "휴대전화"},
      {.name = "timezone", .type = Type::Text, .max = 64, .label = "시간대"},
      {.name = "avatar_url", .type = Type::Text, .max = 2000, .label = "프로필 사진 URL"},
      {.name = "avatar", .type = Type::Text, .max = kMostPhoto, .label = "프로필 사진"}};
  auto body = checked_body(call, kRules, false);
  if (!body) return body.error();
  // Both are copies, so the refusals below can return at any point without undoing anything.
  Value user = *member(*m, "user"), profile = profile_of(*m);
  // For someone with an org_unit_id the department follows the org chart. Sending the current
  // department again still passes, so a form that posts all its fields is not refused; only a
  // different value is.
  if (member(*body, "department") && !text(profile, "org_unit_id").empty() &&
      text(*body, "department") != text(profile, "department"))
    return bad_request("조직도에 배치된 사람의 부서는 조직도에서 바꿉니다.");
  // An absent avatar_url reads as empty text and skips the scheme check, and so does one sent to
  // clear the picture.
  std::string url = text(*body, "avatar_url");
  if (!url.empty() && !url.starts_with("https://") && !url.starts_with("http://"))
    return bad_request("프로필 사진 URL은 http:// 또는 https:// 주소여야 합니다.");
  std::string photo = text(*body, "avatar");
  if (!photo.empty() && !photo_ok(photo)) return bad_request("프로필 사진은 PNG, JPEG, WebP 이미지여야 합니다.");
  // Must run before the photo is set: both write the user's avatar_url, and when a request carries
  // an address and a photo, the photo wins by coming second.
  for (std::string_view key : {"display_name", "avatar_url"})
    if (member(*body, key)) set(user, key, text_or_null(text(*body, key)));
  // the photo travels as a data address, which the interface shows as it is
  if (!photo.empty()) set(user, "avatar_url", Value(photo));
  for (std::string_view key :
       {"title", "department", "responsibilities", "work_location", "work_hours", "bio", "phone", "mobile", "timezone"})
    if (member(*body, key)) set(profile, key, text_or_null(text(*body, key)));
  set(*m, "user", std::move(user));
  return changed(demo, std::move(*m), std::move(profile));
}

// Replaces the whole status object, so nothing of the previous one survives, including its end
// time.
Reply put_status(Demo& demo, const Call& call) {
  auto m = me(demo, call);
  if (!m) return m.error();
  static const Field kRules[] = {
      needed_text("emoji", 1, 16, "상태 이모지"),
      {.name = "text", .type = Type::Text, .required = true, .nullable = false, .max = 100, .label = "상태 메시지"},
      {.name = "expires_at", .type = Type::Timestamp}};
  auto body = checked_body(call, kRules);
  if (!body) return body.error();
  std::string until = text(*body, "expires_at");
  // The times are compared as text, which orders them correctly as long as both are written in the
  // same timestamp layout. An end equal to the present moment is refused too; no end at all is
  // allowed.
  if (!until.empty() && until <= now()) return bad_request("이미 지난 시각에는 상태가 끝날 수 없습니다.");
  Value profile = profile_of(*m);
  set(profile, "status",
      object({{"emoji", Value(text(*body, "emoji"))},
              {"text", Value(text(*body, "text"))},
              {"expires_at", text_or_null(until)}}));
  return changed(demo, std::move(*m), std::move(profile));
}

// Stores null under "status" and keeps the key, so readers find the same shape with or without a
// status.
Reply clear_status(Demo& demo, const Call& call) {
  auto m = me(demo, call);
  if (!m) return m.error();
  Value profile = profile_of(*m);
  set(profile, "status", Value());
  return changed(demo, std::move(*m), std::move(profile));
}

// Accepts "00:00" to "23:59". The length test comes first and keeps the indexing in range. With
// digits ensured, comparing two-character text equals comparing numbers: "23" < "24" holds, while
// "24:00" and "12:60" fail. The cast is needed because isdigit is undefined for negative char
// values.
bool clock_ok(std::string_view t) {
  return t.size() == 5 && t[2] == ':' && std::isdigit(static_cast<unsigned char>(t[0])) &&
         std::isdigit(static_cast<unsigned char>(t[1])) && std::isdigit(static_cast<unsigned char>(t[3])) &&
         std::isdigit(static_cast<unsigned char>(t[4])) && t.substr(0, 2) < "24" && t.substr(3) < "60";
}

// Changes only the keys that were sent, so away, the one-off do-not-disturb and its schedule can
// be set independently of each other.
Reply patch_presence(Demo& demo, const Call& call) {
  auto m = me(demo, call);
  if (!m) return m.error();
  static const Field kRules[] = {{.name = "away", .type = Type::Bool, .nullable = false},
                                 {.name = "dnd_until", .type = Type::Timestamp},
                                 {.name = "dnd_schedule", .type = Type::Object}};
  auto body = checked_body(call, kRules, false);
  if (!body) return body.error();
  Value profile = profile_of(*m);
  if (const Value* away = member(*body, "away")) set(profile, "away", *away);
  // Copied as sent, so a null ends do-not-disturb while a missing key leaves it running.
  if (const Value* until = member(*body, "dnd_until")) set(profile, "dnd_until", *until);
  // Null removes the schedule. Otherwise the object is rebuilt from start and end alone, which
  // drops other keys the client put in. Equal times are refused, but a start after the end is
  // accepted: "22:00" to "07:00" is a valid pair.
  if (const Value* s = member(*body, "dnd_schedule")) {
    if (!s->is_null()) {
      std::string start = text(*s, "start"), end = text(*s, "end");
      if (!clock_ok(start) || !clock_ok(end) || start == end)
        return bad_request("시작과 종료 시각을 다르게 입력하세요.");
      set(profile, "dnd_schedule", object({{"start", Value(start)}, {"end", Value(end)}}));
    } else {
      set(profile, "dnd_schedule", Value());
    }
  }
  const Value* u = member(*m, "user");
  // The event reads away from the edited copy, since the record in the store still holds the old
  // value here. The online flag comes from the record, as this request does not touch it.
  demo.emit("presence_update", object({{"user_id", Value(text(*u, "id"))},
                                       {"online", Value(flag(*m, "online"))},
                                       {"auto_away", Value(flag(profile, "away"))}}));
  return changed(demo, std::move(*m), std::move(profile));
}

// Being invisible is shown to others as being offline: the stored online flag is the opposite of
// the choice. The choice itself goes to the account record, which is kept apart from the member
// record.
Reply put_visibility(Demo& demo, const Call& call) {
  auto m = me(demo, call);
  if (!m) return m.error();
  static const Field kRules[] = {{.name = "invisible", .type = Type::Bool, .required = true, .nullable = false}};
  auto body = checked_body(call, kRules);
  if (!body) return body.error();
  // Only hiding needs the permission. Becoming visible again skips the check, so someone who lost
  // the permission meanwhile is not stuck offline.
  bool invisible = flag(*body, "invisible");
  if (invisible)
    if (auto refused = require(demo, call, Permission::AppearOffline)) return *refused;
  set(*m, "online", Value(!invisible));
  save_member(demo, *m);
  demo.emit("presence_update",
            object({{"user_id", Value(call.user)}, {"online", Value(!invisible)}, {"auto_away", Value(false)}}));
  // the account record ("me") keeps the choice and counts its changes
  if (auto account = account_record(demo, call.user)) {
    set(*account, "invisible", Value(invisible));
    set(*account, "visibility_revision", number(count(*account, "visibility_revision") + 1));
    save_account(demo, call.user, *account);
  }
  return json_reply(200, *m);
}

// ---- blocks --------------------------------------------------------------------------------

Reply list_blocks(Demo& demo, const Call& call) { return json_reply(200, Value(demo.store.list(kBlocks, call.user))); }

// Names one direction of a block: "a:b" means a blocked b, and "b:a" is a separate record. block
// and unblock must build the key the same way, or a block could not be lifted.
std::string block_key(const Call& call) { return call.user + ":" + call.param(0); }

// Only an existing member other than the caller can be blocked. The record is stored with the
// caller as parent, which is what list_blocks looks up.
Reply block(Demo& demo, const Call& call) {
  if (call.param(0) == call.user) return bad_request("나 자신은 차단할 수 없습니다.");
  if (!member_record(demo, call.param(0))) return not_found("사용자를 찾을 수 없습니다.");
  demo.store.put_keyed(kBlocks, block_key(call),
                       object({{"user_id", Value(call.param(0))}, {"created_at", Value(now())}}), call.user);
  return no_content();
}

Reply unblock(Demo& demo, const Call& call) {
  // The key starts with the caller's own id, so this cannot lift a block somebody else made.
  if (!demo.store.remove(kBlocks, block_key(call))) return not_found("차단한 사람이 아닙니다.");
  return no_content();
}

// ---- personal tool keys --------------------------------------------------------------------

Reply list_mcp(Demo& demo, const Call& call) {
  // Stays null when the caller has no desktop key. A desktop key is cut down to its two flags,
  // while the other keys are returned as whole records, including the id that revoke_mcp takes.
  Value current;
  Value::Array others;
  for (auto& k : demo.store.list(kMcpKeys, call.user)) {
    if (text(k, "client") == "desktop")
      current = object({{"integrations", Value(flag(k, "integrations"))}, {"admin", Value(flag(k, "admin"))}});
    else
      others.push_back(std::move(k));
  }
  return json_reply(200, object({{"current", std::move(current)}, {"others", Value(std::move(others))}}));
}

// A new key for this device replaces the one before; its text is shown once and not kept.
Reply issue_mcp(Demo& demo, const Call& call) {
  // The permission checks stand before the old key is removed, so a refused request leaves the
  // existing key working.
  if (auto refused = require(demo, call, Permission::UseMcp)) return *refused;
  bool admin = query(call.request, "admin") == "true";
  // Admin includes integrations: "admin=true" alone yields both flags, whereas "integrations=true"
  // alone leaves admin off.
  bool integrations = query(call.request, "integrations") == "true" || admin;
  if (admin)
    if (auto refused = require(demo, call, Permission::Administrator)) return *refused;
  for (const auto& k : demo.store.list(kMcpKeys, call.user))
    if (text(k, "client") == "desktop") demo.store.remove(kMcpKeys, text(k, "id"));
  // Read once so that issued_at and signed_in_at are identical.
  std::string at = now();
  demo.store.put(kMcpKeys,
                 object({{"id", Value(new_id())},
                         {"client", Value("desktop")},
                         {"integrations", Value(integrations)},
                         {"admin", Value(admin)},
                         {"issued_at", Value(at)},
                         {"signed_in_at", Value(at)},
                         {"last_used_at", Value()}}),
                 call.user);
  static constexpr char kDigits[] = "0123456789abcdef";
  std::uniform_int_distribution<int> pick(0, 15);
  std::string token = "qm_mcp_";
  // Each pass adds one hex digit, so the token is 7 characters of prefix plus 40 digits, 47 in
  // all.
  for (int i = 0; i < 40; ++i) token += kDigits[pick(demo.random())];
  return json_reply(200, object({{"token", Value(token)}}));
}

// Succeeds even when there is no desktop key, so repeating the request is harmless. Keys of other
// clients stay.
Reply revoke_own_mcp(Demo& demo, const Call& call) {
  for (const auto& k : demo.store.list(kMcpKeys, call.user))
    if (text(k, "client") == "desktop") demo.store.remove(kMcpKeys, text(k, "id"));
  return no_content();
}

Reply revoke_mcp(Demo& demo, const Call& call) {
  // The id comes from the path, so ownership is checked before removal. Another user's key gets
  // the same not-found answer as a missing one.
  if (demo.store.parent_of(kMcpKeys, call.param(0)) != call.user) return not_found("키를 찾을 수 없습니다.");
  demo.store.remove(kMcpKeys, call.param(0));
  return no_content();
}

// The part matched by "*" reaches the handler as call.param(0). The "@me" is fixed text; handlers
// take the person from call.user.
constexpr AreaRoute kRoutes[] = {
    {"PATCH", "/api/v1/users/@me/profile", patch_profile},
    {"PUT", "/api/v1/users/@me/status", put_status},
    {"DELETE", "/api/v1/users/@me/status", clear_status},
    {"PATCH", "/api/v1/users/@me/presence", patch_presence},
    {"PUT", "/api/v1/users/@me/visibility", put_visibility},
    {"GET", "/api/v1/users/@me/blocks", list_blocks},
    {"PUT", "/api/v1/users/@me/blocks/*", block},
    {"DELETE", "/api/v1/users/@me/blocks/*", unblock},
    {"GET", "/api/v1/users/@me/mcp", list_mcp},
    {"POST", "/api/v1/users/@me/mcp", issue_mcp},
    {"DELETE", "/api/v1/users/@me/mcp", revoke_own_mcp},
    {"DELETE", "/api/v1/users/@me/mcp/*", revoke_mcp},
};

// Gives the demo account one key whose client is not "desktop", so it appears under "others" and
// survives issue_mcp and revoke_own_mcp.
void seed(Demo& demo) {
  demo.store.put(kMcpKeys, parse_json(R"({"id":"0190a1b2-b000-4000-8000-000000000001","client":"mobile",
    "integrations":false,"admin":false,"issued_at":"2026-12-01T09:00:00Z","signed_in_at":"2026-11-30T08:00:00Z",
    "last_used_at":"2026-12-28T12:30:00Z"})"),
                 std::string(Demo::me()));
}

}  // namespace

void add_people_routes(Demo& demo) {
  demo.seed(seed);
  add_routes(demo, kRoutes);
}

}  // namespace qm::testserver::demo
