// Workspace administration: roles, accounts and their roles, employment dates, message reports,
// repository server approvals, the relay settings, and apps (each app acts as a bot member) with
// their slash commands, tokens and private channels. Every write checks the caller's permission
// as the service does; the demo account holds them all, the other seeded people none of these.

#include <algorithm>
#include <random>

#include "testserver/demo/areas.hpp"
#include "testserver/demo/directory.hpp"
#include "testserver/demo/session.hpp"
#include "testserver/workspace.hpp"

namespace qm::testserver::demo {

namespace {

using workspace::kJunho;  // the seeded colleague

constexpr std::string_view kRoles = "roles";
constexpr std::string_view kReports = "message_reports";
constexpr std::string_view kApps = "apps";
constexpr std::string_view kBotApps = "bot_apps";  // keyed by the bot's id
constexpr std::string_view kRelay = "admin.p2p_relay";

// Appends 32 hexadecimal digits drawn from the demo's own generator, so "qm_bot_" gives 39
// characters. Nothing is stored here; a caller that wants to remember that a secret exists has to
// record it.
std::string secret(Demo& demo, std::string_view prefix) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out(prefix);
  std::uniform_int_distribution<int> pick(0, 15);
  for (int i = 0; i < 32; ++i) out += kDigits[pick(demo.random())];
  return out;
}

// ---- roles ---------------------------------------------------------------------------------

constexpr Field kRoleRules[] = {needed_text("name", 1, 40, "역할 이름"),
                                {.name = "color", .type = Type::Integer},
                                {.name = "position", .type = Type::Integer},
                                {.name = "permissions", .type = Type::Integer, .nullable = false}};

// A role's color and permissions within bounds, and no permission the editor lacks himself.
std::optional<Reply> role_limits(Demo& demo, const Call& call, const Value& body) {
  // A null colour is allowed and means none. A value that cannot be read falls back to all ones,
  // which is over the bound and so refused. 0xE5484D passes and 0x1000000 does not.
  if (member(body, "color") && !member(body, "color")->is_null() && count(body, "color", ~0ull) > 0xFFFFFF)
    return bad_request("역할 색을 확인해 주세요.");
  if (const Value* p = member(body, "permissions")) {
    std::uint64_t bits = count(body, "permissions", ~0ull);
    // The value must be held as an unsigned integer, and no bit outside kAllPermissions may be
    // set, so an unknown permission is refused and not silently dropped.
    if (!p->is<std::uint64_t>() || (bits & ~kAllPermissions) != 0) return bad_request("권한 값을 확인해 주세요.");
    // Clearing the editor's own bits leaves what he lacks: with 0110 held and 0111 asked for, 0001
    // remains and the change is refused. An administrator skips this test.
    if (!holds(demo, call.user, Permission::Administrator) && (bits & ~permissions_of(demo, call.user)) != 0)
      return forbidden("내가 가진 권한까지만 줄 수 있습니다.");
  }
  return std::nullopt;
}

Reply create_role(Demo& demo, const Call& call) {
  if (auto refused = require(demo, call, Permission::ManageRoles)) return *refused;
  auto body = checked_body(call, kRoleRules);
  if (!body) return body.error();
  if (auto bad = role_limits(demo, call, *body)) return *bad;
  // Counted before the new role is stored, so with three roles present the new one gets position
  // 3, after those numbered from 0. A position in the body does not change this.
  std::uint64_t position = demo.store.list(kRoles).size();
  Value role = object({{"id", Value(new_id())},
                       {"name", Value(text(*body, "name"))},
                       {"color", member(*body, "color") ? *member(*body, "color") : Value()},
                       {"position", number(position)},
                       {"permissions", number(count(*body, "permissions"))},
                       {"is_default", Value(false)},
                       {"managed_by", Value()}});
  demo.store.put(kRoles, role);
  demo.emit("role_upsert", role);
  return json_reply(201, role);
}

Reply update_role(Demo& demo, const Call& call) {
  if (auto refused = require(demo, call, Permission::ManageRoles)) return *refused;
  auto role = demo.store.get(kRoles, call.param(0));
  if (!role) return not_found("역할을 찾을 수 없습니다.");
  // The false lifts the demand for required fields, since a PATCH names only what changes; the
  // fields that are present are still checked by the same rules.
  auto body = checked_body(call, kRoleRules, false);
  if (!body) return body.error();
  if (auto bad = role_limits(demo, call, *body)) return *bad;
  // The test comes before the first change, so a role with a manager stays exactly as it was
  // stored.
  if (const Value* managed = member(*role, "managed_by"); managed && !managed->is_null())
    return forbidden("앱이 관리하는 역할은 바꿀 수 없습니다.");
  // Copies only the keys the body has. A key left out keeps its value, while a null colour is
  // copied and clears it.
  for (std::string_view key : {"name", "color", "position", "permissions"})
    if (const Value* v = member(*body, key)) set(*role, key, *v);
  demo.store.put(kRoles, *role);
  demo.emit("role_upsert", *role);
  // Accounts are refreshed after the role is stored, because the permissions of everyone holding
  // it may have changed with it.
  refresh_accounts(demo);
  return json_reply(200, *role);
}

Reply delete_role(Demo& demo, const Call& call) {
  if (auto refused = require(demo, call, Permission::ManageRoles)) return *refused;
  auto role = demo.store.get(kRoles, call.param(0));
  if (!role) return not_found("역할을 찾을 수 없습니다.");
  // The default role is kept because it also serves as the base that seed_manager extends for
  // ordinary members.
  if (flag(*role, "is_default")) return bad_request("기본 역할은 지울 수 없습니다.");
  std::string id = call.param(0);
  // The role and every reference to it go in one transaction, so no member record is left naming a
  // role that is gone.
  Store::Transaction tx(demo.store);
  demo.store.remove(kRoles, id);
  // Each member is a copy that is changed and saved again; members without the role are skipped,
  // which avoids needless writes.
  for (auto m : members(demo)) {
    auto ids = texts(m, "role_ids");
    if (!contains(ids, id)) continue;
    std::erase(ids, id);
    set(m, "role_ids", strings(ids));
    save_member(demo, m);
  }
  demo.emit("role_remove", object({{"role_id", Value(id)}}));
  // Comes after the members are saved, so that the refreshed accounts no longer include the role.
  refresh_accounts(demo);
  return no_content();
}

// ---- accounts ------------------------------------------------------------------------------

constexpr Field kUserRules[] = {needed_text("email", 3, 254, "이메일"),
                                needed_text("username", 2, 32, "아이디"),
                                needed_text("display_name", 1, 64, "이름"),
                                needed_text("password", 8, 128, "비밀번호"),
                                {.name = "temporary_password", .type = Type::Bool},
                                {.name = "job_grade", .type = Type::Text, .max = 40, .label = "직급"},
                                {.name = "title", .type = Type::Text, .max = 80, .label = "직책"},
                                {.name = "phone", .type = Type::Text, .max = 40, .label = "전화번호"},
                                {.name = "mobile", .type = Type::Text, .max = 40, .label = "휴대전화"},
                                {.name = "avatar_url", .type = Type::Text, .max = 2000},
                                {.name = "is_disabled", .type = Type::Bool, .nullable = false},
                                {.name = "hire_date", .type = Type::Date}};

// Works on bytes, so any letter outside ASCII is refused, as are capitals. "minji.kim" passes,
// "Minji" does not. The length limits are in the field rules, except that an empty name fails here
// too.
bool username_ok(std::string_view name) {
  return !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '_' || c == '-';
  });
}

// Compares exactly, which is enough because username_ok admits no capitals. Bots are members as
// well, so people and apps share one set of names. An id given as except is passed over.
bool username_taken(Demo& demo, std::string_view name, std::string_view except = {}) {
  for (const auto& m : members(demo)) {
    const Value* u = member(m, "user");
    if (u && text(*u, "username") == name && text(*u, "id") != except) return true;
  }
  return false;
}

Reply create_user(Demo& demo, const Call& call) {
  if (auto refused = require(demo, call, Permission::ManageUsers)) return *refused;
  auto body = checked_body(call, kUserRules);
  if (!body) return body.error();
  std::string username = text(*body, "username"), email = text(*body, "email");
  // All refusals come before the first write, so a rejected request leaves no half-made account.
  if (!username_ok(username)) return bad_request("아이디는 영문 소문자, 숫자, 점, 밑줄, 하이픈만 쓸 수 있습니다.");
  if (email.find('@') == std::string::npos) return bad_request("이메일 주소를 확인해 주세요.");
  if (username_taken(demo, username)) return conflict("이미 쓰고 있는 아이디입니다.");
  std::string id = new_id();
  Value m = new_member(demo, id, username, text(*body, "display_name"), false);
  Value profile = profile_of(m);
  // text_or_null turns a field that was left out or empty into null, so the profile has one form
  // for "not given".
  for (std::string_view key : {"job_grade", "phone", "mobile"}) set(profile, key, text_or_null(text(*body, key)));
  set(profile, "email", Value(email));
  set(m, "profile", std::move(profile));
  // The person, the password and the employment record belong together: an account without its
  // password could not sign in. They are therefore written in one transaction.
  Store::Transaction tx(demo.store);
  add_person(demo, m);
  // the account signs in with its user name and the password given here
  set_password(demo.store, id, text(*body, "password"), flag(*body, "temporary_password"));
  // Starts from the record employment_record gives for the new id and fills in only the hire date.
  Value e = employment_record(demo, id);
  set(e, "hire_date", text_or_null(text(*body, "hire_date")));
  save_employment(demo, e);
  return json_reply(201, m);
}

Reply update_user(Demo& demo, const Call& call) {
  if (auto refused = require(demo, call, Permission::ManageUsers)) return *refused;
  auto m = member_record(demo, call.param(0));
  if (!m) return not_found("사용자를 찾을 수 없습니다.");
  auto body = checked_body(call, kUserRules, false);
  if (!body) return body.error();
  // Keeps an administrator from locking himself out. Only a true value is refused; sending false
  // for one's own account is fine.
  if (flag(*body, "is_disabled") && call.param(0) == call.user) return bad_request("내 계정은 정지할 수 없습니다.");
  Value user = member(*m, "user") ? *member(*m, "user") : Value(Value::Object{});
  Value profile = profile_of(*m);
  // The fields are split over two nested objects: the name and picture belong to "user", the rest
  // to "profile". Both are edited as copies and put back whole, so values not named in the body
  // survive.
  for (std::string_view key : {"display_name", "avatar_url"})
    if (const Value* v = member(*body, key)) set(user, key, *v);
  for (std::string_view key : {"job_grade", "title", "phone", "mobile"})
    if (const Value* v = member(*body, key)) set(profile, key, *v);
  if (const Value* v = member(*body, "is_disabled")) set(*m, "is_disabled", *v);
  set(*m, "user", std::move(user));
  set(*m, "profile", std::move(profile));
  save_member(demo, *m);
  return json_reply(200, *m);
}

Reply set_user_roles(Demo& demo, const Call& call) {
  if (auto refused = require(demo, call, Permission::ManageRoles)) return *refused;
  auto m = member_record(demo, call.param(0));
  if (!m) return not_found("사용자를 찾을 수 없습니다.");
  static const Field kRules[] = {
      {.name = "role_ids", .type = Type::IdList, .required = true, .nullable = false, .max = 50}};
  auto body = checked_body(call, kRules);
  if (!body) return body.error();
  // The list replaces the member's roles as a whole, so a role that should stay has to be sent
  // again.
  auto ids = texts(*body, "role_ids");
  std::uint64_t mine = permissions_of(demo, call.user);
  bool admin = holds(demo, call.user, Permission::Administrator);
  // Each role is looked up and checked before anything is set, so one unknown id or one role
  // beyond the caller's own permissions refuses the whole list. With 0011 held, a role of 0100 is
  // refused unless the caller is an administrator.
  for (const auto& id : ids) {
    auto role = demo.store.get(kRoles, id);
    if (!role) return not_found("역할을 찾을 수 없습니다.");
    if (!admin && (count(*role, "permissions") & ~mine) != 0) return forbidden("내가 가진 권한까지만 줄 수 있습니다.");
  }
  set(*m, "role_ids", strings(ids));
  save_member(demo, *m);
  // Runs after the save, since the account's permissions follow from the roles just stored.
  refresh_account(demo, call.param(0));
  return json_reply(200, *m);
}

// ---- employment ----------------------------------------------------------------------------

Reply list_employment(Demo& demo, const Call& call) {
  if (auto refused = require(demo, call, Permission::ManageUsers)) return *refused;
  Value::Array out;
  for (const auto& m : members(demo)) {
    const Value* u = member(m, "user");
    // Bots are left out, as they have no employment dates to manage.
    if (u && !flag(*u, "is_bot")) out.push_back(employment_record(demo, text(*u, "id")));
  }
  return json_reply(200, Value(std::move(out)));
}

// Whether two values agree, null and "" alike.
bool same(const Value* a, const Value* b) {
  // Cleared fields are stored as null by text_or_null, while a form sends an empty string for an
  // empty cell; without this step such a cell would look like someone else's change. Other values
  // must match in type as well as content.
  auto plain = [](const Value* v) -> Value {
    if (!v || v->is_null()) return Value(std::string());
    return *v;
  };
  return plain(a) == plain(b);
}

// Where each column of the bulk sheet lives in the member record: the user, the profile or
// the employment record.
struct Column {
  std::string_view field;
  enum { User, Profile, Employment } home;
  // In characters. The check allows four bytes for each, the longest UTF-8 form.
  std::size_t most;
};
constexpr Column kColumns[] = {{"job_grade", Column::Profile, 40}, {"hire_date", Column::Employment, 10},
                               {"title", Column::Profile, 80},     {"phone", Column::Profile, 40},
                               {"mobile", Column::Profile, 40},    {"display_name", Column::User, 64},
                               {"department", Column::Profile, 80}};

// Works in two passes: every row is checked and prepared first, and only then is anything saved.
// One bad cell in the last row therefore leaves all the earlier rows unchanged.
Reply bulk_employment(Demo& demo, const Call& call) {
  if (auto refused = require(demo, call, Permission::ManageUsers)) return *refused;
  auto parsed = wire::parse_value(call.request.body);
  // An empty array is accepted and changes nothing; more than 500 rows are refused before any of
  // them is read.
  if (!parsed || !parsed->is<Value::Array>() || parsed->as<Value::Array>().size() > 500)
    return bad_request("바꿀 내용을 읽을 수 없습니다.");
  // The complete new records of one person, held back until all rows have passed.
  struct Change {
    Value member, employment;
  };
  std::vector<Change> changes;
  for (const auto& row : parsed->as<Value::Array>()) {
    auto m = member_record(demo, text(row, "id"));
    if (!m) return not_found("사용자를 찾을 수 없습니다.");
    Change c{*m, employment_record(demo, text(row, "id"))};
    // The user and profile are edited as copies and put back after the last cell. Every stored
    // member must have a "user" object, because it is dereferenced without a test.
    Value user = *member(c.member, "user"), profile = profile_of(c.member);
    for (const auto& col : kColumns) {
      const Value* cell = member(row, col.field);
      // A column missing from the row is left alone, so a client sends only the cells that were
      // edited.
      if (!cell) continue;
      const Value* value = member(*cell, "value");
      const auto* s = value ? value->get_if<std::string>() : nullptr;
      // The value has to be a string: a cell is emptied with "", not with null. The size is in
      // bytes, so a limit of 40 allows 160; 40 Korean syllables take 120 and fit.
      if (!s || s->size() > col.most * 4) return bad_request("바꿀 값을 확인해 주세요.");
      // An empty date is let through and clears the hire date; anything else must be a real date.
      if (col.field == "hire_date" && !s->empty() && !wire::Date::parse(*s))
        return bad_request("입사일을 확인해 주세요.");
      if (col.field == "display_name" && s->empty()) return bad_request("이름을 비울 수 없습니다.");
      Value& home = col.home == Column::User ? user : col.home == Column::Profile ? profile : c.employment;
      // Guards against overwriting another administrator's edit. If the client saw "Lead" and the
      // record now says "Manager", the previous value no longer matches and the whole request is
      // refused.
      if (!same(member(home, col.field), member(*cell, "previous")))
        return conflict("그사이 다른 관리자가 바꾼 값이 있습니다. 다시 불러온 뒤 저장하세요.");
      set(home, col.field, text_or_null(*s));
    }
    set(c.member, "user", std::move(user));
    set(c.member, "profile", std::move(profile));
    changes.push_back(std::move(c));
  }
  // Opened only after the checks, so all people in the request are saved within one transaction.
  Store::Transaction tx(demo.store);
  for (const auto& c : changes) {
    save_member(demo, c.member);
    save_employment(demo, c.employment);
  }
  return no_content();
}

Reply change_employment(Demo& demo, const Call& call) {
  if (auto refused = require(demo, call, Permission::ManageUsers)) return *refused;
  auto m = member_record(demo, call.param(0));
  if (!m) return not_found("사용자를 찾을 수 없습니다.");
  auto body = object_body(call.request);
  if (!body) return body.error();
  const Value* next = member(*body, "next");
  const Value* previous = member(*body, "previous");
  // "previous" is required even though it may be an empty object, so a caller has to decide which
  // of its values should be compared.
  if (!next || !next->is<Value::Object>() || !previous || !previous->is<Value::Object>())
    return bad_request("바꿀 내용을 읽을 수 없습니다.");
  static const Field kRules[] = {{.name = "hire_date", .type = Type::Date},
                                 {.name = "resignation_date", .type = Type::Date},
                                 {.name = "is_disabled", .type = Type::Bool, .nullable = false}};
  if (auto bad = check(*next, kRules, false)) return *bad;
  Value e = employment_record(demo, call.param(0));
  for (std::string_view key : {"hire_date", "resignation_date", "is_disabled"})
    if (!same(member(e, key), member(*previous, key)) && member(*previous, key))
      return conflict("그사이 다른 관리자가 바꾸었습니다. 다시 불러온 뒤 저장하세요.");
  if (flag(*next, "is_disabled") && call.param(0) == call.user) return bad_request("내 계정은 정지할 수 없습니다.");
  bool rehire = flag(*body, "rehire");
  for (std::string_view key : {"hire_date", "resignation_date", "is_disabled"})
    if (const Value* v = member(*next, key)) set(e, key, *v);
  // Runs after the new values are copied, so taking someone back wins over a resignation date sent
  // in the same request. An explicit is_disabled of false has the same effect as rehire, while a
  // missing one has none.
  if (rehire || (member(*next, "is_disabled") && !flag(*next, "is_disabled"))) set(e, "resignation_date", Value());
  std::string hire = text(e, "hire_date"), left = text(e, "resignation_date");
  // Compares the merged record, so a new resignation date is held against a hire date stored
  // earlier. Dates written year first sort correctly as text: "2024-05-31" is less than
  // "2024-06-03" and is refused, while the same day is allowed.
  if (!hire.empty() && !left.empty() && left < hire) return bad_request("퇴사일은 입사일보다 빠를 수 없습니다.");
  set(*m, "is_disabled", Value(flag(e, "is_disabled")));
  // The disabled flag lives in both the employment record and the member record; one transaction
  // keeps the two alike.
  Store::Transaction tx(demo.store);
  save_employment(demo, e);
  save_member(demo, *m);
  return json_reply(200, e);
}

// ---- message reports -----------------------------------------------------------------------

constexpr std::string_view kReasons[] = {"harassment", "spam", "sexual", "privacy", "other"};

Reply report_message(Demo& demo, const Call& call) {
  auto message = demo.store.get("messages", call.param(1));
  // The message is stored under its own id, so the channel in the path is compared too. A message
  // asked for under another channel is answered as not found.
  if (!message || text(*message, "channel_id") != call.param(0)) return not_found("메시지를 찾을 수 없습니다.");
  static const Field kRules[] = {{.name = "reason", .type = Type::Text, .required = true, .nullable = false, .max = 20},
                                 {.name = "details", .type = Type::Text, .max = 1000, .label = "내용"},
                                 {.name = "edited_at", .type = Type::Timestamp}};
  auto body = checked_body(call, kRules);
  if (!body) return body.error();
  std::string reason = text(*body, "reason");
  if (std::find(std::begin(kReasons), std::end(kReasons), reason) == std::end(kReasons))
    return bad_request("신고 사유를 고르세요.");
  // The details are optional for the named reasons, but "other" says nothing by itself.
  if (reason == "other" && text(*body, "details").empty()) return bad_request("신고 내용을 입력하세요.");
  // The reporter must have seen the present text. A message never edited gives an empty string on
  // both sides and passes; one edited since the client loaded it differs and has to be looked at
  // again.
  if (text(*message, "edited_at") != text(*body, "edited_at"))
    return conflict("신고하는 사이 메시지가 바뀌었습니다. 다시 확인해 주세요.");
  // A second report by the same person on the same message is not stored while the first is
  // undecided, and is answered with 200, not 201. Once that one is decided, a new report may be
  // made.
  for (const auto& r : demo.store.list(kReports))
    if (text(r, "message_id") == call.param(1) && text(r, "reporter_id") == call.user && text(r, "decision").empty())
      return json_reply(200, object({{"duplicate", Value(true)}}));
  // The message text is copied into the report, so whoever decides sees what was reported even if
  // the message is edited or removed later.
  Value report = object({{"id", Value(new_id())},
                         {"channel_id", Value(call.param(0))},
                         {"message_id", Value(call.param(1))},
                         {"reporter_id", Value(call.user)},
                         {"reason", Value(reason)},
                         {"details", Value(text(*body, "details"))},
                         {"content", Value(text(*message, "content"))},
                         {"decision", Value()},
                         {"created_at", Value(now())},
                         {"decided_at", Value()}});
  demo.store.put(kReports, report);
  return json_reply(201, object({{"duplicate", Value(false)}}));
}

Reply list_reports(Demo& demo, const Call& call) {
  if (auto refused = require(demo, call, Permission::Administrator)) return *refused;
  bool closed = query(call.request, "closed") == "true";
  std::string before = query(call.request, "before");
  auto all = demo.store.list(kReports);
  Value::Array items;
  bool past = before.empty();
  // Walks the stored list from its end. With "before" given, entries are skipped up to and
  // including that id; an unknown id is never met, so the page comes out empty.
  for (auto it = all.rbegin(); it != all.rend() && items.size() < 50; ++it) {
    if (!past) {
      // The position is matched before the open or closed filter, so paging still works if the
      // report it names was decided in the meantime.
      past = text(*it, "id") == before;
      continue;
    }
    // An undecided report has an empty decision. With closed false the test is true != false,
    // which keeps it; with closed true only decided ones remain.
    if (text(*it, "decision").empty() != closed) items.push_back(*it);
  }
  return json_reply(200, object({{"items", Value(std::move(items))}}));
}

Reply decide_report(Demo& demo, const Call& call) {
  if (auto refused = require(demo, call, Permission::Administrator)) return *refused;
  auto report = demo.store.get(kReports, call.param(0));
  if (!report) return not_found("신고를 찾을 수 없습니다.");
  auto body = object_body(call.request);
  if (!body) return body.error();
  std::string decision = text(*body, "decision");
  if (decision != "resolved" && decision != "dismissed") return bad_request("처리 결과를 고르세요.");
  // A decision is final: a second one is refused, so the time and name of the first are not
  // overwritten.
  if (!text(*report, "decision").empty()) return conflict("이미 처리한 신고입니다.");
  set(*report, "decision", Value(decision));
  set(*report, "decided_at", Value(now()));
  set(*report, "decided_by", Value(call.user));
  demo.store.put(kReports, *report);
  return json_reply(200, *report);
}

// ---- repository servers --------------------------------------------------------------------

Reply list_scm(Demo& demo, const Call& call) {
  if (auto refused = require(demo, call, Permission::Administrator)) return *refused;
  auto all = demo.store.list(kScmRequests);
  // The names are added to copies for this reply and not stored, so a renamed channel or person
  // shows up at the next request. A channel that no longer exists gives a null name.
  for (auto& r : all) {
    auto ch = channel_record(demo, text(r, "channel_id"));
    set(r, "channel_name", ch ? Value(text(*ch, "name")) : Value());
    set(r, "requester_name", Value(name_of(demo, text(r, "requester"))));
    if (!text(r, "reviewer").empty()) set(r, "reviewer_name", Value(name_of(demo, text(r, "reviewer"))));
  }
  return json_reply(200, Value(std::move(all)));
}

Reply review_scm(Demo& demo, const Call& call) {
  if (auto refused = require(demo, call, Permission::Administrator)) return *refused;
  auto r = demo.store.get(kScmRequests, call.param(0));
  if (!r) return not_found("저장소 서버 요청을 찾을 수 없습니다.");
  static const Field kRules[] = {{.name = "action", .type = Type::Text, .required = true, .nullable = false, .max = 20},
                                 {.name = "reason", .type = Type::Text, .max = 500, .label = "사유"},
                                 {.name = "private_ip", .type = Type::Text, .max = 45, .label = "사설 IP"}};
  auto body = checked_body(call, kRules);
  if (!body) return body.error();
  std::string action = text(*body, "action"), status = text(*r, "status");
  struct Step {
    std::string_view action, from, to;
  };
  // The allowed moves: pending becomes approved or rejected, and approved becomes revoked. No step
  // starts from rejected or revoked, so those two are final here.
  static constexpr Step kSteps[] = {
      {"approve", "pending", "approved"}, {"reject", "pending", "rejected"}, {"revoke", "approved", "revoked"}};
  const Step* step = nullptr;
  for (const auto& s : kSteps)
    if (s.action == action) step = &s;
  // An unknown action is a bad request, while a known one in the wrong state is a conflict:
  // "revoke" on a pending request finds its step but fails the next test.
  if (!step) return bad_request("처리 방법을 확인해 주세요.");
  if (status != step->from) return conflict("이미 처리한 요청입니다.");
  std::string ip = text(*body, "private_ip");
  // Looks only at the characters: digits, dots, colons and small a to f, enough for both address
  // families. Capital hexadecimal digits are refused, and an empty value is allowed.
  if (!ip.empty() && !std::all_of(ip.begin(), ip.end(), [](char c) {
        return (c >= '0' && c <= '9') || c == '.' || c == ':' || (c >= 'a' && c <= 'f');
      }))
    return bad_request("사설 IP 주소를 확인해 주세요.");
  set(*r, "status", Value(std::string(step->to)));
  set(*r, "reviewer", Value(call.user));
  set(*r, "reviewer_name", Value(name_of(demo, call.user)));
  set(*r, "reviewed_at", Value(now()));
  set(*r, "reason", text_or_null(text(*body, "reason")));
  // The address goes with an approval only; rejecting or revoking leaves the stored value as it
  // is.
  if (action == "approve") set(*r, "private_ip", text_or_null(ip));
  demo.store.put(kScmRequests, *r);
  return json_reply(200, *r);
}

// ---- relay settings ------------------------------------------------------------------------

Value relay(Demo& demo) {
  // These defaults apply until the settings are first saved. The usage figure is added at each
  // read and is not part of what is stored.
  Value v = parse_json(demo.store.setting(kRelay).value_or(
      R"({"mode":"auto","max_file_mb":2048,"max_concurrent":50,"max_rate_mbps":0})"));
  set(v, "usage", object({{"active", number(0)}}));
  return v;
}

Reply get_relay(Demo& demo, const Call& call) {
  if (auto refused = require(demo, call, Permission::ManageServer)) return *refused;
  return json_reply(200, relay(demo));
}

Reply put_relay(Demo& demo, const Call& call) {
  if (auto refused = require(demo, call, Permission::ManageServer)) return *refused;
  static const Field kRules[] = {{.name = "mode", .type = Type::Text, .required = true, .nullable = false, .max = 10},
                                 {.name = "max_file_mb", .type = Type::Integer, .required = true, .nullable = false},
                                 {.name = "max_concurrent", .type = Type::Integer, .required = true, .nullable = false},
                                 {.name = "max_rate_mbps", .type = Type::Integer, .required = true, .nullable = false}};
  auto body = checked_body(call, kRules);
  if (!body) return body.error();
  std::string mode = text(*body, "mode");
  if (mode != "auto" && mode != "always" && mode != "off") return bad_request("서버 경유 방식을 고르세요.");
  // Each fallback lies outside its allowed range, so a value that cannot be read is refused by the
  // bounds below. That takes all ones for the two that have only an upper limit, and 0 for
  // max_concurrent, whose lowest value is 1.
  std::uint64_t file = count(*body, "max_file_mb", ~0ull), at_once = count(*body, "max_concurrent", 0),
                rate = count(*body, "max_rate_mbps", ~0ull);
  if (file > 1'000'000 || at_once < 1 || at_once > 500 || rate > 100'000)
    return bad_request("한도 값을 확인해 주세요.");
  Value v = object({{"mode", Value(mode)},
                    {"max_file_mb", number(file)},
                    {"max_concurrent", number(at_once)},
                    {"max_rate_mbps", number(rate)}});
  // The setting is replaced as a whole, which is why all four fields are required.
  demo.store.set_setting(kRelay, to_json(v));
  // The event carries no data; a client that wants the new values has to ask for them.
  demo.emit("client_config_changed", Value());
  return json_reply(200, relay(demo));
}

// ---- apps and bots -------------------------------------------------------------------------

bool manages_app(Demo& demo, const Call& call, const Value& app) {
  // Two ways in: owning the app, or the permission to manage all apps.
  return text(app, "owner_id") == call.user || holds(demo, call.user, Permission::ManageApps);
}

// The app the caller may change, or the reply to answer.
std::expected<Value, Reply> own_app(Demo& demo, const Call& call) {
  // Returns a copy of the stored app, so a caller's changes take effect only when it puts the app
  // back. An unknown id is answered before ownership is looked at.
  auto app = demo.store.get(kApps, call.param(0));
  if (!app) return std::unexpected(not_found("앱을 찾을 수 없습니다."));
  if (!manages_app(demo, call, *app)) return std::unexpected(forbidden("이 앱을 관리할 권한이 없습니다."));
  return std::move(*app);
}

Value app_view(Demo& demo, Value app) {
  set(app, "owner_name", Value(name_of(demo, text(app, "owner_id"))));
  set(app, "requester_name", Value(name_of(demo, text(app, "owner_id"))));
  return app;
}

// Stores the plain app first and adds the display names only to the reply, so they do not go stale
// in the store.
Reply save_app(Demo& demo, Value app, unsigned status = 200) {
  demo.store.put(kApps, app);
  return json_reply(status, app_view(demo, std::move(app)));
}

Reply list_apps(Demo& demo, const Call& call) {
  bool manager = holds(demo, call.user, Permission::ManageApps);
  if (!manager && !holds(demo, call.user, Permission::CreateApps)) return forbidden("앱을 볼 권한이 없습니다.");
  Value::Array out;
  for (auto& app : demo.store.list(kApps))
    if (manager || text(app, "owner_id") == call.user) out.push_back(app_view(demo, app));
  return json_reply(200, Value(std::move(out)));
}

constexpr Field kAppRules[] = {needed_text("name", 1, 40, "앱 이름"),
                               needed_text("username", 2, 32, "아이디"),
                               {.name = "description", .type = Type::Text, .max = 400, .label = "설명"},
                               {.name = "requested_permissions", .type = Type::Integer, .nullable = false},
                               {.name = "intents", .type = Type::Integer, .nullable = false}};

// Creates the app's bot member and the app; the token is shown once and never stored.
Reply create_app_as(Demo& demo, const Call& call, std::string name, std::string username, std::string description) {
  // Shared by create_app and create_bot, which check the caller's permission themselves; this
  // function does not.
  if (!username_ok(username)) return bad_request("아이디는 영문 소문자, 숫자, 점, 밑줄, 하이픈만 쓸 수 있습니다.");
  if (username_taken(demo, username)) return conflict("이미 쓰고 있는 아이디입니다.");
  // One id serves the app, its bot member and, later, its bot settings. That is why delete_app can
  // clear up all three with the single id from the path.
  std::string id = new_id();
  Value app = object({{"id", Value(id)},
                      {"bot_id", Value(id)},
                      {"name", Value(name)},
                      {"username", Value(username)},
                      {"description", text_or_null(description)},
                      {"owner_id", Value(call.user)},
                      {"install_state", Value("none")},
                      {"pending_request", Value(false)},
                      {"requested_permissions", number(0)},
                      {"granted_permissions", number(0)},
                      {"intents", number(0)},
                      {"review_note", Value()},
                      {"private_channels", Value(Value::Array{})},
                      {"created_at", Value(now())}});
  // The bot member and the app are stored in one transaction, so neither exists without the other.
  Store::Transaction tx(demo.store);
  save_member(demo, new_member(demo, id, username, name, true));
  demo.store.put(kApps, app);
  // The token is added to this copy after the app has been stored, so it appears in the reply
  // alone.
  Value answer = app_view(demo, app);
  set(answer, "token", Value(secret(demo, "qm_bot_")));
  return json_reply(201, answer);
}

Reply create_app(Demo& demo, const Call& call) {
  if (!holds(demo, call.user, Permission::CreateApps) && !holds(demo, call.user, Permission::ManageApps))
    return forbidden("앱을 만들 권한이 없습니다.");
  auto body = checked_body(call, kAppRules);
  if (!body) return body.error();
  return create_app_as(demo, call, text(*body, "name"), text(*body, "username"), text(*body, "description"));
}

// The typed create_bot command: a bot member with a token, answered as {"user","token"}.
Reply create_bot(Demo& demo, const Call& call) {
  if (auto refused = require(demo, call, Permission::ManageApps)) return *refused;
  static const Field kRules[] = {needed_text("username", 2, 32, "아이디"), needed_text("display_name", 1, 40, "이름")};
  auto body = checked_body(call, kRules);
  if (!body) return body.error();
  Reply made = create_app_as(demo, call, text(*body, "display_name"), text(*body, "username"), {});
  // Anything but 201 is a refusal, such as a user name already taken, and is passed on unchanged.
  if (made.status != 201) return made;
  // The token exists only in the reply just made, so it is read back from that body. The member is
  // dereferenced without a test because create_app_as has just saved it under the same id.
  Value app = parse_json(made.body);
  auto m = member_record(demo, text(app, "id"));
  return json_reply(201, object({{"user", *member(*m, "user")}, {"token", *member(app, "token")}}));
}

Reply change_app(Demo& demo, const Call& call) {
  auto app = own_app(demo, call);
  if (!app) return app.error();
  auto body = checked_body(call, kAppRules, false);
  if (!body) return body.error();
  // Without the field the current request is the fallback, so the comparison below finds no
  // change.
  std::uint64_t asked = count(*body, "requested_permissions", count(*app, "requested_permissions"));
  if ((asked & ~kAllPermissions) != 0) return bad_request("권한 값을 확인해 주세요.");
  for (std::string_view key : {"name", "description", "intents"})
    if (const Value* v = member(*body, key)) set(*app, key, *v);
  if (asked != count(*app, "requested_permissions")) {
    set(*app, "requested_permissions", number(asked));
    // An installed app keeps running with the permissions already granted; asking for different
    // ones only marks it for another review. An app not yet installed needs no mark, as its first
    // review is still to come.
    if (text(*app, "install_state") == "installed") set(*app, "pending_request", Value(true));
  }
  return save_app(demo, std::move(*app));
}

Reply request_install(Demo& demo, const Call& call) {
  auto app = own_app(demo, call);
  if (!app) return app.error();
  // Installed apps stay installed and get the mark, so they keep working while they wait. From any
  // other state, a rejected one included, the app becomes pending.
  if (text(*app, "install_state") == "installed")
    set(*app, "pending_request", Value(true));
  else
    set(*app, "install_state", Value("pending"));
  return save_app(demo, std::move(*app));
}

Reply review_app(Demo& demo, const Call& call) {
  if (auto refused = require(demo, call, Permission::ManageApps)) return *refused;
  auto app = demo.store.get(kApps, call.param(0));
  if (!app) return not_found("앱을 찾을 수 없습니다.");
  static const Field kRules[] = {{.name = "approve", .type = Type::Bool, .required = true, .nullable = false},
                                 {.name = "permissions", .type = Type::Integer, .nullable = false},
                                 {.name = "note", .type = Type::Text, .max = 500, .label = "검토 의견"}};
  auto body = checked_body(call, kRules);
  if (!body) return body.error();
  std::string state = text(*app, "install_state");
  // There is something to review in two cases: a first installation, or an installed app that
  // asked for a change.
  if (state != "pending" && !flag(*app, "pending_request")) return conflict("검토할 요청이 없습니다.");
  // Grants only what was both asked for and ticked: 1100 requested with 0110 ticked gives 0100. A
  // reviewer who is no administrator then also loses the bits he does not hold himself.
  std::uint64_t grant = count(*body, "permissions") & count(*app, "requested_permissions");
  if (!holds(demo, call.user, Permission::Administrator)) grant &= permissions_of(demo, call.user);
  // Refusing a first request makes the app rejected. Refusing a change to an installed one only
  // clears the mark, and its state and earlier grant stay as they were.
  if (flag(*body, "approve")) {
    set(*app, "install_state", Value("installed"));
    set(*app, "granted_permissions", number(grant));
  } else if (state == "pending") {
    set(*app, "install_state", Value("rejected"));
  }
  set(*app, "pending_request", Value(false));
  set(*app, "review_note", text_or_null(text(*body, "note")));
  return save_app(demo, std::move(*app));
}

// The app and its bot member stay; only the installation is undone. Clearing the grant and the
// channels means that a later installation starts from nothing and goes through a review again.
Reply uninstall_app(Demo& demo, const Call& call) {
  if (auto refused = require(demo, call, Permission::ManageApps)) return *refused;
  auto app = demo.store.get(kApps, call.param(0));
  if (!app) return not_found("앱을 찾을 수 없습니다.");
  set(*app, "install_state", Value("none"));
  set(*app, "granted_permissions", number(0));
  set(*app, "pending_request", Value(false));
  set(*app, "private_channels", Value(Value::Array{}));
  demo.store.put(kApps, *app);
  return no_content();
}

// Each call answers with a newly drawn token and writes nothing to the store.
Reply app_token(Demo& demo, const Call& call) {
  auto app = own_app(demo, call);
  if (!app) return app.error();
  return json_reply(200, object({{"token", Value(secret(demo, "qm_bot_"))}}));
}

Reply delete_app(Demo& demo, const Call& call) {
  auto app = own_app(demo, call);
  if (!app) return app.error();
  Store::Transaction tx(demo.store);
  demo.store.remove(kApps, call.param(0));
  demo.store.remove(kBotApps, call.param(0));
  // The bot member is disabled, not removed, so its record can still be found by id, for example
  // to show a name.
  if (auto m = member_record(demo, call.param(0))) {
    set(*m, "is_disabled", Value(true));
    save_member(demo, *m);
  }
  return no_content();
}

Reply add_app_channel(Demo& demo, const Call& call) {
  auto app = own_app(demo, call);
  if (!app) return app.error();
  // Private channels belong to an installation: uninstalling empties the list, so nothing may be
  // added before one exists.
  if (text(*app, "install_state") != "installed") return conflict("설치된 앱만 채널에 넣을 수 있습니다.");
  auto body = object_body(call.request);
  if (!body) return body.error();
  std::string channel = text(*body, "channel_id");
  if (!channel_record(demo, channel)) return not_found("채널을 찾을 수 없습니다.");
  auto list = texts(*app, "private_channels");
  // Adding a channel twice leaves one entry and still succeeds.
  if (!contains(list, channel)) list.push_back(channel);
  set(*app, "private_channels", strings(list));
  return save_app(demo, std::move(*app));
}

Reply remove_app_channel(Demo& demo, const Call& call) {
  auto app = own_app(demo, call);
  if (!app) return app.error();
  auto list = texts(*app, "private_channels");
  // A channel that is not in the list is no error, so the call may be repeated.
  std::erase(list, call.param(1));
  set(*app, "private_channels", strings(list));
  demo.store.put(kApps, *app);
  return no_content();
}

std::expected<Value, Reply> bot_settings(Demo& demo, const Call& call) {
  auto app = own_app(demo, call);
  if (!app) return std::unexpected(app.error());
  // An app whose settings were never saved gets this empty record in the answer; reading it does
  // not store it. The owner check in own_app covers all callers.
  auto s = demo.store.get(kBotApps, call.param(0));
  return s ? *s
           : object({{"id", Value(call.param(0))},
                     {"interaction_url", Value()},
                     {"has_secret", Value(false)},
                     {"commands", Value(Value::Array{})}});
}

Reply get_bot_app(Demo& demo, const Call& call) {
  auto s = bot_settings(demo, call);
  return s ? json_reply(200, *s) : s.error();
}

// The slash commands of every installed app, as the composer lists them.
Value command_list(Demo& demo) {
  // The two built-in commands come first, and a null bot_id sets them apart from the commands of
  // bots.
  Value::Array out = {
      parse_json(
          R"({"command":"poll","description":"투표 만들기","usage_hint":null,"bot_id":null,"options":[],"channel_ids":[]})"),
      parse_json(
          R"({"command":"ladder","description":"사다리 타기","usage_hint":null,"bot_id":null,"options":[],"channel_ids":[]})")};
  for (const auto& s : demo.store.list(kBotApps)) {
    const Value* list = member(s, "commands");
    // Settings without a command array are passed over, so one odd record does not spoil the list
    // for everyone.
    if (!list || !list->is<Value::Array>()) continue;
    for (const auto& c : list->as<Value::Array>())
      out.push_back(object({{"command", Value(text(c, "name"))},
                            {"description", Value(text(c, "description"))},
                            {"usage_hint", member(c, "usage_hint") ? *member(c, "usage_hint") : Value()},
                            {"bot_id", Value(text(s, "id"))},
                            {"options", member(c, "options") ? *member(c, "options") : Value(Value::Array{})},
                            {"channel_ids", strings(texts(c, "channel_ids"))}}));
  }
  return Value(std::move(out));
}

Reply put_bot_app(Demo& demo, const Call& call) {
  // Starts from the stored record, so has_secret survives when the address and the commands are
  // replaced.
  auto s = bot_settings(demo, call);
  if (!s) return s.error();
  static const Field kRules[] = {
      {.name = "interaction_url", .type = Type::Text, .max = 2000, .label = "Interaction URL"},
      {.name = "commands", .type = Type::Array, .required = true, .nullable = false, .max = 50}};
  auto body = checked_body(call, kRules);
  if (!body) return body.error();
  std::string url = text(*body, "interaction_url");
  if (!url.empty() && !url.starts_with("https://")) return bad_request("Interaction URL은 https:// 주소여야 합니다.");
  static const Field kCommand[] = {needed_text("name", 1, 32, "명령 이름"),
                                   {.name = "description", .type = Type::Text, .max = 100, .label = "명령 설명"},
                                   {.name = "usage_hint", .type = Type::Text, .max = 100},
                                   {.name = "options", .type = Type::Array, .max = 25},
                                   {.name = "channel_ids", .type = Type::IdList, .max = 100}};
  std::vector<std::string> names;
  // The cast needs no test here, because kRules has already demanded a "commands" array that is
  // not null.
  for (const auto& c : member(*body, "commands")->as<Value::Array>()) {
    if (!c.is<Value::Object>()) return bad_request("명령을 읽을 수 없습니다.");
    if (auto bad = check(c, kCommand, true)) return *bad;
    // Names are unique within one bot only; the commands of other bots are not looked at.
    if (contains(names, text(c, "name"))) return bad_request("같은 이름의 명령이 두 번 있습니다.");
    names.push_back(text(c, "name"));
  }
  set(*s, "interaction_url", text_or_null(url));
  set(*s, "commands", *member(*body, "commands"));
  demo.store.put(kBotApps, *s);
  // Sent after the put, since command_list reads the store. The event carries the full list, so a
  // client can replace its own without merging.
  demo.emit("commands_update", command_list(demo));
  return json_reply(200, *s);
}

Reply bot_secret(Demo& demo, const Call& call) {
  auto s = bot_settings(demo, call);
  if (!s) return s.error();
  set(*s, "has_secret", Value(true));
  // Only the fact that a secret exists is kept; its text is in this one reply.
  demo.store.put(kBotApps, *s);
  return json_reply(200, object({{"secret", Value(secret(demo, "whsec_"))}}));
}

// ---- the seed ------------------------------------------------------------------------------

// The demo account manages the workspace: it holds a role with every permission.
// Members of the default role may also talk in voice rooms, start direct messages and ask
// the assistant.
constexpr std::uint64_t kMemberExtras =
    (std::uint64_t{0xF} << 20) | (std::uint64_t{1} << 26) | (std::uint64_t{1} << 27);

void seed_manager(Demo& demo) {
  // The extra bits are joined with OR, so the default role keeps what it already had, and doing it
  // twice changes nothing.
  for (auto r : demo.store.list(kRoles))
    if (flag(r, "is_default")) {
      set(r, "permissions", number(count(r, "permissions") | kMemberExtras));
      demo.store.put(kRoles, r);
    }
  constexpr std::string_view kManager = "0190a1b2-2000-4000-8000-000000000002";
  demo.store.put(kRoles, object({{"id", Value(std::string(kManager))},
                                 {"name", Value("관리자")},
                                 {"color", number(0xE5484D)},
                                 {"position", number(demo.store.list(kRoles).size())},
                                 {"permissions", number(kAllPermissions)},
                                 {"is_default", Value(false)},
                                 {"managed_by", Value()}}));
  if (auto m = member_record(demo, Demo::me())) {
    auto ids = texts(*m, "role_ids");
    // The role is added beside those the account already has, and only if it is not there yet.
    if (!contains(ids, kManager)) ids.emplace_back(kManager);
    set(*m, "role_ids", strings(ids));
    save_member(demo, *m);
  }
  // Comes last, once both the role and the member that names it are stored.
  refresh_account(demo, Demo::me());
}

// The apps of a fresh demo, both installed and allowed to send messages: the demo account's own
// and a colleague's, so a manager's list shows an app of someone else.
struct SeededApp {
  std::string_view id, name, username, description;
  std::string_view owner;  // empty: the demo account
};
constexpr SeededApp kSeededApps[] = {
    {"0190a1b2-0000-4000-8000-0000000000b1", "배포 알림", "deploy-bot", "배포 결과를 알립니다.", ""},
    {"0190a1b2-5000-4000-8000-000000000001", "빌드 알림", "build-bot", "빌드 결과를 채널에 알립니다.", kJunho},
};

// The owner is passed in separately because the table leaves it empty for the demo account, whose
// id the caller fills in.
Value seeded_app(const SeededApp& app, std::string_view owner) {
  // Bit 11, that is 2048. It is set as both requested and granted, matching an app whose review is
  // finished.
  constexpr std::uint64_t kSendMessages = std::uint64_t{1} << 11;
  return object({{"id", Value(std::string(app.id))},
                 {"bot_id", Value("0190a1b2-0000-4000-8000-0000000000b1")},
                 {"name", Value(std::string(app.name))},
                 {"username", Value(std::string(app.username))},
                 {"description", Value(std::string(app.description))},
                 {"owner_id", Value(std::string(owner))},
                 {"install_state", Value("installed")},
                 {"pending_request", Value(false)},
                 {"requested_permissions", number(kSendMessages)},
                 {"granted_permissions", number(kSendMessages)},
                 {"intents", number(0)},
                 {"review_note", Value()},
                 {"private_channels", Value(Value::Array{})},
                 {"created_at", Value("2026-11-02T00:00:00Z")}});
}

void seed(Demo& demo) {
  std::string me(Demo::me());
  seed_manager(demo);
  for (auto [user, hire] : {std::pair{me, "2021-03-02"}, std::pair{std::string(kJunho), "2024-06-03"}})
    save_employment(demo, object({{"id", Value(user)},
                                  {"hire_date", Value(hire)},
                                  {"resignation_date", Value()},
                                  {"is_disabled", Value(false)}}));
  for (const auto& app : kSeededApps) demo.store.put(kApps, seeded_app(app, app.owner.empty() ? me : app.owner));
  // One request still pending, so there is something to approve or reject at first start.
  demo.store.put(kScmRequests, parse_json(R"({"id":"0190a1b2-4300-4000-8000-000000000001","provider":"gitlab",
    "origin":"https://gitlab.example.com","status":"pending","channel_id":"0190a1b2-1000-4000-8000-0000000000c1",
    "requester":")" + std::string(kJunho) +
                                          R"(","requested_at":"2026-12-29T05:00:00Z","reviewer":null,
    "reviewed_at":null,"reason":null,"private_ip":null})"));
  // An undecided report by the colleague, with the same fields report_message writes, so it shows
  // in the open list and can be decided.
  demo.store.put(kReports, parse_json(R"({"id":"0190a1b2-4400-4000-8000-000000000001",
    "channel_id":"0190a1b2-1000-4000-8000-0000000000c1","message_id":"01973c5e-8b00-7000-8000-000000000002",
    "reporter_id":")" + std::string(kJunho) +
                                      R"(","reason":"spam","details":"같은 홍보 글이 반복해서 올라옵니다.",
    "content":"반갑습니다","decision":null,"created_at":"2026-12-30T03:00:00Z","decided_at":null})"));
}

// Each star is one path parameter, numbered from the left: in the reports route param(0) is the
// channel and param(1) the message. The handlers rely on this order, so a changed path needs its
// handler changed too.
constexpr AreaRoute kRoutes[] = {
    {"POST", "/api/v1/roles", create_role},
    {"PATCH", "/api/v1/roles/*", update_role},
    {"DELETE", "/api/v1/roles/*", delete_role},
    {"POST", "/api/v1/users", create_user},
    {"PATCH", "/api/v1/users/*", update_user},
    {"PUT", "/api/v1/users/*/roles", set_user_roles},
    {"GET", "/api/v1/admin/employment", list_employment},
    {"PUT", "/api/v1/admin/employment", bulk_employment},
    {"PUT", "/api/v1/admin/employment/*", change_employment},
    {"POST", "/api/v1/channels/*/messages/*/reports", report_message},
    {"GET", "/api/v1/admin/message-reports", list_reports},
    {"PATCH", "/api/v1/admin/message-reports/*", decide_report},
    {"GET", "/api/v1/admin/scm-requests", list_scm},
    {"PATCH", "/api/v1/admin/scm-requests/*", review_scm},
    {"GET", "/api/v1/admin/settings/p2p-relay", get_relay},
    {"PUT", "/api/v1/admin/settings/p2p-relay", put_relay},
    {"GET", "/api/v1/apps", list_apps},
    {"POST", "/api/v1/apps", create_app},
    {"POST", "/api/v1/bots", create_bot},
    {"PATCH", "/api/v1/apps/*", change_app},
    {"DELETE", "/api/v1/apps/*", delete_app},
    {"POST", "/api/v1/apps/*/install-request", request_install},
    {"POST", "/api/v1/apps/*/review", review_app},
    {"DELETE", "/api/v1/apps/*/install", uninstall_app},
    {"POST", "/api/v1/apps/*/token", app_token},
    {"POST", "/api/v1/apps/*/channels", add_app_channel},
    {"DELETE", "/api/v1/apps/*/channels/*", remove_app_channel},
    {"GET", "/api/v1/bots/*/app", get_bot_app},
    {"PUT", "/api/v1/bots/*/app", put_bot_app},
    {"POST", "/api/v1/bots/*/app/secret", bot_secret},
};

}  // namespace

void add_admin_routes(Demo& demo) {
  demo.seed(seed);
  add_routes(demo, kRoutes);
}

}  // namespace qm::testserver::demo
