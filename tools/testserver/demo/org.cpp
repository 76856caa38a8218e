// The organisation chart (units under their parents, each with an optional leader, and the
// people placed in them) and user groups, the handles people mention as a team.

#include <algorithm>

#include "testserver/demo/areas.hpp"
#include "testserver/demo/ordered.hpp"
#include "testserver/workspace.hpp"

namespace qm::testserver::demo {

namespace {

using workspace::kJunho;  // the seeded colleague

constexpr std::string_view kUnits = "org_units";
constexpr std::string_view kGroups = "groups";

// Whether `unit` lies under (or is) `ancestor`.
bool under(Demo& demo, std::string unit, std::string_view ancestor) {
  // Climbs through parent_id, using `unit` as the cursor. A unit at the top or one not in the
  // store ends the climb with false, and the limit of 64 steps ends it should the stored parents
  // form a loop.
  for (int depth = 0; !unit.empty() && depth < 64; ++depth) {
    if (unit == ancestor) return true;
    auto u = demo.store.get(kUnits, unit);
    unit = u ? text(*u, "parent_id") : std::string();
  }
  return false;
}

// The hook behind create and change of a unit. A member left out of the body stays as it is on a
// change and becomes null on a create, so units made here have both members.
std::optional<Reply> fill_unit(Demo& demo, const Call&, Value& unit, const Value& body, const Value* before) {
  // Checked with creating as false in both cases, because neither member is required.
  static const Field kRules[] = {{.name = "parent_id", .type = Type::Id}, {.name = "leader_id", .type = Type::Id}};
  if (auto bad = check(body, kRules, false)) return bad;
  // A parent_id that is present but null is valid and moves the unit to the top level.
  if (const Value* p = member(body, "parent_id")) {
    std::string parent = text(body, "parent_id");
    if (!parent.empty() && !demo.store.get(kUnits, parent)) return not_found("상위 부서를 찾을 수 없습니다.");
    // Climbs from the new parent: meeting the unit itself on the way would close a loop. Moving
    // 기술본부 under 플랫폼팀 is refused, since the parent of 플랫폼팀 is 기술본부. The test also catches a unit
    // named as its own parent. A new unit has nothing below it, so a create skips this.
    if (before && !parent.empty() && under(demo, parent, text(unit, "id")))
      return bad_request("부서를 그 아래 부서로 옮길 수 없습니다.");
    set(unit, "parent_id", *p);
  } else if (!before) {
    set(unit, "parent_id", Value());
  }
  if (const Value* l = member(body, "leader_id")) {
    // Null clears the leader and needs no lookup; an id has to belong to an existing member.
    if (!l->is_null() && !member_record(demo, text(body, "leader_id")))
      return not_found("조직장으로 지정할 사람을 찾을 수 없습니다.");
    set(unit, "leader_id", *l);
  } else if (!before) {
    set(unit, "leader_id", Value());
  }
  return std::nullopt;
}

// Refuses while another unit names this one as its parent, and tests that before the first write.
// The people placed in the unit then lose their org_unit_id, so that no profile points at a unit
// that is gone; their department text is not changed.
std::optional<Reply> removing_unit(Demo& demo, const Call&, const Value& unit) {
  std::string id = text(unit, "id");
  for (const auto& u : demo.store.list(kUnits))
    if (text(u, "parent_id") == id)
      return conflict("하위 부서가 있는 부서는 지울 수 없습니다. 하위 부서를 먼저 옮기세요.");
  // Takes each member by value, because the profile is edited in a copy, put back into the member
  // and saved as a whole.
  for (auto m : members(demo)) {
    Value p = profile_of(m);
    if (text(p, "org_unit_id") != id) continue;
    set(p, "org_unit_id", Value());
    set(m, "profile", std::move(p));
    save_member(demo, m);
  }
  return std::nullopt;
}

// per_user keeps its default of false, so there is one chart for everybody. With parent_id as the
// parent key, positions count from 0 under each parent.
Ordered units_list() {
  return {.path = "/api/v1/org/units",
          .kind = std::string(kUnits),
          .event = "org_update",
          .permission = Permission::ManageOrg,
          .label = "부서 이름",
          .not_found = "부서를 찾을 수 없습니다.",
          .parent_key = "parent_id",
          .fill = fill_unit,
          .removing = removing_unit};
}

// PUT /org/members: [{"user_id","org_unit_id"}], every placement checked before any is made.
Reply place_members(Demo& demo, const Call& call) {
  if (auto refused = require(demo, call, Permission::ManageOrg)) return *refused;
  // Between 1 and 500 rows are accepted; an empty array is refused like a body that does not
  // parse.
  auto parsed = wire::parse_value(call.request.body);
  if (!parsed || !parsed->is<Value::Array>() || parsed->as<Value::Array>().empty() ||
      parsed->as<Value::Array>().size() > 500)
    return bad_request("배치할 사람을 읽을 수 없습니다.");
  // Keeps the whole unit record, not just its id, because the second pass also copies the unit's
  // name into the profile.
  std::vector<std::pair<Value, Value>> changes;  // member, unit (null: none)
  for (const auto& row : parsed->as<Value::Array>()) {
    auto m = member_record(demo, text(row, "user_id"));
    if (!m) return not_found("사람을 찾을 수 없습니다.");
    std::string unit = text(row, "org_unit_id");
    const Value* given = member(row, "org_unit_id");
    // text() alone cannot tell a null from a missing member, so the member is looked at too. Null
    // takes the person out of a unit, while a missing member or an empty string is a bad request.
    if (!given || (!given->is_null() && unit.empty())) return bad_request("부서를 확인해 주세요.");
    std::optional<Value> u = unit.empty() ? std::nullopt : demo.store.get(kUnits, unit);
    if (!unit.empty() && !u) return not_found("부서를 찾을 수 없습니다.");
    changes.emplace_back(std::move(*m), u ? *u : Value());
  }
  // Opened only after every row has passed, so the refusals above have nothing to undo. A person
  // named in two rows is saved twice, in row order.
  Store::Transaction tx(demo.store);
  for (auto& [m, unit] : changes) {
    Value p = profile_of(m);
    set(p, "org_unit_id", unit.is_null() ? Value() : Value(text(unit, "id")));
    // department follows the unit's name on a placement and keeps its old text when the unit is
    // cleared.
    if (!unit.is_null()) set(p, "department", Value(text(unit, "name")));
    set(m, "profile", std::move(p));
    save_member(demo, m);
  }
  return no_content();
}

// Accepts bytes from 0x80 up, so UTF-8 letters outside ASCII pass: "qa-1" and "품질" are fine, "QA"
// and "a b" are not. The parameter has to be unsigned char, since a signed char would make those
// bytes negative and fail the last comparison.
bool handle_ok(std::string_view h) {
  return !h.empty() && std::all_of(h.begin(), h.end(), [](unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '_' || c == '-' || c >= 0x80;
  });
}

// The checks a group needs beyond the field rules in add_org_routes. They read the handle and
// members from `group` itself, so a change that leaves the handle alone is still compared with the
// other groups.
std::optional<Reply> finish_group(Demo& demo, const Call& call, Value& group, const Value* before) {
  if (auto refused = require(demo, call, Permission::ManageGroups)) return refused;
  std::string handle = text(group, "handle");
  if (!handle_ok(handle)) return bad_request("그룹 핸들은 공백이나 기호 없이 입력하세요.");
  // The group's own id is skipped; otherwise saving it with an unchanged handle would conflict
  // with itself.
  for (const auto& g : demo.store.list(kGroups))
    if (text(g, "handle") == handle && text(g, "id") != text(group, "id"))
      return conflict("이미 쓰고 있는 핸들입니다.");
  // Handles and usernames share one set of names, so that a mention cannot mean both a group and a
  // person.
  for (const auto& m : members(demo)) {
    const Value* u = member(m, "user");
    if (u && text(*u, "username") == handle) return conflict("같은 아이디의 사람이 있어 쓸 수 없는 핸들입니다.");
  }
  for (const auto& id : texts(group, "member_ids"))
    if (!member_record(demo, id)) return not_found("그룹에 넣을 사람을 찾을 수 없습니다.");
  // Gives a new group a null description, so the member is present even when the body left it out.
  if (!before && !member(group, "description")) set(group, "description", Value());
  return std::nullopt;
}

// Looks the group up before removing it, so that an unknown id gets a not-found reply and no
// group_remove event goes out for it.
Reply delete_group(Demo& demo, const Call& call) {
  if (auto refused = require(demo, call, Permission::ManageGroups)) return *refused;
  if (!demo.store.get(kGroups, call.param(0))) return not_found("사용자 그룹을 찾을 수 없습니다.");
  demo.store.remove(kGroups, call.param(0));
  demo.emit("group_remove", object({{"group_id", Value(call.param(0))}}));
  return no_content();
}

constexpr AreaRoute kRoutes[] = {
    {"PUT", "/api/v1/org/members", place_members},
    {"DELETE", "/api/v1/groups/*", delete_group},
};

void seed(Demo& demo) {
  struct Unit {
    std::string_view id, name, parent, leader;
    std::uint64_t position;
  };
  constexpr std::string_view kRoot = "0190a1b2-7000-4000-8000-000000000010";
  constexpr std::string_view kPlatform = "0190a1b2-7000-4000-8000-000000000001";
  // Positions start again under each parent, the same numbering place() keeps: 기술본부 and 경영지원팀 are
  // 0 and 1 at the top, 플랫폼팀 and 품질팀 are 0 and 1 under 기술본부.
  const Unit units[] = {{kRoot, "기술본부", {}, kJunho, 0},
                        {kPlatform, "플랫폼팀", kRoot, kJunho, 0},
                        {"0190a1b2-7000-4000-8000-000000000011", "품질팀", kRoot, {}, 1},
                        {"0190a1b2-7000-4000-8000-000000000012", "경영지원팀", {}, {}, 1}};
  for (const auto& u : units)
    demo.store.put(kUnits, object({{"id", Value(std::string(u.id))},
                                   {"name", Value(std::string(u.name))},
                                   {"position", number(u.position)},
                                   {"parent_id", text_or_null(u.parent)},
                                   {"leader_id", text_or_null(u.leader)}}));
  // the seeded people work in the platform team
  for (auto m : members(demo)) {
    const Value* u = member(m, "user");
    // Bots and records without a user are not placed in the chart.
    if (!u || flag(*u, "is_bot")) continue;
    Value p = profile_of(m);
    // Someone who already has a unit keeps it.
    if (!text(p, "org_unit_id").empty()) continue;
    set(p, "org_unit_id", Value(std::string(kPlatform)));
    set(p, "department", Value("플랫폼팀"));
    set(m, "profile", std::move(p));
    save_member(demo, m);
  }
  // The two member ids are spliced into the JSON text as they are, so they must not contain quotes
  // or backslashes.
  demo.store.put(kGroups, parse_json(R"({"id":"0190a1b2-6000-4000-8000-000000000001","handle":"platform",
    "name":"플랫폼팀","description":"플랫폼 개발","member_ids":[")" +
                                     std::string(Demo::me()) + R"(",")" + std::string(kJunho) + R"("]})"));
}

}  // namespace

void add_org_routes(Demo& demo) {
  // The seed places the people that members() returns when it runs, so they have to be in the
  // store by then.
  demo.seed(seed);
  add_ordered(demo, units_list());
  add_routes(demo, kRoutes);
  // The collection's own removal is switched off because kRoutes has the DELETE route, with its
  // permission check and event. The finish hook holds `demo` by reference, so `demo` must outlive
  // the collection.
  add_collection(
      demo, {.path = "/api/v1/groups",
             .kind = std::string(kGroups),
             .not_found = "사용자 그룹을 찾을 수 없습니다.",
             .fields = {needed_text("handle", 1, 32, "핸들"),
                        needed_text("name", 1, 40, "그룹 이름"),
                        {.name = "description", .type = Type::Text, .max = 200, .label = "설명"},
                        {.name = "member_ids", .type = Type::IdList, .required = true, .nullable = false, .max = 500}},
             .patchable = {"handle", "name", "description", "member_ids"},
             .finish = [&demo](const Call& call, Value& group,
                               const Value* before) { return finish_group(demo, call, group, before); },
             .upsert_event = "group_upsert",
             .remove = false});
}

}  // namespace qm::testserver::demo
