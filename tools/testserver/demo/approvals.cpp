// Electronic approval and leave: forms, each user's saved approval lines, documents that move
// through their approvers, the evidence attached to them, leave balances in half-day units,
// their grants and the leave calendar. Every change sends "approvals_sync" to the people a
// document concerns (and "leave_calendar_sync" to everyone for leave), so open screens read again.

#include <algorithm>
#include <chrono>
#include <map>

#include "testserver/demo/areas.hpp"
#include "testserver/demo/directory.hpp"
#include "testserver/workspace.hpp"
#include "wire/base64.hpp"

namespace qm::testserver::demo {

namespace {

using workspace::kJunho;  // the seeded colleague

// Store collection names. Documents, forms and allowances are read without a parent, while lines
// hang under a user and grants under a year, so reads and writes of those two must name the same
// parent.
constexpr std::string_view kForms = "approval_forms";
constexpr std::string_view kLines = "approval_lines";  // under their owner
constexpr std::string_view kDocuments = "approval_documents";
constexpr std::string_view kAllowances = "leave_allowances";  // keyed "<year>:<user>"
constexpr std::string_view kGrants = "leave_changes";         // under the year
// Shared by the seeded leave form and the seeded leave document that refers to it. submit
// recognises a leave form by its "kind" and not by this id, so further leave forms work too.
constexpr std::string_view kLeaveForm = "0190a1b2-4100-4000-8000-000000000002";
constexpr std::size_t kPage = 20;
// Base64 spends 4 characters on 3 bytes, so this limit admits about 6 MiB of actual file.
constexpr std::size_t kMostEvidence = 8 * 1024 * 1024;  // Base64 characters
constexpr std::uint64_t kMostAllowance = 100;           // half days: 50 days a year

// ---- dates ----------------------------------------------------------------------------------

using Day = std::chrono::sys_days;

// Empty when the text is no date. ok() has to come before the conversion to sys_days, which would
// otherwise roll an impossible day over: 2026-02-30 would become 2026-03-02.
std::optional<Day> day_of(std::string_view text) {
  auto d = wire::Date::parse(text);
  if (!d) return std::nullopt;
  std::chrono::year_month_day ymd{std::chrono::year(d->year), std::chrono::month(d->month), std::chrono::day(d->day)};
  if (!ymd.ok()) return std::nullopt;
  return Day(ymd);
}

// The inverse of day_of. span_of looks holidays up by this text, so it has to match the YYYY-MM-DD
// keys of the holiday table exactly.
std::string day_text(Day d) {
  std::chrono::year_month_day ymd(d);
  wire::Date out{static_cast<int>(ymd.year()), static_cast<std::uint8_t>(unsigned(ymd.month())),
                 static_cast<std::uint8_t>(unsigned(ymd.day()))};
  return out.to_string();
}

// The date part of the current timestamp: 2026-12-30T01:00:00Z gives 2026-12-30.
std::string today() { return now().substr(0, 10); }

bool weekend(Day d) {
  std::chrono::weekday w(d);
  return w == std::chrono::Saturday || w == std::chrono::Sunday;
}

// The public holidays the demo knows, with their names.
const std::map<std::string, std::string>& holidays() {
  // Built on the first call and shared afterwards. Days outside the listed ones count as ordinary
  // weekdays, so another year needs its own entries here before leave in it is counted with its
  // holidays.
  static const std::map<std::string, std::string> table = {
      {"2026-01-01", "신정"},       {"2026-02-16", "설날 연휴"},      {"2026-02-17", "설날"},
      {"2026-02-18", "설날 연휴"},  {"2026-03-02", "대체공휴일"},     {"2026-05-05", "어린이날"},
      {"2026-05-25", "대체공휴일"}, {"2026-06-03", "지방선거일"},     {"2026-08-17", "대체공휴일"},
      {"2026-09-24", "추석 연휴"},  {"2026-09-25", "추석"},           {"2026-10-05", "대체공휴일"},
      {"2026-10-09", "한글날"},     {"2026-12-25", "성탄절"},         {"2027-01-01", "신정"},
      {"2027-02-08", "설날"},       {"2027-02-09", "설날 연휴"},      {"2027-03-01", "삼일절"},
      {"2027-05-05", "어린이날"},   {"2027-05-13", "부처님 오신 날"}, {"2027-06-06", "현충일"},
      {"2027-08-16", "대체공휴일"}, {"2027-09-14", "추석 연휴"},      {"2027-09-15", "추석"},
      {"2027-09-16", "추석 연휴"},  {"2027-10-04", "대체공휴일"},     {"2027-10-11", "대체공휴일"},
      {"2027-12-27", "대체공휴일"},
  };
  return table;
}

// ---- leave ---------------------------------------------------------------------------------

struct LeaveKind {
  // The key is what requests send and documents store as "leave_kind"; balance and the calendar
  // look the kind up by it again, so changing a key cuts stored documents off from their kind.
  std::string_view key;
  std::string_view name;
  bool deducts;  // counted against the annual allowance
  // A half-day kind costs one unit instead of two, and leave_request accepts it for a single day
  // only.
  bool half;
};

// Only the first three kinds draw on the annual allowance. In balance, approved sick leave has a
// total of its own and the remaining kinds are summed as "other".
constexpr LeaveKind kLeaveKinds[] = {
    {"annual", "연차휴가", true, false}, {"am", "오전 반차", true, true},
    {"pm", "오후 반차", true, true},     {"prenatal", "태아 검진 휴가", false, false},
    {"sick", "병가", false, false},      {"family", "경조휴가", false, false},
    {"comp", "대체휴가", false, false},  {"maternity", "산전산후휴가", false, false},
    {"other", "기타휴가", false, false},
};

// A linear search that returns a pointer into the constant table, so the result stays valid for
// the whole run. An unknown or empty key gives null, which callers must test.
const LeaveKind* leave_kind(std::string_view key) {
  for (const auto& k : kLeaveKinds)
    if (k.key == key) return &k;
  return nullptr;
}

// The working days of a request and the days it skips.
struct Span {
  // Half days are the unit everywhere, which keeps the arithmetic in integers: a full day is 2, a
  // morning or afternoon is 1.
  std::uint64_t units = 0;  // half days
  std::uint64_t weekends = 0;
  // Date to name, holding just the holidays that fell on a weekday within the request.
  std::map<std::string, std::string> holidays;
};

// Walks the days with both ends included. Annual leave from Thursday 2026-12-31 to Monday
// 2027-01-04 gives 2 units for Thursday, a holiday on Friday, 2 weekend days and 2 units for
// Monday: units 4, weekends 2, one holiday.
Span span_of(const LeaveKind& kind, Day start, Day end) {
  Span s;
  for (Day d = start; d <= end; d += std::chrono::days(1)) {
    auto h = holidays().find(day_text(d));
    // The weekend test comes first, so a holiday on a Saturday or Sunday, such as 2027-06-06, is
    // counted as a weekend day and not listed a second time under holidays.
    if (weekend(d))
      ++s.weekends;
    else if (h != holidays().end())
      s.holidays.insert(*h);
    else
      s.units += kind.half ? 1 : 2;
  }
  return s;
}

// The form in which the skipped days go to the client, both in the preview and in the stored
// document, so the two read alike.
Value exclusions(const Span& s) {
  Value::Object names;
  for (const auto& [day, name] : s.holidays) names.emplace_back(day, Value(name));
  return object({{"weekends", number(s.weekends)}, {"holidays", Value(std::move(names))}});
}

struct LeaveRequest {
  // Points into kLeaveKinds and is never null in a request that leave_request returned.
  const LeaveKind* kind;
  Day start, end;
};

// The kind and days of {"kind","start","end"}, checked as a request must be.
std::expected<LeaveRequest, Reply> leave_request(const Value& v) {
  // Both leave_preview and submit come through here, so a request that previews well is held to
  // the same rules when it is submitted. The kind and both days are tested first because the later
  // checks dereference them.
  const LeaveKind* kind = leave_kind(text(v, "kind"));
  auto start = day_of(text(v, "start")), end = day_of(text(v, "end"));
  if (!kind) return std::unexpected(bad_request("휴가 종류를 고르세요."));
  if (!start || !end) return std::unexpected(bad_request("휴가 기간을 확인해 주세요."));
  if (*end < *start) return std::unexpected(bad_request("신청 종료일은 시작일보다 빠를 수 없습니다."));
  // Compares the difference of the two days, and thereby also bounds the day-by-day loop in
  // span_of.
  if (*end - *start > std::chrono::days(366))
    return std::unexpected(bad_request("휴가 기간은 1년을 넘을 수 없습니다."));
  if (kind->half && *end != *start) return std::unexpected(bad_request("반차는 하루만 신청할 수 있습니다."));
  return LeaveRequest{kind, *start, *end};
}

// The hire date as text, empty when the record holds none. Callers treat empty as "unknown" and
// not as an error.
std::string hire_date(Demo& demo, std::string_view user) {
  auto e = employment_record(demo, user);
  return text(e, "hire_date");
}

// The leave year that starts in `year` on the hire anniversary (1 January without a hire date).
std::pair<Day, Day> leave_year(Demo& demo, std::string_view user, int year) {
  std::string hire = hire_date(demo, user);
  unsigned month = 1, day = 1;
  // The day is capped at 28 so that the anniversary exists in every month and year. Someone hired
  // on 2024-02-29 has a leave year 2026 from 2026-02-28 to 2027-02-27; without the cap, 29
  // February 2026 would be an invalid date.
  if (auto h = wire::Date::parse(hire)) month = h->month, day = std::min<unsigned>(h->day, 28);
  Day start{std::chrono::year(year) / std::chrono::month(month) / std::chrono::day(day)};
  // The end is derived from the next anniversary rather than by adding 365 days, so leap years
  // come out right and consecutive leave years meet without gap or overlap. The returned end day
  // is inclusive.
  Day next{std::chrono::year(year + 1) / std::chrono::month(month) / std::chrono::day(day)};
  return {start, next - std::chrono::days(1)};
}

// Every read and write of an allowance must build its key here. The year is the one in which the
// leave year starts, not necessarily the calendar year of the leave.
std::string allowance_key(int year, std::string_view user) { return std::to_string(year) + ":" + std::string(user); }

// Whole months of service when the leave year starts.
std::uint64_t months_of_service(Demo& demo, std::string_view user, int year) {
  // Compares with the start of the leave year, not with today, so the result for a given year
  // doesn't drift as the year goes on. Zero without a hire date, or when the hire falls on or
  // after that start.
  auto start = leave_year(demo, user, year).first;
  auto h = day_of(hire_date(demo, user));
  if (!h || *h >= start) return 0;
  // Days of the month can be ignored because the leave year starts in the hire month. Hired
  // 2023-03-15, leave year 2026: 3 years times 12 plus 0 gives 36 months.
  std::chrono::year_month_day a(*h), b(start);
  return static_cast<std::uint64_t>((int(b.year()) - int(a.year())) * 12 +
                                    (int(unsigned(b.month())) - int(unsigned(a.month()))));
}

// The statutory allowance in half days: a day a month in the first year, then 15 days and a
// day more every second year, at most 25.
std::uint64_t suggested_allowance(Demo& demo, std::string_view user, int year) {
  std::uint64_t months = months_of_service(demo, user, year);
  // Under 12 months it is 22, that is 11 days. From there integer division adds 2 units for every
  // two further years: 12 and 24 months give 30, 36 months give 30 + (2 / 2) * 2 = 32, and 252
  // months reach the cap of 50.
  return months < 12 ? 22 : std::min<std::uint64_t>(50, 30 + ((months / 12 - 1) / 2) * 2);
}

// The granted allowance, the suggestion until an administrator grants one.
std::uint64_t allowance(Demo& demo, int year, std::string_view user) {
  // The presence of a record decides, not its value, so a granted allowance of 0 stays 0 and
  // doesn't fall back to the suggestion.
  auto a = demo.store.get(kAllowances, allowance_key(year, user));
  return a ? count(*a, "allowance") : suggested_allowance(demo, user, year);
}

// Computes one member's leave year from the documents each time. No running total is stored, so an
// approval, rejection or withdrawal changes the balance just by changing the document's status.
Value balance(Demo& demo, int year, const Value& m) {
  const Value* u = member(m, "user");
  std::string user = u ? text(*u, "id") : std::string();
  auto [start, end] = leave_year(demo, user, year);
  std::uint64_t used = 0, reserved = 0, sick = 0, other = 0;
  for (const auto& doc : demo.store.list(kDocuments)) {
    // An empty "leave_kind" marks a document that isn't leave.
    if (text(doc, "requester") != user || text(doc, "leave_kind").empty()) continue;
    auto first = day_of(text(doc, "start_date"));
    // The first day decides which leave year a request belongs to, and all its units go there even
    // when it runs past the end. leave_preview picks its year by the same rule, so the two must
    // change together.
    if (!first || *first < start || *first > end) continue;
    std::string status = text(doc, "status");
    const LeaveKind* k = leave_kind(text(doc, "leave_kind"));
    std::uint64_t units = count(doc, "units");
    // Approved leave is spent; rejected and withdrawn documents match neither branch and so give
    // their units back.
    if (status == "approved") {
      if (k && k->deducts)
        used += units;
      else if (k && k->key == "sick")
        sick += units;
      else
        other += units;
    } else if (status == "pending" && k && k->deducts) {
      // Pending leave is held apart so that leave_preview can subtract it as well; otherwise two
      // open requests could both be shown the same days as available.
      reserved += units;
    }
  }
  std::string hire = hire_date(demo, user);
  // The suggestion goes out beside the allowance in force, so a screen can offer it for a grant.
  // It is null without a hire date, because there is no service to derive it from.
  std::uint64_t months = months_of_service(demo, user, year), suggested = suggested_allowance(demo, user, year);
  return object({{"employee", Value(user)},
                 {"name", Value(name_of(demo, user))},
                 {"hire_date", text_or_null(hire)},
                 {"start", Value(day_text(start))},
                 {"end", Value(day_text(end))},
                 {"months", number(months)},
                 {"allowance", number(allowance(demo, year, user))},
                 {"used", number(used)},
                 {"reserved", number(reserved)},
                 {"sick", number(sick)},
                 {"other", number(other)},
                 {"suggested", hire.empty() ? Value() : number(suggested)}});
}

// Exactly four digits, checked before std::stoi, so the conversion can neither throw nor accept
// trailing characters.
std::optional<int> year_query(const Call& call) {
  std::string y = query(call.request, "year");
  if (y.size() != 4 || !std::all_of(y.begin(), y.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return std::nullopt;
  return std::stoi(y);
}

Reply leave_report(Demo& demo, const Call& call) {
  auto year = year_query(call);
  if (!year) return bad_request("연도를 확인해 주세요.");
  // Asking for everyone needs the leave permission. Without "all" the same code runs for any user,
  // filtered to their own balance and their own grants.
  bool all = query(call.request, "all") == "true";
  if (all)
    if (auto refused = require(demo, call, Permission::ManageLeave)) return *refused;
  Value::Array balances;
  for (const auto& m : members(demo)) {
    const Value* u = member(m, "user");
    // Bots are members too, but have no leave to report.
    if (!u || flag(*u, "is_bot")) continue;
    if (all || text(*u, "id") == call.user) balances.push_back(balance(demo, *year, m));
  }
  Value::Array changes;
  // The grants were stored under the year as their parent, so this reads just the one year's
  // history.
  for (const auto& c : demo.store.list(kGrants, std::to_string(*year)))
    if (all || text(c, "employee") == call.user) changes.push_back(c);
  return json_reply(200, object({{"year", number(static_cast<std::uint64_t>(*year))},
                                 {"today", Value(today())},
                                 {"balances", Value(std::move(balances))},
                                 {"changes", Value(std::move(changes))}}));
}

Reply grant_leave(Demo& demo, const Call& call) {
  if (auto refused = require(demo, call, Permission::ManageLeave)) return *refused;
  static const Field kRules[] = {
      {.name = "year", .type = Type::Integer, .required = true, .nullable = false},
      {.name = "reason", .type = Type::Text, .required = true, .min = 1, .max = 200, .label = "사유"},
      {.name = "items", .type = Type::Array, .required = true, .nullable = false, .max = 500}};
  auto body = checked_body(call, kRules);
  if (!body) return body.error();
  std::uint64_t year = count(*body, "year");
  // Checked while still 64 bits wide, which keeps the later casts to int lossless.
  if (year < 1900 || year > 2200) return bad_request("연도를 확인해 주세요.");
  const auto& items = member(*body, "items")->as<Value::Array>();
  // "required" in the rules asks for the key only; an empty list passes them and is refused here.
  if (items.empty()) return bad_request("부여할 직원을 고르세요.");
  // every item is checked before anything is stored
  for (const auto& item : items) {
    std::string employee = text(item, "employee");
    if (!member_record(demo, employee)) return not_found("직원을 찾을 수 없습니다.");
    // Has to be present and held as an unsigned integer, since a missing allowance must not be
    // taken for a grant of 0.
    const Value* a = member(item, "allowance");
    if (!a || !a->is<std::uint64_t>() || a->as<std::uint64_t>() > kMostAllowance)
      return bad_request("부여 일수는 0일에서 50일 사이로 입력하세요.");
    // The administrator sends the allowance they saw, and a different current one means somebody
    // changed it meanwhile. A missing "previous" becomes the largest 64-bit value, which no
    // allowance reaches, so it ends in the same conflict.
    if (count(item, "previous", ~0ull) != allowance(demo, static_cast<int>(year), employee))
      return conflict("그사이 다른 관리자가 연차를 바꾸었습니다. 다시 불러온 뒤 확정하세요.");
  }
  {
    // The whole grant is one transaction, so the new allowances and their history entries belong
    // together.
    Store::Transaction tx(demo.store);
    for (const auto& item : items) {
      std::string employee = text(item, "employee");
      std::uint64_t previous = allowance(demo, static_cast<int>(year), employee);
      std::uint64_t next = count(item, "allowance");
      // Two writes per employee: the keyed record is replaced and holds the value in force, while
      // the entry in kGrants gets a new id each time and accumulates as the history that
      // leave_report shows.
      demo.store.put_keyed(kAllowances, allowance_key(static_cast<int>(year), employee),
                           object({{"allowance", number(next)}}));
      demo.store.put(kGrants,
                     object({{"id", Value(new_id())},
                             {"employee", Value(employee)},
                             {"previous", number(previous)},
                             {"allowance", number(next)},
                             {"reason", Value(text(*body, "reason"))},
                             {"actor", Value(name_of(demo, call.user))},
                             {"created_at", Value(now())}}),
                     std::to_string(year));
    }
  }
  // Sent without a list of recipients, because a grant can touch many employees as well as the
  // open overviews of administrators.
  demo.emit("approvals_sync", Value());
  return no_content();
}

// Calculates what a request would cost without storing anything. It uses leave_request and span_of
// just as submit does, so the units shown are the ones the document will carry.
Reply leave_preview(Demo& demo, const Call& call) {
  auto body = object_body(call.request);
  if (!body) return body.error();
  auto asked = leave_request(*body);
  if (!asked) return asked.error();
  auto [kind, start, end] = *asked;
  Span s = span_of(*kind, start, end);
  int year = int(std::chrono::year_month_day(start).year());
  // Leave before this year's anniversary still belongs to the leave year that began the year
  // before. With a hire date of 15 March, leave on 2027-02-01 counts against 2026.
  if (start < leave_year(demo, call.user, year).first) --year;
  Value::Array periods;
  // Kinds that don't draw on the allowance leave "periods" empty, so there is no remaining balance
  // to show for them.
  if (kind->deducts) {
    auto m = member_record(demo, call.user);
    Value b = m ? balance(demo, year, *m) : Value(Value::Object{});
    std::uint64_t spent = count(b, "used") + count(b, "reserved"), given = count(b, "allowance");
    // The comparison guards an unsigned subtraction: with 30 given and 32 spent, the plain
    // difference would wrap round to a huge number instead of showing 0.
    periods.push_back(object({{"year", number(static_cast<std::uint64_t>(year))},
                              {"units", number(s.units)},
                              {"available", number(given > spent ? given - spent : 0)}}));
  }
  return json_reply(
      200, object({{"units", number(s.units)}, {"periods", Value(std::move(periods))}, {"exclusions", exclusions(s)}}));
}

// Approved and pending leave overlapping [from, to], the department's or the company's.
Reply leave_calendar(Demo& demo, const Call& call) {
  auto from = day_of(query(call.request, "from"));
  auto to = day_of(query(call.request, "to"));
  std::string scope = query(call.request, "scope");
  // Caps the window at a difference of 400 days; a window of one day, with both ends equal, is
  // allowed.
  if (!from || !to || *to < *from || *to - *from > std::chrono::days(400)) return bad_request("기간을 확인해 주세요.");
  if (scope != "department" && scope != "company") return bad_request("범위를 확인해 주세요.");
  // Looks the unit up from the member's current profile, so the department view follows people
  // when they move, whatever department the document recorded. A user without a record gives an
  // empty unit.
  auto unit_of = [&](std::string_view user) {
    auto m = member_record(demo, user);
    return m ? text(profile_of(*m), "org_unit_id") : std::string();
  };
  std::string mine = unit_of(call.user);
  Value::Array out;
  for (const auto& doc : demo.store.list(kDocuments)) {
    std::string status = text(doc, "status");
    // Rejected and withdrawn leave disappears from the calendar; pending leave is shown alongside
    // approved leave.
    if (text(doc, "leave_kind").empty() || (status != "approved" && status != "pending")) continue;
    auto a = day_of(text(doc, "start_date")), b = day_of(text(doc, "end_date"));
    // Both ranges include their ends, so two ranges miss each other only if one ends before the
    // other begins. Leave from the 5th to the 8th is in a window from the 7th to the 10th.
    if (!a || !b || *b < *from || *a > *to) continue;
    std::string who = text(doc, "requester");
    // One's own leave is always in the department view. Someone without a unit sees nothing else
    // there; the test for empty keeps all the people without a unit from being taken for one
    // department.
    if (scope == "department" && who != call.user && (mine.empty() || unit_of(who) != mine)) continue;
    const LeaveKind* k = leave_kind(text(doc, "leave_kind"));
    // The title, body and answers stay out, since a company-wide reader need not be party to the
    // document. "half" carries the key "am" or "pm", and null for whole days.
    out.push_back(object({{"user_id", Value(who)},
                          {"name", Value(name_of(demo, who))},
                          {"start_date", Value(text(doc, "start_date"))},
                          {"end_date", Value(text(doc, "end_date"))},
                          {"half", k && k->half ? Value(std::string(k->key)) : Value()}}));
  }
  return json_reply(200, Value(std::move(out)));
}

// ---- forms and lines -----------------------------------------------------------------------

constexpr std::string_view kFieldKinds[] = {"text", "textarea", "date", "time", "number", "select"};
// document_number takes its prefix from the first two syllables of these names, so renaming a
// category changes the numbers of later documents.
constexpr std::string_view kCategories[] = {"기획문서", "총무문서", "업무협조문서", "보고문서", "대외문서", "기타문서"};

// The fields a form asks for; the first bad one refuses the whole form.
std::expected<Value, Reply> form_fields(const Value& body) {
  const Value* v = member(body, "fields");
  const auto* list = v ? v->get_if<Value::Array>() : nullptr;
  // A missing list is refused, but an empty one is fine: a form may consist of its body alone, as
  // the seeded leave form does.
  if (!list || list->size() > 60) return std::unexpected(bad_request("양식 항목을 확인해 주세요."));
  static const Field kRules[] = {needed_text("label", 1, 60, "항목 이름"),
                                 {.name = "kind", .type = Type::Text, .required = true, .nullable = false, .max = 20},
                                 {.name = "required", .type = Type::Bool},
                                 {.name = "section", .type = Type::Text, .max = 60},
                                 {.name = "wide", .type = Type::Bool},
                                 {.name = "options", .type = Type::TextList, .max = 50}};
  Value::Array out;
  for (const auto& f : *list) {
    if (!f.is<Value::Object>()) return std::unexpected(bad_request("양식 항목을 확인해 주세요."));
    // The rules describe one field and are applied to each in turn; the kind is compared with
    // kFieldKinds separately, because they only limit its length.
    if (auto bad = check(f, kRules, true)) return std::unexpected(*bad);
    std::string kind = text(f, "kind");
    if (std::find(std::begin(kFieldKinds), std::end(kFieldKinds), kind) == std::end(kFieldKinds))
      return std::unexpected(bad_request("양식 항목의 종류를 확인해 주세요."));
    // Rebuilds the field from the known keys, so anything else a client sends is not stored. A
    // textarea is made wide whatever the request says.
    Value field = object({{"label", Value(text(f, "label"))},
                          {"kind", Value(kind)},
                          {"required", Value(flag(f, "required"))},
                          {"section", text_or_null(text(f, "section"))},
                          {"wide", Value(flag(f, "wide") || kind == "textarea")}});
    // Options are kept for "select" only; on other kinds they are dropped.
    if (kind == "select") set(field, "options", strings(texts(f, "options")));
    out.push_back(std::move(field));
  }
  return Value(std::move(out));
}

Reply save_form(Demo& demo, const Call& call) {
  // The permission is tested before the body is read, so nobody learns from the error messages how
  // a form must look.
  if (auto refused = require(demo, call, Permission::ManageApprovalForms)) return *refused;
  static const Field kRules[] = {{.name = "id", .type = Type::Id},
                                 {.name = "version", .type = Type::Integer},
                                 needed_text("name", 1, 60, "양식 이름"),
                                 {.name = "kind", .type = Type::Text, .max = 20},
                                 {.name = "category", .type = Type::Text, .max = 20},
                                 {.name = "active", .type = Type::Bool},
                                 {.name = "instructions", .type = Type::Text, .max = 2000, .label = "작성 안내"},
                                 {.name = "body_template", .type = Type::Text, .max = 20000, .label = "본문 서식"},
                                 {.name = "required_line", .type = Type::IdList, .max = 20}};
  auto body = checked_body(call, kRules);
  if (!body) return body.error();
  std::string category = text(*body, "category");
  if (category.empty()) category = "기타문서";
  if (std::find(std::begin(kCategories), std::end(kCategories), category) == std::end(kCategories))
    return bad_request("문서 분류를 확인해 주세요.");
  auto fields = form_fields(*body);
  if (!fields) return fields.error();
  std::string id = text(*body, "id");
  // An id means editing and has to exist; new forms get their id here on the server, and a client
  // can't choose one.
  std::optional<Value> before = id.empty() ? std::nullopt : demo.store.get(kForms, id);
  if (!id.empty() && !before) return not_found("결재 양식을 찾을 수 없습니다.");
  // Guards against overwriting another administrator's edit. The fallbacks differ on purpose of
  // the comparison: a stored form without a version counts as 1, a request without one as 0, so
  // leaving the version out never passes as up to date.
  if (before && count(*before, "version", 1) != count(*body, "version", 0))
    return conflict("그사이 다른 관리자가 양식을 고쳤습니다. 다시 불러온 뒤 저장하세요.");
  // Editing starts from the stored form, so "original_number" and "registered_on" survive
  // unchanged, and "row_fields" is likewise taken from the stored form. A new form starts at
  // version 0 and the increment below makes it 1; submit relies on each save raising the number.
  Value form = before ? *before
                      : object({{"id", Value(new_id())},
                                {"version", number(0)},
                                {"original_number", Value()},
                                {"registered_on", Value(today())}});
  set(form, "version", number(count(form, "version") + 1));
  set(form, "name", Value(text(*body, "name")));
  set(form, "kind", Value(text(*body, "kind") == "leave" ? "leave" : "general"));
  set(form, "category", Value(category));
  set(form, "active", Value(!member(*body, "active") || flag(*body, "active")));
  set(form, "instructions", Value(text(*body, "instructions")));
  set(form, "fields", std::move(*fields));
  set(form, "row_fields", strings(texts(before ? *before : *body, "row_fields")));
  set(form, "body_template", Value(text(*body, "body_template")));
  set(form, "required_line", strings(texts(*body, "required_line")));
  demo.store.put(kForms, form);
  demo.emit("approvals_sync", Value());
  return json_reply(200, form);
}

Reply save_line(Demo& demo, const Call& call) {
  static const Field kRules[] = {
      {.name = "id", .type = Type::Id},
      needed_text("name", 1, 60, "결재선 이름"),
      {.name = "approvers", .type = Type::IdList, .required = true, .nullable = false, .max = 10},
      {.name = "executors", .type = Type::IdList, .max = 10},
      {.name = "recipients", .type = Type::IdList, .max = 30},
      {.name = "favorite", .type = Type::Bool}};
  auto body = checked_body(call, kRules);
  if (!body) return body.error();
  // An approval line without approvers could never be decided, so an empty list is refused
  // although the key is present.
  if (texts(*body, "approvers").empty()) return bad_request("결재자를 한 명 이상 지정하세요.");
  // Checks all three roles before the line is stored, so a line can't be saved with an id that
  // names no member.
  for (std::string_view key : {"approvers", "executors", "recipients"})
    for (const auto& who : texts(*body, key))
      if (!member_record(demo, who)) return not_found("지정한 사람을 찾을 수 없습니다.");
  std::string id = text(*body, "id");
  // Ownership is read from the parent in the store, never from the request. Somebody else's line
  // gets the same "not found" answer, so ids can't be probed.
  if (!id.empty() && demo.store.parent_of(kLines, id) != call.user) return not_found("결재선을 찾을 수 없습니다.");
  // The line is replaced as a whole: a role list left out of the request is saved empty, and
  // "favorite" falls back to false.
  Value line = object({{"id", Value(id.empty() ? new_id() : id)},
                       {"name", Value(text(*body, "name"))},
                       {"approvers", strings(texts(*body, "approvers"))},
                       {"executors", strings(texts(*body, "executors"))},
                       {"recipients", strings(texts(*body, "recipients"))},
                       {"favorite", Value(flag(*body, "favorite"))}});
  demo.store.put(kLines, line, call.user);
  // Lines are private, so only the owner's own screens need to read again.
  demo.emit("approvals_sync", Value(), {call.user});
  return json_reply(200, line);
}

Reply delete_line(Demo& demo, const Call& call) {
  // The same ownership test as in save_line, made before the removal.
  if (demo.store.parent_of(kLines, call.param(0)) != call.user) return not_found("결재선을 찾을 수 없습니다.");
  demo.store.remove(kLines, call.param(0));
  demo.emit("approvals_sync", Value(), {call.user});
  return no_content();
}

Value leave_fields() {
  // Extra questions by leave kind. The outer keys have to equal keys of kLeaveKinds, and kinds not
  // listed have no questions; the inner objects have the shape that form_fields produces, so a
  // client can draw both in the same way.
  return parse_json(R"({"sick":[{"label":"진단서 제출 여부","kind":"select","required":true,
    "options":["제출","추후 제출"],"section":null,"wide":false}],
    "family":[{"label":"경조 사유","kind":"text","required":true,"section":null,"wide":false}],
    "other":[{"label":"휴가 사유","kind":"textarea","required":true,"section":null,"wide":true}]})");
}

Reply settings(Demo& demo, const Call& call) {
  // Those who manage forms also get the inactive ones, because they need to be able to switch them
  // on again. Everyone else sees only forms that submit would accept.
  bool manager = holds(demo, call.user, Permission::ManageApprovalForms);
  Value::Array forms;
  for (const auto& f : demo.store.list(kForms))
    if (manager || flag(f, "active")) forms.push_back(f);
  // Everything a new document needs comes in one reply. The expense route falls back to empty
  // lists, so the client receives the same shape before any route has been set.
  return json_reply(
      200,
      object({{"forms", Value(std::move(forms))},
              {"lines", Value(demo.store.list(kLines, call.user))},
              {"leave_fields", leave_fields()},
              {"expense_route",
               parse_json(demo.store.setting("approvals.expense_route").value_or(R"({"roles":[],"approvers":[]})"))},
              {"receipt_ai", Value(true)}}));
}

// ---- documents -----------------------------------------------------------------------------

bool concerns(const Value& doc, std::string_view user) {
  // The access rule for documents: whoever holds one of the four roles may read it, regardless of
  // its status. list_documents and visible_document both depend on it, so a role added here must
  // be added to audience too, or its holders miss the updates.
  return text(doc, "requester") == user || contains(texts(doc, "approvers"), user) ||
         contains(texts(doc, "executors"), user) || contains(texts(doc, "recipients"), user);
}

std::vector<std::string> audience(const Value& doc) {
  // Starts with the requester and adds each person once, so someone who is both approver and
  // recipient gets one event and not two.
  std::vector<std::string> out{text(doc, "requester")};
  for (std::string_view key : {"approvers", "executors", "recipients"})
    for (auto& who : texts(doc, key))
      if (!contains(out, who)) out.push_back(std::move(who));
  return out;
}

// The approver whose turn it is, or empty once the document left the pending state.
std::string current_approver(const Value& doc) {
  auto approvers = texts(doc, "approvers");
  // Steps count from 1. With approvers [A, B], step 1 gives A and step 2 gives B. The range test
  // covers 0 and a step past the end, so the index below stays inside the list.
  std::uint64_t step = count(doc, "current_step", 1);
  if (text(doc, "status") != "pending" || step == 0 || step > approvers.size()) return {};
  return approvers[step - 1];
}

// Decides a tab, not access: "all" returns true for any document, so the caller has to apply
// concerns first.
bool in_view(const Value& doc, std::string_view view, std::string_view user) {
  std::string status = text(doc, "status");
  bool executor = contains(texts(doc, "executors"), user), executed = contains(texts(doc, "executed_by"), user);
  if (view == "all") return true;
  if (view == "inbox") return current_approver(doc) == user;
  // Tracked per executor. When one of two has executed, the document moves to "executed" for that
  // one and stays under "execute" for the other.
  if (view == "execute") return status == "approved" && executor && !executed;
  if (view == "executed") return executed;
  if (view == "cc") return contains(texts(doc, "recipients"), user);
  if (view == "mine") return text(doc, "requester") == user;
  if (view == "leave") return text(doc, "requester") == user && !text(doc, "leave_kind").empty();
  // The remaining views are named exactly like the statuses. This works because list_documents has
  // already refused any name outside kViews.
  return status == view;
}

bool matches(const Value& doc, std::string_view q) {
  if (q.empty()) return true;
  // A plain search by bytes, so it distinguishes upper and lower case. The answers and the
  // approvers' names are not searched.
  for (std::string_view key : {"title", "body", "document_no", "form_name", "requester_name"})
    if (text(doc, key).find(q) != std::string::npos) return true;
  return false;
}

constexpr std::string_view kViews[] = {"all",     "inbox",    "execute",  "executed",  "cc",   "mine",
                                       "pending", "approved", "rejected", "withdrawn", "leave"};

Reply list_documents(Demo& demo, const Call& call) {
  std::string view = query(call.request, "view");
  if (view.empty()) view = "all";
  if (std::find(std::begin(kViews), std::end(kViews), view) == std::end(kViews))
    return bad_request("문서함을 확인해 주세요.");
  std::string q = query(call.request, "q"), at = query(call.request, "offset");
  // Counted in bytes: a Hangul syllable takes 3 in UTF-8, so about 66 of them fit.
  if (q.size() > 200) return bad_request("검색어가 너무 깁니다.");
  std::size_t offset = 0;
  if (!at.empty()) {
    // At most six digits, so std::stoul can't throw and the sum with the page size can't overflow.
    if (at.size() > 6 || !std::all_of(at.begin(), at.end(), [](char c) { return c >= '0' && c <= '9'; }))
      return bad_request("목록 위치를 확인해 주세요.");
    offset = std::stoul(at);
  }
  std::vector<Value> hits;
  auto all = demo.store.list(kDocuments);
  // Walks the store's list backwards. Access, view and search are applied before paging, so an
  // offset counts the hits this user can see and not all documents.
  for (auto it = all.rbegin(); it != all.rend(); ++it)  // newest first
    if (concerns(*it, call.user) && in_view(*it, view, call.user) && matches(*it, q)) hits.push_back(*it);
  Value::Array page;
  for (std::size_t i = offset; i < hits.size() && page.size() < kPage; ++i) page.push_back(hits[i]);
  // With 45 hits and offset 20 the page holds 20, and 40 < 45 means more; at offset 40 the page
  // holds 5 and 45 < 45 ends the list. An offset past the end gives an empty page and no more.
  bool more = offset + page.size() < hits.size();
  return json_reply(200, object({{"items", Value(std::move(page))}, {"more", Value(more)}}));
}

std::expected<Value, Reply> visible_document(Demo& demo, const Call& call) {
  auto doc = demo.store.get(kDocuments, call.param(0));
  // A document that doesn't exist and one that doesn't concern the user get the same answer, so
  // its existence isn't given away. get_document, evidence and decide all start here.
  if (!doc || !concerns(*doc, call.user)) return std::unexpected(not_found("결재 문서를 찾을 수 없습니다."));
  return std::move(*doc);
}

Reply get_document(Demo& demo, const Call& call) {
  auto doc = visible_document(demo, call);
  return doc ? json_reply(200, *doc) : doc.error();
}

Reply evidence(Demo& demo, const Call& call) {
  auto doc = visible_document(demo, call);
  if (!doc) return doc.error();
  // The key has to match the one submit writes. The stored bytes are still the Base64 text the
  // client sent, so they go into the reply without being encoded again.
  auto blob = demo.store.blob("approval-evidence:" + call.param(0));
  if (!blob) return not_found("첨부된 증빙이 없습니다.");
  return json_reply(200, object({{"content_type", Value(blob->content_type)}, {"data", Value(blob->bytes)}}));
}

std::string document_number(Demo& demo, const Value& form) {
  std::string year = today().substr(0, 4);
  // One counter a year, shared by all categories, so the numbers within a single category can have
  // gaps. The new year's key has no setting yet, reads as 0 and starts again at 1.
  std::string key = "approvals.sequence." + year;
  std::uint64_t n = std::stoull(demo.store.setting(key).value_or("0")) + 1;
  demo.store.set_setting(key, std::to_string(n));
  std::string seq = std::to_string(n);
  std::string category = text(form, "category");
  // Six bytes are two Hangul syllables in UTF-8, so "총무문서" gives "총무". Categories from kCategories
  // all begin with Hangul, which keeps the cut from splitting a character.
  std::string prefix = category.size() >= 6 ? category.substr(0, 6) : std::string("문서");
  // Pads to four digits: 32 becomes 0032. The inner minimum keeps the unsigned subtraction from
  // wrapping, so 12345 simply stays five digits long.
  return prefix + "-" + year + "-" + std::string(4 - std::min<std::size_t>(4, seq.size()), '0') + seq;
}

Reply submit(Demo& demo, const Call& call) {
  static const Field kRules[] = {
      {.name = "form_id", .type = Type::Id, .required = true, .nullable = false},
      {.name = "form_version", .type = Type::Integer},
      needed_text("title", 1, 200, "제목"),
      {.name = "body", .type = Type::Text, .max = 20000, .label = "본문"},
      {.name = "values", .type = Type::TextList, .max = 60},
      {.name = "additional_rows", .type = Type::Array, .max = 50},
      {.name = "evidence", .type = Type::Text, .max = kMostEvidence, .label = "증빙"},
      {.name = "approvers", .type = Type::IdList, .required = true, .nullable = false, .max = 10},
      {.name = "executors", .type = Type::IdList, .max = 10},
      {.name = "recipients", .type = Type::IdList, .max = 30},
      {.name = "leave", .type = Type::Object}};
  // All checks come before the document number is drawn and anything is stored, so a refused
  // request uses up no number and leaves nothing behind.
  auto body = checked_body(call, kRules);
  if (!body) return body.error();
  auto form = demo.store.get(kForms, text(*body, "form_id"));
  if (!form || !flag(*form, "active")) return not_found("결재 양식을 찾을 수 없습니다.");
  // The answers are matched to fields by position, so an edited form could attach them to the
  // wrong questions. The version is compared only if the client sent one.
  if (member(*body, "form_version") && count(*body, "form_version") != count(*form, "version", 1))
    return conflict("양식이 바뀌었습니다. 양식을 다시 고른 뒤 상신하세요.");
  auto approvers = texts(*body, "approvers");
  if (approvers.empty()) return bad_request("결재자를 한 명 이상 지정하세요.");
  // Nobody approves their own document. This applies to approvers only; the requester may still be
  // executor or recipient.
  if (contains(approvers, call.user)) return bad_request("상신자는 결재자가 될 수 없습니다.");
  for (std::string_view key : {"approvers", "executors", "recipients"})
    for (const auto& who : texts(*body, key))
      if (!member_record(demo, who)) return not_found("지정한 사람을 찾을 수 없습니다.");
  std::string evidence = text(*body, "evidence");
  // Decoded only to see that it is valid Base64; the text itself is what gets stored.
  if (!evidence.empty() && !wire::decode_base64(evidence)) return bad_request("증빙 파일을 읽을 수 없습니다.");

  // the answers: one row of every field, then the extra rows of the form's row fields
  auto values = texts(*body, "values");
  const Value* fields = member(*form, "fields");
  Value::Array answers;
  // Copies the label, kind and layout into the answer, so a submitted document still reads as it
  // was asked after the form has been edited.
  auto answer = [](const Value& f, std::string value, std::uint64_t row) {
    return object({{"label", Value(text(f, "label"))},
                   {"value", Value(std::move(value))},
                   {"row", number(row)},
                   {"kind", Value(text(f, "kind"))},
                   {"wide", Value(flag(f, "wide"))},
                   {"section", text_or_null(text(f, "section"))}});
  };
  // Pointers into the form's own field list. They stay valid because `form` lives to the end of
  // the function and isn't changed in between.
  std::vector<const Value*> row_fields;
  if (fields && fields->is<Value::Array>()) {
    auto names = texts(*form, "row_fields");
    const auto& list = fields->as<Value::Array>();
    for (std::size_t i = 0; i < list.size(); ++i) {
      // Missing trailing values count as empty, which refuses the request only where the field is
      // required. Values beyond the last field are ignored.
      std::string v = i < values.size() ? values[i] : std::string();
      if (v.empty() && flag(list[i], "required"))
        return bad_request("‘" + text(list[i], "label") + "’ 항목을 입력하세요.");
      answers.push_back(answer(list[i], std::move(v), 1));
      if (contains(names, text(list[i], "label"))) row_fields.push_back(&list[i]);
    }
  }
  if (const Value* rows = member(*body, "additional_rows"); rows && rows->is<Value::Array>()) {
    // The first row was numbered 1 above. For the seeded expense form, one extra row of date,
    // description and amount adds three answers with row 2.
    std::uint64_t row = 2;
    for (const auto& r : rows->as<Value::Array>()) {
      const auto* cells = r.get_if<Value::Array>();
      // Cells belong to the row fields by position, in the order of the form's fields and not of
      // "row_fields". A shorter row is accepted; a longer one would index past the end and is
      // refused.
      if (!cells || cells->size() > row_fields.size()) return bad_request("추가 행을 확인해 주세요.");
      for (std::size_t i = 0; i < cells->size(); ++i) {
        const auto* s = (*cells)[i].get_if<std::string>();
        if (!s || s->size() > 2000) return bad_request("추가 행을 확인해 주세요.");
        answers.push_back(answer(*row_fields[i], *s, row));
      }
      ++row;
    }
  }

  Value doc = object({{"id", Value(new_id())}});
  if (text(*form, "kind") == "leave") {
    const Value* leave = member(*body, "leave");
    if (!leave || !leave->is<Value::Object>()) return bad_request("휴가 종류와 기간을 입력하세요.");
    auto asked = leave_request(*leave);
    if (!asked) return asked.error();
    auto [kind, start, end] = *asked;
    Span s = span_of(*kind, start, end);
    // A range made up of weekends and holidays alone, such as 2027-01-01 to 2027-01-03, would be a
    // request for no leave at all.
    if (s.units == 0) return bad_request("휴가 기간에 근무일이 없습니다.");
    set(doc, "leave_kind", Value(std::string(kind->key)));
    set(doc, "start_date", Value(day_text(start)));
    set(doc, "end_date", Value(day_text(end)));
    set(doc, "units", number(s.units));
    set(doc, "exclusions", exclusions(s));
  }
  // Turns ids into the names of this moment. They are stored beside the ids, so the document shows
  // people as they were called when it was submitted.
  auto names = [&](const std::vector<std::string>& ids) {
    std::vector<std::string> out;
    out.reserve(ids.size());
    for (const auto& id : ids) out.push_back(name_of(demo, id));
    return strings(out);
  };
  auto me = member_record(demo, call.user);
  std::string department = me ? text(profile_of(*me), "department") : std::string();
  // Read once, so "created_at" and "updated_at" are equal in a new document.
  std::string at = now();
  // Fills in the common members without replacing one already present, so the id and leave members
  // set above are kept. The document number is drawn while this list is built, after the last
  // check that can refuse the request.
  for (auto& [key, value] : std::initializer_list<Value::Member>{
           {"document_no", Value(document_number(demo, *form))},
           {"form_id", Value(text(*form, "id"))},
           {"form_name", Value(text(*form, "name"))},
           {"original_number", member(*form, "original_number") ? *member(*form, "original_number") : Value()},
           {"title", Value(text(*body, "title"))},
           {"body", Value(text(*body, "body"))},
           {"status", Value("pending")},
           {"requester", Value(call.user)},
           {"requester_name", Value(name_of(demo, call.user))},
           {"department", Value(department.empty() ? std::string("미배정") : department)},
           {"created_at", Value(at)},
           {"updated_at", Value(at)},
           {"approvers", strings(approvers)},
           {"approver_names", names(approvers)},
           {"current_step", number(1)},
           {"executors", strings(texts(*body, "executors"))},
           {"executor_names", names(texts(*body, "executors"))},
           {"executed_by", Value(Value::Array{})},
           {"recipients", strings(texts(*body, "recipients"))},
           {"recipient_names", names(texts(*body, "recipients"))},
           {"answers", Value(std::move(answers))},
           {"history", Value(Value::Array{})},
           {"has_evidence", Value(!evidence.empty())}})
    if (!member(doc, key)) set(doc, key, value);
  {
    // The document and its evidence are written in one transaction, since "has_evidence" promises
    // readers that the blob is there.
    Store::Transaction tx(demo.store);
    demo.store.put(kDocuments, doc);
    if (!evidence.empty()) demo.store.put_blob("approval-evidence:" + text(doc, "id"), {evidence, "application/pdf"});
  }
  demo.emit("approvals_sync", Value(), audience(doc));
  // The calendar shows leave to colleagues who hold no role in the document, so this event can't
  // be limited to its audience.
  if (member(doc, "leave_kind")) demo.emit("leave_calendar_sync", Value());
  return json_reply(201, doc);
}

Reply decide(Demo& demo, const Call& call) {
  // Being able to see the document comes first; each action below then demands its own role, since
  // a mere recipient also passes this test.
  auto doc = visible_document(demo, call);
  if (!doc) return doc.error();
  static const Field kRules[] = {{.name = "action", .type = Type::Text, .required = true, .nullable = false, .max = 20},
                                 {.name = "comment", .type = Type::Text, .max = 1000, .label = "의견"}};
  auto body = checked_body(call, kRules);
  if (!body) return body.error();
  // The status is taken before any change, so the checks below judge the document as it was found.
  std::string action = text(*body, "action"), status = text(*doc, "status");
  if (action == "approve" || action == "reject") {
    // current_approver is empty for a document no longer pending, so this one test covers both the
    // wrong person and a decision that comes too late.
    if (current_approver(*doc) != call.user) return forbidden("지금 결재할 차례가 아닙니다.");
    if (action == "reject" && text(*body, "comment").empty()) return bad_request("반려 사유를 입력하세요.");
    std::uint64_t step = count(*doc, "current_step", 1);
    // A rejection at any step ends the document. An approval moves it on until the last step: with
    // three approvers, steps 1 and 2 only raise "current_step", and the third sets "approved" and
    // leaves the step at 3.
    if (action == "reject")
      set(*doc, "status", Value("rejected"));
    else if (step >= texts(*doc, "approvers").size())
      set(*doc, "status", Value("approved"));
    else
      set(*doc, "current_step", number(step + 1));
  } else if (action == "execute") {
    // Executing leaves the status at "approved" and only adds the user to "executed_by", so
    // several executors can each do their part.
    if (status != "approved" || !contains(texts(*doc, "executors"), call.user))
      return forbidden("시행할 수 있는 문서가 아닙니다.");
    auto done = texts(*doc, "executed_by");
    if (contains(done, call.user)) return conflict("이미 시행한 문서입니다.");
    done.push_back(call.user);
    set(*doc, "executed_by", strings(done));
  } else if (action == "withdraw") {
    if (text(*doc, "requester") != call.user) return forbidden("상신한 사람만 회수할 수 있습니다.");
    // Only pending documents can be withdrawn, though earlier approvers may already have agreed.
    // For leave this releases the reserved units.
    if (status != "pending") return conflict("결재가 끝난 문서는 회수할 수 없습니다.");
    set(*doc, "status", Value("withdrawn"));
  } else {
    return bad_request("결재 처리를 확인해 주세요.");
  }
  std::string at = now();
  Value::Array history;
  // Starts from the existing entries, so the history only grows, oldest first. Every accepted
  // action ends up here, including executions and withdrawals.
  if (const Value* h = member(*doc, "history"); h && h->is<Value::Array>()) history = h->as<Value::Array>();
  history.push_back(object({{"actor", Value(call.user)},
                            {"action", Value(action)},
                            {"at", Value(at)},
                            {"comment", text_or_null(text(*body, "comment"))}}));
  set(*doc, "history", Value(std::move(history)));
  set(*doc, "updated_at", Value(at));
  demo.store.put(kDocuments, *doc);
  demo.emit("approvals_sync", Value(), audience(*doc));
  // Sent for every action on a leave document, because a rejection or withdrawal takes the entry
  // off the calendar and an approval ends its pending state.
  if (member(*doc, "leave_kind")) demo.emit("leave_calendar_sync", Value());
  return json_reply(200, *doc);
}

// ---- the seed ------------------------------------------------------------------------------

void seed(Demo& demo) {
  std::string me(Demo::me());
  demo.store.put(kForms, parse_json(R"({"id":"0190a1b2-4100-4000-8000-000000000001","version":1,
    "name":"업무 협조 요청","kind":"general","category":"업무협조문서","active":true,
    "instructions":"협조가 필요한 내용과 기한을 적어 주세요.",
    "fields":[{"label":"협조 부서","kind":"text","required":true,"section":null,"wide":false},
              {"label":"기한","kind":"date","required":false,"section":null,"wide":false}],
    "row_fields":[],"body_template":"","required_line":[],"original_number":null,"registered_on":"2026-11-02"})"));
  // Has no fields of its own: the kind "leave" makes submit ask for the "leave" object instead.
  demo.store.put(kForms, parse_json(R"({"id":")" + std::string(kLeaveForm) + R"(","version":1,
    "name":"휴가 신청서","kind":"leave","category":"총무문서","active":true,
    "instructions":"휴가 종류와 기간을 고르면 차감 일수가 계산됩니다.","fields":[],"row_fields":[],
    "body_template":"","required_line":[],"original_number":null,"registered_on":"2026-11-02"})"));
  // All three fields are also row fields, so an expense report can list several receipts through
  // "additional_rows".
  demo.store.put(kForms, parse_json(R"({"id":"486de135-5a5e-4d64-a74d-b7be1c8d2953","version":1,
    "name":"지출결의서","kind":"general","category":"총무문서","active":true,
    "instructions":"영수증을 첨부하면 금액이 채워집니다.",
    "fields":[{"label":"사용일","kind":"date","required":true,"section":null,"wide":false},
              {"label":"내역","kind":"text","required":true,"section":null,"wide":false},
              {"label":"금액","kind":"number","required":true,"section":null,"wide":false}],
    "row_fields":["사용일","내역","금액"],"body_template":"","required_line":[],"original_number":null,
    "registered_on":"2026-11-02"})"));
  // The setting that settings() returns as "expense_route", here with the seeded colleague as
  // approver.
  demo.store.set_setting("approvals.expense_route", R"({"roles":[],"approvers":[")" + std::string(kJunho) + R"("]})");
  demo.store.put(kLines,
                 parse_json(R"({"id":"0190a1b2-4200-4000-8000-000000000001","name":"팀장 결재","approvers":[")" +
                            std::string(kJunho) + R"("],"executors":[],"recipients":[],"favorite":true})"),
                 me);
  // a document waiting for the demo user's decision, and a leave request of his own
  demo.store.put(kDocuments, parse_json(R"({"id":"0190a1b2-4000-4000-8000-000000000001","document_no":"업무-2026-0012",
    "form_id":"0190a1b2-4100-4000-8000-000000000001","form_name":"업무 협조 요청","original_number":null,
    "title":"배포 일정 협조 요청","body":"다음 주 배포 일정에 맞춰 검증을 부탁드립니다.","status":"pending",
    "requester":")" + std::string(kJunho) +
                                        R"(","requester_name":"박준호","department":"플랫폼팀",
    "created_at":"2026-12-30T01:00:00Z","updated_at":"2026-12-30T01:00:00Z",
    "approvers":[")" + me + R"("],"approver_names":["김민지"],"current_step":1,"executors":[],"executor_names":[],
    "executed_by":[],"recipients":[],"recipient_names":[],
    "answers":[{"label":"협조 부서","value":"품질팀","row":1,"kind":"text","wide":false,"section":null},
               {"label":"기한","value":"2027-01-08","row":1,"kind":"date","wide":false,"section":null}],
    "history":[],"has_evidence":false})"));
  // Already approved, so it shows in the calendar and in the balance from the start. Its figures
  // have to agree with span_of: 2027-01-07 and 2027-01-08 are a Thursday and a Friday, giving 2 +
  // 2 = 4 units and no exclusions.
  demo.store.put(kDocuments, parse_json(R"({"id":"0190a1b2-4000-4000-8000-000000000002","document_no":"총무-2026-0031",
    "form_id":")" + std::string(kLeaveForm) +
                                        R"(","form_name":"휴가 신청서","original_number":null,
    "title":"연차휴가 신청","body":"","status":"approved",
    "requester":")" + std::string(kJunho) +
                                        R"(","requester_name":"박준호","department":"플랫폼팀",
    "created_at":"2026-12-20T01:00:00Z","updated_at":"2026-12-21T01:00:00Z",
    "approvers":[")" + me + R"("],"approver_names":["김민지"],"current_step":1,"executors":[],"executor_names":[],
    "executed_by":[],"recipients":[],"recipient_names":[],"answers":[],
    "history":[{"actor":")" + me + R"(","action":"approve","at":"2026-12-21T01:00:00Z","comment":null}],
    "has_evidence":false,"leave_kind":"annual","start_date":"2027-01-07","end_date":"2027-01-08","units":4,
    "exclusions":{"weekends":0,"holidays":{}}})"));
}

Reply status(Demo&, const Call&) { return json_reply(200, object({{"enabled", Value(true)}})); }

// The "*" in a path is what the handlers read as call.param(0), the id of a line or document.
constexpr AreaRoute kRoutes[] = {
    {"GET", "/api/v1/approvals/status", status},
    {"GET", "/api/v1/approvals/settings", settings},
    {"POST", "/api/v1/approvals/forms", save_form},
    {"POST", "/api/v1/approvals/lines", save_line},
    {"DELETE", "/api/v1/approvals/lines/*", delete_line},
    {"GET", "/api/v1/approvals/documents", list_documents},
    {"POST", "/api/v1/approvals/documents", submit},
    {"GET", "/api/v1/approvals/documents/*", get_document},
    {"GET", "/api/v1/approvals/documents/*/evidence", evidence},
    {"POST", "/api/v1/approvals/documents/*/decision", decide},
    {"GET", "/api/v1/approvals/leave", leave_report},
    {"PUT", "/api/v1/approvals/leave", grant_leave},
    {"POST", "/api/v1/approvals/leave/preview", leave_preview},
    {"GET", "/api/v1/approvals/leave/calendar", leave_calendar},
};

}  // namespace

// The one entry point of this area: it hands over the seed and then the routes whose handlers work
// on that data.
void add_approval_routes(Demo& demo) {
  demo.seed(seed);
  add_routes(demo, kRoutes);
}

}  // namespace qm::testserver::demo
