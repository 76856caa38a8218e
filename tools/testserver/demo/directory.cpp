/*
 * Keeps people, accounts, roles, employment and channels in the store and works out what each user
 * may do. The member record is what everyone sees, while the account record is sent to its own
 * user and holds copies of the member's user and roles plus computed permissions. After a change
 * to a member or a role, refresh_account or refresh_accounts must run to bring those copies up to
 * date. The save functions for members, accounts and channels store first and then emit, so
 * listeners find the new state in the store.
 */
#include "testserver/demo/directory.hpp"

#include <algorithm>

namespace qm::testserver::demo {

namespace {

// Where the workspace area keeps people, roles and channels.
constexpr std::string_view kMembers = "members";
constexpr std::string_view kRoles = "roles";
constexpr std::string_view kChannels = "channels";
constexpr std::string_view kEmployment = "employment";
constexpr std::string_view kAccounts = "accounts";
constexpr std::string_view kOverwrites = "overwrites";  // under the channel, keyed "<channel>:<kind>:<target>"

// The id sits inside the nested "user" object. The parameter hides the function member(), hence
// the qualified call.
std::string user_id(const Value& member) {
  const Value* user = demo::member(member, "user");
  return user ? text(*user, "id") : std::string();
}

}  // namespace

Value object(std::initializer_list<Value::Member> members) { return Value(Value::Object(members)); }
Value number(std::uint64_t n) { return Value(n); }
Value text_or_null(std::string_view s) { return s.empty() ? Value() : Value(std::string(s)); }

Value strings(const std::vector<std::string>& items) {
  Value::Array out;
  for (const auto& s : items) out.emplace_back(s);
  return Value(std::move(out));
}

std::vector<std::string> texts(const Value& object, std::string_view key) {
  std::vector<std::string> out;
  const Value* v = member(object, key);
  if (const auto* a = v ? v->get_if<Value::Array>() : nullptr)
    for (const auto& x : *a)
      if (const auto* s = x.get_if<std::string>()) out.push_back(*s);
  return out;
}

std::uint64_t count(const Value& object, std::string_view key, std::uint64_t fallback) {
  const Value* v = member(object, key);
  // Only a value held as an unsigned integer counts; a signed, fractional or text value gives the
  // fallback.
  const auto* n = v ? v->get_if<std::uint64_t>() : nullptr;
  return n ? *n : fallback;
}

bool flag(const Value& object, std::string_view key) {
  const Value* v = member(object, key);
  return v && v->is<bool>() && v->as<bool>();
}

bool contains(const std::vector<std::string>& list, std::string_view item) {
  return std::find(list.begin(), list.end(), item) != list.end();
}

void add_routes(Demo& demo, std::span<const AreaRoute> routes) {
  for (const auto& r : routes)
    demo.route(std::string(r.method), std::string(r.path),
               [&demo, fn = r.handler](const Call& c) { return fn(demo, c); });
}

std::expected<Value, Reply> checked_body(const Call& call, std::span<const Field> rules, bool creating) {
  auto body = object_body(call.request);
  if (!body) return body;
  if (auto bad = check(*body, rules, creating)) return std::unexpected(*bad);
  // Members that no rule names are still in the returned body, so handlers should read only those
  // they expect.
  return body;
}

std::uint64_t permissions_of(const Demo& demo, std::string_view user) {
  auto m = member_record(demo, user);
  // Tested before the roles because default roles apply without being listed; a disabled or
  // unknown user would otherwise still receive their bits.
  if (!m || flag(*m, "is_disabled")) return 0;
  auto ids = texts(*m, "role_ids");
  std::uint64_t bits = 0;
  // Roles only add: a default role with 4 and a listed role with 2 give 6.
  for (const auto& role : demo.store.list(kRoles))
    if (flag(role, "is_default") || contains(ids, text(role, "id"))) bits |= count(role, "permissions");
  return bits;
}

bool holds(Demo& demo, std::string_view user, Permission p) {
  std::uint64_t bits = permissions_of(demo, user);
  // The enum value is a bit position, so a permission numbered 3 tests the mask 8.
  auto bit = [](Permission q) { return std::uint64_t{1} << static_cast<unsigned>(q); };
  return (bits & bit(Permission::Administrator)) != 0 || (bits & bit(p)) != 0;
}

// An empty result means allowed; otherwise the handler must return the reply at once.
std::optional<Reply> require(Demo& demo, const Call& call, Permission p) {
  if (holds(demo, call.user, p)) return std::nullopt;
  return forbidden("이 작업을 할 권한이 없습니다.");
}

// Starts from the workspace permissions, then applies the channel's role overwrites, then the
// user's own, so the most specific one decides.
std::uint64_t channel_permissions(const Demo& demo, const Value& channel, std::string_view user) {
  std::uint64_t bits = permissions_of(demo, user);
  // Bit 0 bypasses the overwrites, so no channel can deny anything to its holder.
  if (bits & 1) return kAllPermissions;
  auto m = member_record(demo, user);
  auto roles = m ? texts(*m, "role_ids") : std::vector<std::string>{};
  // Default roles need not be in role_ids, so they are added here for their overwrites to match.
  for (const auto& r : demo.store.list(kRoles))
    if (flag(r, "is_default")) roles.push_back(text(r, "id"));
  std::uint64_t allow = 0, deny = 0;
  auto overwrites = demo.store.list(kOverwrites, text(channel, "id"));
  for (const auto& o : overwrites)
    if (text(o, "kind") == "role" && contains(roles, text(o, "target_id")))
      allow |= count(o, "allow"), deny |= count(o, "deny");
  // Role overwrites are merged first and allow beats deny, whatever their order. From 6, one role
  // denying 4 and another allowing 4 leave 6; a user overwrite denying 2 then gives 4.
  bits = (bits & ~deny) | allow;
  for (const auto& o : overwrites)
    if (text(o, "kind") == "user" && text(o, "target_id") == user)
      bits = (bits & ~count(o, "deny")) | count(o, "allow");
  return bits;
}

std::optional<Value> account_record(Demo& demo, std::string_view user) { return demo.store.get(kAccounts, user); }

void save_account(Demo& demo, std::string_view user, const Value& record) {
  // Stored under the user's id explicitly, since the record add_person builds has no id at its top
  // level.
  demo.store.put_keyed(kAccounts, user, record);
  demo.emit("me_update", record, {std::string(user)});
}

void refresh_account(Demo& demo, std::string_view user) {
  auto account = account_record(demo, user);
  auto m = member_record(demo, user);
  // Someone without an account or a member record is passed over silently.
  if (!account || !m) return;
  set(*account, "permissions", number(permissions_of(demo, user)));
  if (const Value* ids = member(*m, "role_ids")) set(*account, "role_ids", *ids);
  if (const Value* u = member(*m, "user")) set(*account, "user", *u);
  save_account(demo, user, *account);
}

// For role changes, which can alter the permissions of many members at once. Each refreshed
// account sends its own event.
void refresh_accounts(Demo& demo) {
  for (const auto& m : members(demo))
    if (const Value* u = member(m, "user")) refresh_account(demo, text(*u, "id"));
}

std::vector<Value> members(Demo& demo) { return demo.store.list(kMembers); }

// Leaves the account record alone; call refresh_account as well when the roles or the user part
// changed.
void save_member(Demo& demo, const Value& record) {
  demo.store.put_keyed(kMembers, user_id(record), record);
  demo.emit("member_upsert", record);
}

namespace {

Value default_role_ids(Demo& demo) {
  std::vector<std::string> ids;
  for (const auto& r : demo.store.list(kRoles))
    if (flag(r, "is_default")) ids.push_back(text(r, "id"));
  return strings(ids);
}

}  // namespace

// Only builds the record; nothing is stored or sent until it is saved. The default roles are
// written into role_ids.
Value new_member(Demo& demo, std::string id, std::string username, std::string name, bool bot) {
  return object({{"user", object({{"id", Value(id)},
                                  {"username", Value(std::move(username))},
                                  {"display_name", Value(std::move(name))},
                                  {"avatar_url", Value()},
                                  {"is_bot", Value(bot)}})},
                 {"role_ids", default_role_ids(demo)},
                 {"online", Value(false)},
                 {"auto_away", Value(false)},
                 {"is_disabled", Value(false)},
                 {"profile", parse_json(R"({"job_grade":null,"title":null,"department":null,"responsibilities":null,
                   "work_location":null,"work_hours":null,"bio":null,"org_unit_id":null,"phone":null,"mobile":null,
                   "email":null,"timezone":"Asia/Seoul","status":null,"away":false,"dnd_until":null,"dnd_schedule":null})")}});
}

// The member is saved first because refresh_account needs both records. The account starts with
// permissions 0, and the refresh replaces that with the real value, so the user is sent two
// updates. The record must have "user" and "role_ids", which are dereferenced unchecked.
void add_person(Demo& demo, const Value& record) {
  save_member(demo, record);
  std::string id = user_id(record);
  save_account(demo, id,
               object({{"invisible", Value(false)},
                       {"visibility_revision", Value(std::uint64_t{0})},
                       {"user", *member(record, "user")},
                       {"email", Value(text(profile_of(record), "email"))},
                       {"role_ids", *member(record, "role_ids")},
                       {"permissions", Value(std::uint64_t{0})}}));
  refresh_account(demo, id);
}

std::string name_of(Demo& demo, std::string_view user) {
  std::string name = display_name(demo, user);
  return name.empty() ? "삭제된 사용자" : name;
}

Value profile_of(const Value& m) {
  const Value* p = member(m, "profile");
  // Returns a copy, so a changed profile has to be set back into the member record before saving.
  return p && p->is<Value::Object>() ? *p : Value(Value::Object{});
}

Value employment_record(Demo& demo, std::string_view user) {
  // Without a stored record one is made up from the member but not saved. It carries the id that
  // save_employment stores it by.
  if (auto e = demo.store.get(kEmployment, user)) return *e;
  auto m = member_record(demo, user);
  return object({{"id", Value(std::string(user))},
                 {"hire_date", Value()},
                 {"resignation_date", Value()},
                 {"is_disabled", Value(m && flag(*m, "is_disabled"))}});
}

void save_employment(Demo& demo, const Value& record) { demo.store.put(kEmployment, record); }

std::vector<Value> channels(Demo& demo) { return demo.store.list(kChannels); }

std::optional<Value> channel_record(Demo& demo, std::string_view id) {
  // Lets callers pass an optional channel member straight from text(), where absent reads as
  // empty.
  if (id.empty()) return std::nullopt;
  return demo.store.get(kChannels, id);
}

void save_channel(Demo& demo, const Value& record) {
  demo.store.put(kChannels, record);
  std::string id = text(record, "id");
  bool closed = text(record, "kind") == "dm" || flag(record, "is_private");
  // A channel's view differs per user, so each person gets a separate event instead of one
  // broadcast. Bots are skipped, and a private or dm channel reaches only those in it: with two
  // people inside and one outside, two events go out.
  for (const auto& m : members(demo))
    if (const Value* u = member(m, "user"); u && !flag(*u, "is_bot")) {
      std::string user = text(*u, "id");
      if (!closed || in_channel(demo, id, user)) demo.emit("channel_upsert", channel_view(demo, record, user), {user});
    }
}

}  // namespace qm::testserver::demo
