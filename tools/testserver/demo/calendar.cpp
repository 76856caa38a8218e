// Calendars and their events. A calendar belongs to its owner and is shared with people
// ("view" or "edit"); an event lives in one calendar, a recurring one as its rule (the
// interface lays out the occurrences), with the occurrences changed or removed on their own
// kept as "exdates" of the series. Every change sends calendar_sync to those who see it.

#include <algorithm>
#include <set>

#include "testserver/demo/areas.hpp"
#include "testserver/demo/conversation.hpp"
#include "testserver/demo/records.hpp"
#include "testserver/demo/work.hpp"
#include "testserver/workspace.hpp"
#include "wire/timestamp.hpp"
#include "wire/uuid.hpp"

namespace qm::testserver::demo {
namespace {

using workspace::kJunho;  // the seeded colleague

// The store kinds the records are kept under. Events are not filed under their calendar: each
// names it in calendar_id, so finding a calendar's events means going through the whole kind.
constexpr std::string_view kCalendars = "calendars";
constexpr std::string_view kEvents = "events";
constexpr std::string_view kNoCalendar = "캘린더를 찾을 수 없습니다.";
constexpr std::string_view kNoEvent = "일정을 찾을 수 없습니다.";
// Fixed ids of the two seeded calendars, so that the events made in seed can name the calendar
// they belong to.
constexpr std::string_view kPersonal = "0190a1b2-c000-4000-8000-000000000001";
constexpr std::string_view kTeam = "0190a1b2-c000-4000-8000-000000000002";

// The cap of 7 on color only bounds its length; the handlers run check_color straight after this
// table to test the shape. Hidden is accepted here although it is not stored as a field of its
// own: the PATCH handler turns it into an entry in the calendar's hidden_by list.
const Field kCalendarFields[] = {
    {.name = "name", .required = true, .nullable = false, .min = 1, .max = 50, .label = "캘린더 이름"},
    {.name = "color", .max = 7, .label = "색"},
    {.name = "description", .max = 500, .label = "설명"},
    {.name = "hidden", .type = Type::Bool, .nullable = false, .label = "숨김"},
};

// Used by event_of for new and changed events alike, with the required fields demanded both times.
// A change therefore carries a whole event, not just the fields that differ: an optional field
// left out is reset, not kept. The required marks on starts_at, ends_at and all_day also matter to
// event_of, which reads those values without testing them again.
const Field kEventFields[] = {
    {.name = "calendar_id", .type = Type::Id, .required = true, .nullable = false, .label = "캘린더"},
    {.name = "title", .required = true, .nullable = false, .min = 1, .max = 200, .label = "제목"},
    {.name = "description", .max = 5000, .label = "설명"},
    {.name = "location", .max = 200, .label = "장소"},
    {.name = "all_day", .type = Type::Bool, .required = true, .nullable = false, .label = "종일"},
    {.name = "starts_at", .type = Type::Timestamp, .required = true, .nullable = false, .label = "시작"},
    {.name = "ends_at", .type = Type::Timestamp, .required = true, .nullable = false, .label = "끝"},
    {.name = "tz_offset", .type = Type::Integer, .label = "시간대"},
    {.name = "recurrence", .type = Type::Object, .label = "반복"},
    {.name = "reminders", .type = Type::Array, .max = 5, .label = "알림"},
    {.name = "attendee_ids", .type = Type::IdList, .max = 100, .label = "참석자"},
};

// An exact, case-sensitive match, so "Daily" is not "daily", and an empty string matches only if
// the set lists one.
bool in(std::string_view v, std::initializer_list<std::string_view> set) {
  return std::find(set.begin(), set.end(), v) != set.end();
}

// The caller's role on a calendar: "owner", the share's role, or empty (not shared).
std::string role_of(const Value& cal, const std::string& user) {
  // Tested before the shares, so a share that names the owner could not lower the owner's role.
  if (text(cal, "owner_id") == user) return "owner";
  std::string role;
  // Only shares of the kind "user" give a role here; the loop runs to the end, so of several
  // shares for one person the last would count. The shares route drops such repeats before it
  // stores the list.
  if (const auto* shares = member(cal, "shares"); shares && shares->is<Value::Array>())
    for (const auto& s : shares->as<Value::Array>())
      if (text(s, "kind") == "user" && text(s, "target_id") == user) role = text(s, "role");
  return role;
}

// Hiding is kept on the calendar as a list of the user ids who hid it. A calendar without that
// list counts as shown.
bool hidden_for(const Value& cal, const std::string& user) {
  if (const auto* h = member(cal, "hidden_by"); h && h->is<Value::Array>())
    for (const auto& u : h->as<Value::Array>())
      if (u == Value{user}) return true;
  return false;
}

// The calendar as one person sees it: the role, can_write and hidden are worked out for `user`,
// and the stored hidden_by list is not passed on. Call it only for someone who has a role, since
// can_write merely asks that the role is not "view", which an empty role would also meet.
Value calendar_view(const Value& cal, const std::string& user) {
  std::string role = role_of(cal, user);
  Value out = Value::Object{};
  // A field the record lacks is sent as null, so the reply has the same keys for each calendar.
  // Further down, the shares go to the owner alone and others get null in their place.
  for (std::string_view key : {"id", "name", "color", "description", "owner_id", "owner_name"})
    set(out, key, member(cal, key) ? *member(cal, key) : Value{});
  set(out, "role", role);
  set(out, "can_write", role != "view");
  set(out, "hidden", hidden_for(cal, user));
  set(out, "shares", role == "owner" ? *member(cal, "shares") : Value{});
  return out;
}

// Those who see a calendar's changes: its owner and the people it is shared with.
std::vector<std::string> audience(const Value& cal) {
  // The owner is put in first and needs no share. Without a list of shares the owner is the whole
  // audience.
  std::vector<std::string> out{text(cal, "owner_id")};
  if (const auto* shares = member(cal, "shares"); shares && shares->is<Value::Array>())
    for (const auto& s : shares->as<Value::Array>())
      if (text(s, "kind") == "user") out.push_back(text(s, "target_id"));
  return out;
}

// Attendees are added to the calendar's audience because they may be invited without having any
// role on the calendar. The result depends on the event's present calendar_id and attendees, so a
// handler that changes either has to ask before and after the change. If the calendar is gone,
// only the attendees remain.
std::vector<std::string> event_audience(Demo& demo, const Value& event) {
  auto cal = demo.store.get(kCalendars, text(event, "calendar_id"));
  std::vector<std::string> out = cal ? audience(*cal) : std::vector<std::string>{};
  if (const auto* att = member(event, "attendees"); att && att->is<Value::Array>())
    for (const auto& a : att->as<Value::Array>()) out.push_back(text(a, "user_id"));
  // Unique drops only neighbouring repeats, so the sort has to come first: {b, a, b} becomes {a,
  // b, b} and then {a, b}.
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

// The event carries a null value: it tells the receivers that something changed, not what.
void sync(Demo& demo, std::vector<std::string> users) { demo.emit("calendar_sync", Value{}, std::move(users)); }

// A calendar the caller may see, or the reply to refuse it with.
std::expected<Value, Reply> visible(Demo& demo, const Call& call, std::string_view id) {
  // An unknown id and a calendar the caller has no role on get the same not-found reply, so the
  // answer does not reveal that the calendar exists. Any role passes, "view" included; handlers
  // that need more test the role themselves.
  auto cal = demo.store.get(kCalendars, id);
  if (!cal || role_of(*cal, call.user).empty()) return std::unexpected(not_found(kNoCalendar));
  return *cal;
}

// An empty color is accepted; the POST handler then fills in its default.
std::optional<Reply> check_color(const Value& body) {
  std::string c = text(body, "color");
  if (c.empty()) return std::nullopt;
  // Seven characters, a hash and six hex digits: "#3b82f6" passes, while "3b82f6" fails on its
  // length and "#12345g" on its last letter. The cast to unsigned char is needed because isxdigit
  // is undefined for negative values, which a plain char can hold.
  bool ok = c.size() == 7 && c[0] == '#' &&
            std::all_of(c.begin() + 1, c.end(), [](char ch) { return std::isxdigit(static_cast<unsigned char>(ch)); });
  return ok ? std::nullopt : std::optional<Reply>(bad_request("색은 #RRGGBB 형식으로 적어 주세요."));
}

// A null rule means the event does not repeat. Otherwise freq must be one of the four words, and
// the remaining fields are optional, with null treated like a missing field.
std::optional<Reply> check_recurrence(const Value& r) {
  if (r.is_null()) return std::nullopt;
  if (!in(text(r, "freq"), {"daily", "weekly", "monthly", "yearly"}))
    return bad_request("반복 주기가 올바르지 않습니다.");
  // Both ends are allowed: 1 and 99 pass, 0 and 100 are refused, and so is a value that does not
  // read as an integer.
  if (const auto* i = member(r, "interval"); i && !i->is_null()) {
    auto n = integer(i);
    if (!n || *n < 1 || *n > 99) return bad_request("반복 간격은 1에서 99 사이여야 합니다.");
  }
  if (const auto* c = member(r, "count"); c && !c->is_null()) {
    auto n = integer(c);
    if (!n || *n < 1 || *n > 999) return bad_request("반복 횟수는 1에서 999 사이여야 합니다.");
  }
  // Either a plain date or a full timestamp will do. The event list relies on this pair of forms
  // and tells them apart by length when it compares the end of a series with the start of the
  // range.
  if (const auto* u = member(r, "until"); u && !u->is_null()) {
    const auto* s = u->get_if<std::string>();
    if (!s || (!wire::Date::parse(*s) && !wire::Timestamp::parse(*s)))
      return bad_request("반복 끝 날짜가 올바르지 않습니다.");
  }
  // At most seven entries, each from 0 to 6. An empty list passes, and repeats are not looked for.
  if (const auto* w = member(r, "by_weekday"); w && !w->is_null()) {
    if (!w->is<Value::Array>() || w->as<Value::Array>().size() > 7)
      return bad_request("반복 요일이 올바르지 않습니다.");
    for (const auto& d : w->as<Value::Array>())
      if (auto n = integer(&d); !n || *n < 0 || *n > 6) return bad_request("반복 요일이 올바르지 않습니다.");
  }
  return std::nullopt;
}

// The stored event a payload makes (the caller organizes it), or the reply to refuse it with.
std::expected<Value, Reply> event_of(Demo& demo, const Call& call, const Value& body, const Value* before) {
  // This has to run first: the lines below dereference the parsed times and the all_day field on
  // the strength of it. Nothing is written to the store in this function, so a refusal at any step
  // leaves the records as they were, and the caller does the put.
  if (auto refused = check(body, kEventFields, true)) return std::unexpected(*refused);
  // This looks at the calendar named in the body. When a change moves an event to another
  // calendar, the PATCH handler has tested the right to write on the old one and this tests it on
  // the new one.
  auto cal = visible(demo, call, text(body, "calendar_id"));
  if (!cal) return std::unexpected(cal.error());
  if (role_of(*cal, call.user) == "view") return std::unexpected(forbidden("이 캘린더에 일정을 넣을 권한이 없습니다."));
  auto starts = wire::Timestamp::parse(text(body, "starts_at"));
  auto ends = wire::Timestamp::parse(text(body, "ends_at"));
  // Equal times pass, so an event may have no length.
  if (*ends < *starts) return std::unexpected(bad_request("끝나는 시각이 시작보다 앞섭니다."));
  if (const auto* r = member(body, "recurrence"); r)
    if (auto refused = check_recurrence(*r)) return std::unexpected(*refused);
  Value::Array reminders;
  if (const auto* list = member(body, "reminders"); list && list->is<Value::Array>())
    for (const auto& m : list->as<Value::Array>()) {
      // Each entry must be an integer from 0 to 40320, both included; one bad entry refuses the
      // whole event. When the body has no list, an empty one is stored.
      auto n = integer(&m);
      if (!n || *n < 0 || *n > 40320) return std::unexpected(bad_request("알림 시각이 올바르지 않습니다."));
      reminders.push_back(m);
    }
  // the attendees keep the answers they gave
  Value::Array attendees;
  if (const auto* ids = member(body, "attendee_ids"); ids && ids->is<Value::Array>())
    for (const auto& id : ids->as<Value::Array>()) {
      // Each id starts with a null answer and takes over the old entry if the same person was
      // already invited. If A had said "yes" and B nothing, a body listing A and C stores A with
      // "yes" and C with null, and B's entry is gone.
      Value a = Value::Object{};
      set(a, "user_id", id);
      set(a, "response", Value{});
      if (const auto* old = before ? member(*before, "attendees") : nullptr; old && old->is<Value::Array>())
        for (const auto& o : old->as<Value::Array>())
          if (*member(o, "user_id") == id) a = o;
      attendees.push_back(std::move(a));
    }
  // Starting from a copy of the old event keeps what the body has no say in: the id, the
  // organizer, the time it was made, the link to a series and the exdates.
  Value e = before ? *before : Value{Value::Object{}};
  // Identity is given once, when the event is new. The fields set after this block are overwritten
  // on every call.
  if (!before) {
    set(e, "id", new_id());
    set(e, "organizer_id", call.user);
    set(e, "recurring_event_id", Value{});
    set(e, "created_at", now());
  }
  set(e, "calendar_id", text(body, "calendar_id"));
  set(e, "title", text(body, "title"));
  set(e, "description", text(body, "description"));
  set(e, "location", text(body, "location"));
  set(e, "all_day", *member(body, "all_day"));
  set(e, "starts_at", text(body, "starts_at"));
  set(e, "ends_at", text(body, "ends_at"));
  set(e, "tz_offset", member(body, "tz_offset") ? *member(body, "tz_offset") : Value{std::uint64_t{0}});
  set(e, "recurrence", member(body, "recurrence") ? *member(body, "recurrence") : Value{});
  set(e, "reminders", std::move(reminders));
  set(e, "attendees", std::move(attendees));
  set(e, "updated_at", now());
  return e;
}

// Whether the caller may see the event: through its calendar or as an attendee.
bool sees(Demo& demo, const std::string& user, const Value& e) {
  // Two separate ways in: any role on the calendar, or a place among the attendees. The second
  // holds even if the calendar is not shared with the user or cannot be found.
  auto cal = demo.store.get(kCalendars, text(e, "calendar_id"));
  if (cal && !role_of(*cal, user).empty()) return true;
  const auto* att = member(e, "attendees");
  return att && att->is<Value::Array>() &&
         std::any_of(att->as<Value::Array>().begin(), att->as<Value::Array>().end(),
                     [&](const Value& a) { return text(a, "user_id") == user; });
}

// Narrower than sees: being an attendee is not enough, and neither is a "view" share. The handlers
// ask sees first and writes second, so someone who can see an event but not change it is told that
// it is forbidden, not that it does not exist.
bool writes(Demo& demo, const std::string& user, const Value& e) {
  auto cal = demo.store.get(kCalendars, text(e, "calendar_id"));
  return cal && !role_of(*cal, user).empty() && role_of(*cal, user) != "view";
}

// The series ends before the occurrence that starts at `at`.
void end_before(Value& series, const wire::Timestamp& at) {
  // The new end is one second before `at`: an occurrence starting at 01:00:00 gives an until of
  // 00:59:59, so that occurrence falls outside the series. The count is cleared because the end is
  // now given by until. The series must have a rule, as the recurrence is read without a test;
  // both callers come here only for events that repeat.
  Value r = *member(series, "recurrence");
  wire::Timestamp until{at.seconds - 1, 0};
  set(r, "until", until.to_string());
  set(r, "count", Value{});
  set(series, "recurrence", std::move(r));
}

// Adds one start time to the occurrences left out of the series. The list is made on first use,
// because event_of does not create one for a new event.
void skip(Value& series, const std::string& at) {
  Value list = member(series, "exdates") ? *member(series, "exdates") : Value{Value::Array{}};
  list.as<Value::Array>().push_back(at);
  set(series, "exdates", std::move(list));
}

// The scope and occurrence of a change or delete of a recurring event; none for the whole.
struct Scope {
  // The default means the whole event. `at` holds a value exactly when scope is "this" or
  // "following", which is why the handlers dereference it in those branches without a test.
  std::string scope = "all";
  std::optional<wire::Timestamp> at;
};

// An empty scope and "all" both give the default, and the occurrence sent along with them is not
// even parsed. The other two need a start time that parses, otherwise the request is refused.
std::expected<Scope, Reply> scope_of(std::string scope, std::string at) {
  if (scope.empty()) return Scope{};
  if (!in(scope, {"this", "following", "all"})) return std::unexpected(bad_request("바꿀 범위가 올바르지 않습니다."));
  if (scope == "all") return Scope{};
  auto t = wire::Timestamp::parse(at);
  if (!t) return std::unexpected(bad_request("반복 일정의 어느 날인지 알 수 없습니다."));
  return Scope{scope, *t};
}

// Builds the record for both the seed and the POST handler. The empty hidden_by list is not
// decoration: the PATCH handler reads it as an array without testing that it is there.
Value calendar(std::string_view id, std::string_view name, std::string_view color, std::string_view owner,
               std::string_view owner_name, Value::Array shares) {
  Value c = Value::Object{};
  set(c, "id", std::string(id));
  set(c, "name", std::string(name));
  set(c, "color", std::string(color));
  set(c, "description", "");
  set(c, "owner_id", std::string(owner));
  set(c, "owner_name", std::string(owner_name));
  set(c, "shares", std::move(shares));
  set(c, "hidden_by", Value::Array{});
  return c;
}

// The one shape of a share that role_of and audience read.
Value share(std::string_view kind, std::string_view target, std::string_view role) {
  Value s = Value::Object{};
  set(s, "kind", std::string(kind));
  set(s, "target_id", std::string(target));
  set(s, "role", std::string(role));
  return s;
}

// This week's demo events, around the day the workspace was made.
void seed(Demo& demo) {
  std::string me(Demo::me());
  // The two calendars cover both sides of sharing: the first belongs to the demo user and is
  // shared out for viewing, the second belongs to the colleague and the demo user may edit it.
  demo.store.put(kCalendars, calendar(kPersonal, "내 일정", "#3b82f6", me, display_name(demo, me),
                                      {share("user", kJunho, "view")}));
  demo.store.put(kCalendars, calendar(kTeam, "개발팀", "#10b981", kJunho, "박준호", {share("user", me, "edit")}));
  // Integer division drops the time of day, leaving the midnight that starts the current UTC day:
  // second 100000 becomes 86400.
  auto today = wire::Timestamp::parse(now())->seconds / 86400 * 86400;
  // Hours are given on a clock nine hours ahead of UTC. Day 1 at hour 14 is today plus 86400 plus
  // 18000 seconds, that is 05:00 UTC tomorrow.
  auto at = [&](int day, int hour) {
    return wire::Timestamp{today + day * 86400 + hour * 3600 - 9 * 3600, 0}.to_string();
  };
  // Day counts from today, hour is the start on that same clock, and hours is the length of the
  // event.
  struct Seed {
    std::string_view id, calendar, title, location;
    int day, hour, hours;
    bool weekly;
  };
  const Seed seeds[] = {
      {"0190a1b2-e000-4000-8000-000000000001", kTeam, "주간 회의", "대회의실", 0, 10, 1, true},
      {"0190a1b2-e000-4000-8000-000000000002", kPersonal, "고객사 미팅", "본사 3층", 1, 14, 1, false},
      {"0190a1b2-e000-4000-8000-000000000003", kTeam, "배포", "", 3, 16, 2, false},
      {"0190a1b2-e000-4000-8000-000000000004", kPersonal, "점심 약속", "정문 앞 식당", 2, 12, 1, false},
  };
  // These records go straight into the store without passing through event_of, so they have to
  // hold by themselves the fields and types that the handlers read.
  for (const auto& s : seeds) {
    Value e = Value::Object{};
    set(e, "id", std::string(s.id));
    set(e, "calendar_id", std::string(s.calendar));
    set(e, "title", std::string(s.title));
    set(e, "description", "");
    set(e, "location", std::string(s.location));
    set(e, "all_day", false);
    set(e, "starts_at", at(s.day, s.hour));
    set(e, "ends_at", at(s.day, s.hour + s.hours));
    set(e, "tz_offset", std::uint64_t{540});
    // The rule is built for each seed but stored only for the weekly one; the others get null,
    // which the handlers read as not repeating.
    Value rule = Value::Object{};
    set(rule, "freq", "weekly");
    set(rule, "interval", std::uint64_t{1});
    set(rule, "until", Value{});
    set(rule, "count", Value{});
    set(e, "recurrence", s.weekly ? rule : Value{});
    set(e, "reminders", Value::Array{Value{std::uint64_t{10}}});
    // Only events on the team calendar have the colleague as attendee and organizer. The personal
    // ones have no attendees and belong to the demo user.
    Value junho = Value::Object{};
    set(junho, "user_id", std::string(kJunho));
    set(junho, "response", "yes");
    set(e, "attendees", s.calendar == kTeam ? Value::Array{junho} : Value::Array{});
    set(e, "organizer_id", s.calendar == kTeam ? std::string(kJunho) : me);
    set(e, "recurring_event_id", Value{});
    set(e, "updated_at", now());
    demo.store.put(kEvents, e);
  }
}

}  // namespace

// Each handler holds `demo` by reference, so the Demo has to outlive the routes registered here.
void add_calendar_routes(Demo& demo) {
  demo.seed(seed);
  demo.route("GET", "/api/v1/calendars", [&demo](const Call& call) -> Reply {
    // A calendar the caller has hidden stays in the list, with its hidden flag set; only those
    // without a role are left out.
    Value::Array out;
    for (const auto& c : demo.store.list(kCalendars))
      if (!role_of(c, call.user).empty()) out.push_back(calendar_view(c, call.user));
    return json_reply(200, Value{std::move(out)});
  });
  demo.route("POST", "/api/v1/calendars", [&demo](const Call& call) -> Reply {
    auto body = object_body(call.request);
    if (!body) return body.error();
    if (auto refused = check(*body, kCalendarFields, true)) return *refused;
    if (auto refused = check_color(*body)) return *refused;
    std::string color = text(*body, "color");
    // The empty braces are the shares: a new calendar is seen by nobody but its owner, which is
    // why the sync below goes to the caller alone.
    Value c = calendar(new_id(), text(*body, "name"), color.empty() ? "#3b82f6" : color, call.user,
                       display_name(demo, call.user), {});
    set(c, "description", text(*body, "description"));
    demo.store.put(kCalendars, c);
    sync(demo, {call.user});
    return json_reply(201, calendar_view(c, call.user));
  });
  demo.route("PATCH", "/api/v1/calendars/*", [&demo](const Call& call) -> Reply {
    // Any role is enough to get past this point, because someone with a "view" share may still
    // hide the calendar. Ownership is asked for field by field below.
    auto cal = visible(demo, call, call.param(0));
    if (!cal) return cal.error();
    auto body = object_body(call.request);
    if (!body) return body.error();
    if (auto refused = check(*body, kCalendarFields, false)) return *refused;
    if (auto refused = check_color(*body)) return *refused;
    bool owner = role_of(*cal, call.user) == "owner";
    // Sending any of these keys requires the owner, even if the value would stay the same. The
    // refusal comes before the put, so a request mixing a forbidden field with hidden changes
    // nothing. A null is stored as an empty string.
    for (std::string_view key : {"name", "color", "description"})
      if (const auto* v = member(*body, key)) {
        if (!owner) return forbidden("캘린더를 만든 사람만 바꿀 수 있습니다.");
        set(*cal, key, v->is_null() ? Value{""} : *v);
      }
    // hiding is each person's own choice
    if (const auto* h = member(*body, "hidden")) {
      // The list is rebuilt without the caller, who is then added back only for true. Hiding twice
      // therefore leaves one entry, and false simply takes it out.
      Value::Array who;
      for (const auto& u : member(*cal, "hidden_by")->as<Value::Array>())
        if (u != Value{call.user}) who.push_back(u);
      if (*h == Value{true}) who.push_back(call.user);
      set(*cal, "hidden_by", std::move(who));
    }
    demo.store.put(kCalendars, *cal);
    // A body with nothing but hidden concerns the caller alone, so nobody else is told. {"hidden":
    // true} goes to one person; the same body with a color as well goes to the whole audience.
    sync(demo,
         member(*body, "hidden") && body->as<Value::Object>().size() == 1 ? std::vector{call.user} : audience(*cal));
    return json_reply(200, calendar_view(*cal, call.user));
  });
  demo.route("PUT", "/api/v1/calendars/*/shares", [&demo](const Call& call) -> Reply {
    auto cal = visible(demo, call, call.param(0));
    if (!cal) return cal.error();
    // Someone the calendar is shared with gets this refusal, while someone who cannot see it has
    // already been answered with not found.
    if (role_of(*cal, call.user) != "owner") return forbidden("캘린더를 만든 사람만 공유를 바꿀 수 있습니다.");
    auto body = object_body(call.request);
    if (!body) return body.error();
    // The list sent replaces the stored one completely, so an empty list ends all sharing.
    const auto* list = member(*body, "shares");
    if (!list || !list->is<Value::Array>() || list->as<Value::Array>().size() > 100)
      return bad_request("공유 목록이 올바르지 않습니다.");
    Value::Array shares;
    std::set<std::string> seen;
    // One bad entry refuses the whole list; the new shares are collected on the side and stored
    // only after the loop.
    for (const auto& s : list->as<Value::Array>()) {
      std::string kind = text(s, "kind"), target = text(s, "target_id"), role = text(s, "role");
      if (!in(kind, {"user", "group", "org_unit"}) || !wire::Uuid::parse(target) || !in(role, {"view", "edit"}))
        return bad_request("공유 대상이 올바르지 않습니다.");
      // The first entry for a target counts: a person listed with "view" and then "edit" keeps
      // "view". The caller, who is the owner here, is left out, so the owner is not stored as a
      // share.
      if (!seen.insert(kind + target).second || target == call.user) continue;
      shares.push_back(share(kind, target, role));
    }
    // Taken before the shares are replaced, so that people who have just lost access are told as
    // well as those who still have it or gained it.
    std::vector<std::string> before = audience(*cal);
    set(*cal, "shares", std::move(shares));
    demo.store.put(kCalendars, *cal);
    std::vector<std::string> users = audience(*cal);
    users.insert(users.end(), before.begin(), before.end());
    sync(demo, users);
    return json_reply(200, calendar_view(*cal, call.user));
  });
  demo.route("DELETE", "/api/v1/calendars/*", [&demo](const Call& call) -> Reply {
    auto cal = visible(demo, call, call.param(0));
    if (!cal) return cal.error();
    if (role_of(*cal, call.user) != "owner") return forbidden("캘린더를 만든 사람만 지울 수 있습니다.");
    // The events are removed with their calendar inside one transaction, since an event whose
    // calendar is gone would have nothing left to take its roles from.
    Store::Transaction tx(demo.store);
    for (const auto& e : demo.store.list(kEvents))
      if (text(e, "calendar_id") == call.param(0)) demo.store.remove(kEvents, text(e, "id"));
    demo.store.remove(kCalendars, call.param(0));
    // Works after the removal because it reads the calendar fetched at the start and not the
    // store.
    sync(demo, audience(*cal));
    return no_content();
  });

  demo.route("GET", "/api/v1/events", [&demo](const Call& call) -> Reply {
    // Both ends of the range are optional, and a missing one leaves that side open.
    std::string from = query(call.request, "from"), to = query(call.request, "to");
    // Text that does not parse becomes a time of -1 seconds, which the test below refuses; an
    // empty parameter stays without a value and is let through. Any time before second zero is
    // refused by the same test.
    auto f = from.empty() ? std::optional<wire::Timestamp>{}
                          : std::optional(wire::Timestamp::parse(from).value_or(wire::Timestamp{-1, 0}));
    auto t = to.empty() ? std::optional<wire::Timestamp>{}
                        : std::optional(wire::Timestamp::parse(to).value_or(wire::Timestamp{-1, 0}));
    if ((f && f->seconds < 0) || (t && t->seconds < 0)) return bad_request("조회 기간이 올바르지 않습니다.");
    Value::Array out;
    for (const auto& e : demo.store.list(kEvents)) {
      if (!sees(demo, call.user, e)) continue;
      auto starts = wire::Timestamp::parse(text(e, "starts_at"));
      auto ends = wire::Timestamp::parse(text(e, "ends_at"));
      // An event whose times cannot be read is left out and does not fail the whole list.
      if (!starts || !ends) continue;
      const auto* rule = member(e, "recurrence");
      bool repeats = rule && !rule->is_null();
      // The range excludes its end: an event starting exactly at `to` is not returned. This holds
      // for a series too, whose starts_at is taken as its earliest occurrence.
      if (t && *starts >= *t) continue;
      // An event that ends exactly at `from` is kept. A series is exempt, because ends_at belongs
      // to its first occurrence and later ones may still fall in the range.
      if (f && !repeats && *ends < *f) continue;
      if (f && repeats) {
        // An until of ten characters is a plain date and counts to the end of that day:
        // "2026-03-10" is compared as 2026-03-10T23:59:59Z. Without an until that parses, the
        // series is returned. The count is not looked at here, so a series limited only by count
        // is sent whenever it starts before `to`.
        std::string until = text(*rule, "until");
        auto u = until.size() == 10 ? wire::Timestamp::parse(until + "T23:59:59Z") : wire::Timestamp::parse(until);
        if (u && *u < *f) continue;
      }
      out.push_back(e);
    }
    return json_reply(200, Value{std::move(out)});
  });
  demo.route("GET", "/api/v1/events/*", [&demo](const Call& call) -> Reply {
    auto e = demo.store.get(kEvents, call.param(0));
    // An event the caller may not see gets the same reply as one that does not exist.
    return e && sees(demo, call.user, *e) ? json_reply(200, *e) : not_found(kNoEvent);
  });
  demo.route("POST", "/api/v1/events", [&demo](const Call& call) -> Reply {
    auto body = object_body(call.request);
    if (!body) return body.error();
    // The null pointer asks for a new event: a fresh id, the caller as organizer, and no answers
    // from the attendees yet.
    auto e = event_of(demo, call, *body, nullptr);
    if (!e) return e.error();
    demo.store.put(kEvents, *e);
    sync(demo, event_audience(demo, *e));
    return json_reply(201, *e);
  });
  demo.route("PATCH", "/api/v1/events/*", [&demo](const Call& call) -> Reply {
    auto before = demo.store.get(kEvents, call.param(0));
    if (!before || !sees(demo, call.user, *before)) return not_found(kNoEvent);
    if (!writes(demo, call.user, *before)) return forbidden("이 일정을 바꿀 권한이 없습니다.");
    auto body = object_body(call.request);
    if (!body) return body.error();
    // Two forms of body are accepted: an object with the event under "event" beside scope and
    // occurrence_start, or the bare event, which changes the whole.
    const Value* inner = member(*body, "event");
    auto scope = inner ? scope_of(text(*body, "scope"), text(*body, "occurrence_start")) : Scope{};
    if (!scope) return scope.error();
    const Value& payload = inner ? *inner : *body;
    // Collected before anything changes, so that attendees who are dropped, or the people of a
    // calendar the event leaves, are told as well.
    std::vector<std::string> users = event_audience(demo, *before);
    Store::Transaction tx(demo.store);  // the occurrence and its series change together
    Value series = *before;
    Value answer;
    // The scope only matters for an event that repeats; "this" or "following" on a single event is
    // handled as a change of the whole.
    bool repeats = member(series, "recurrence") && !member(series, "recurrence")->is_null();
    if (scope->scope == "all" || !repeats) {
      auto e = event_of(demo, call, payload, &*before);
      if (!e) return e.error();
      answer = *e;
    } else {
      // the changed occurrence (or the rest of the series) becomes an event of its own
      auto e = event_of(demo, call, payload, nullptr);
      // Built without the old event, the new one has its own id, the caller as organizer and
      // attendees without answers. Its recurring_event_id points back to the series it came from.
      if (!e) return e.error();
      set(*e, "recurring_event_id", call.param(0));
      // For "this", the new event gets no rule and the series lists the old start as left out. For
      // "following", the new event keeps the rule sent in the payload and the series stops before
      // the occurrence: split at the 5th, 01:00:00, the old series ends on the 5th at 00:59:59.
      if (scope->scope == "this") {
        set(*e, "recurrence", Value{});
        skip(series, scope->at->to_string());
      } else {
        end_before(series, *scope->at);
      }
      set(series, "updated_at", now());
      demo.store.put(kEvents, *e);
      // After a split the reply holds the shortened or thinned-out series, not the event that was
      // split off.
      answer = series;
    }
    // In both cases this writes under the original id: the rebuilt event for a change of the
    // whole, or the series with its new limits.
    demo.store.put(kEvents, scope->scope == "all" || !repeats ? answer : series);
    auto after = event_audience(demo, answer);
    users.insert(users.end(), after.begin(), after.end());
    sync(demo, users);
    return json_reply(200, answer);
  });
  demo.route("PUT", "/api/v1/events/*/rsvp", [&demo](const Call& call) -> Reply {
    auto e = demo.store.get(kEvents, call.param(0));
    // Seeing the event is enough here and the right to write is not asked for, since the only
    // thing that changes is the caller's own answer.
    if (!e || !sees(demo, call.user, *e)) return not_found(kNoEvent);
    auto body = object_body(call.request);
    if (!body) return body.error();
    std::string response = text(*body, "response");
    if (!in(response, {"yes", "maybe", "no"})) return bad_request("참석 여부가 올바르지 않습니다.");
    // The answer is set on this list, which then has to be put back on the event and stored; a
    // response set here alone would be lost.
    Value attendees = member(*e, "attendees") ? *member(*e, "attendees") : Value{Value::Array{}};
    bool found = false;
    if (attendees.is<Value::Array>())
      for (auto& a : attendees.as<Value::Array>())
        if (text(a, "user_id") == call.user) {
          set(a, "response", response);
          found = true;
        }
    // Reached by people who see the event through its calendar but are not among its attendees.
    if (!found) return forbidden("초대받은 일정에만 참석 여부를 답할 수 있습니다.");
    set(*e, "attendees", std::move(attendees));
    set(*e, "updated_at", now());
    demo.store.put(kEvents, *e);
    sync(demo, event_audience(demo, *e));
    return json_reply(200, *e);
  });
  demo.route("POST", "/api/v1/events/*/share", [&demo](const Call& call) -> Reply {
    auto e = demo.store.get(kEvents, call.param(0));
    if (!e || !sees(demo, call.user, *e)) return not_found(kNoEvent);
    auto body = object_body(call.request);
    if (!body) return body.error();
    std::string channel = text(*body, "channel_id");
    // Only the form of the id is tested here. Whether the caller can post to that channel is for
    // post_message to decide, and its refusal is returned as it is.
    if (!wire::Uuid::parse(channel)) return bad_request("일정을 보낼 채널을 골라 주세요.");
    // Without an occurrence the event's own start is used, which for a series is the first one.
    std::string at = text(*body, "occurrence_start").empty() ? text(*e, "starts_at") : text(*body, "occurrence_start");
    // The separator belongs to the place, so an event without a location gives "title · start"
    // with nothing trailing.
    std::string where = text(*e, "location").empty() ? "" : " · " + text(*e, "location");
    Value message = Value::Object{};
    set(message, "content", "📅 " + text(*e, "title") + " · " + at + where);
    if (auto posted = post_message(demo, channel, call.user, message); !posted) return posted.error();
    return no_content();
  });
  demo.route("DELETE", "/api/v1/events/*", [&demo](const Call& call) -> Reply {
    auto e = demo.store.get(kEvents, call.param(0));
    if (!e || !sees(demo, call.user, *e)) return not_found(kNoEvent);
    if (!writes(demo, call.user, *e)) return forbidden("이 일정을 지울 권한이 없습니다.");
    // For a delete, the scope and the occurrence come from the query string, not from a body as in
    // PATCH.
    auto scope = scope_of(query(call.request, "scope"), query(call.request, "occurrence_start"));
    if (!scope) return scope.error();
    std::vector<std::string> users = event_audience(demo, *e);
    bool repeats = member(*e, "recurrence") && !member(*e, "recurrence")->is_null();
    // Removing part of a series only edits it: one more left-out start for "this", an earlier end
    // for "following". The record itself goes only for the whole or for an event that does not
    // repeat.
    if (scope->scope == "all" || !repeats) {
      demo.store.remove(kEvents, call.param(0));
    } else {
      if (scope->scope == "this")
        skip(*e, scope->at->to_string());
      else
        end_before(*e, *scope->at);
      set(*e, "updated_at", now());
      demo.store.put(kEvents, *e);
    }
    sync(demo, users);
    return no_content();
  });
}

}  // namespace qm::testserver::demo
