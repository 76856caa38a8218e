// Tasks and projects, each user's own (kept under the user's id), and the time of the last
// weekly review. Every change goes to the owner's connections as task_upsert / task_remove,
// project_upsert / project_remove and gtd_reviewed.

#include <algorithm>

#include "testserver/demo/areas.hpp"
#include "testserver/demo/records.hpp"
#include "testserver/demo/work.hpp"
#include "wire/uuid.hpp"

namespace qm::testserver::demo {
namespace {

// These are the kinds in the store. Each document also has its owner's id as parent, which is what
// keeps users apart.
constexpr std::string_view kTasks = "tasks";
constexpr std::string_view kProjects = "projects";
constexpr std::string_view kNoTask = "할 일을 찾을 수 없습니다.";
constexpr std::string_view kNoProject = "프로젝트를 찾을 수 없습니다.";

// The title is not marked required because a task made from a message may come without one; the
// finish step below decides. The id and the created and updated times are not listed, so they are
// not among the patchable names either.
const Field kTaskFields[] = {
    {.name = "title", .nullable = false, .max = 500, .label = "제목"},
    {.name = "notes", .max = 10000, .label = "메모"},
    {.name = "status", .nullable = false, .label = "상태"},
    {.name = "contexts", .type = Type::TextList, .max = 20, .label = "상황"},
    {.name = "project_id", .type = Type::Id, .label = "프로젝트"},
    {.name = "due_date", .type = Type::Date, .label = "기한"},
    {.name = "waiting_for", .max = 200, .label = "기다리는 대상"},
    {.name = "channel_id", .type = Type::Id, .label = "채널"},
    {.name = "message_id", .type = Type::Id, .label = "메시지"},
    {.name = "completed_at", .type = Type::Timestamp, .label = "완료 시각"},
};
const Field kProjectFields[] = {
    {.name = "name", .required = true, .nullable = false, .min = 1, .max = 200, .label = "프로젝트 이름"},
    {.name = "notes", .max = 10000, .label = "메모"},
    {.name = "status", .nullable = false, .label = "상태"},
};

// Every member of a task or a project may be changed.
std::vector<std::string> names(std::span<const Field> fields) {
  std::vector<std::string> out;
  for (const auto& f : fields) out.emplace_back(f.name);
  return out;
}

// A missing member passes, but null or anything other than a string fails. With "active" and
// "done" allowed, {} is accepted and {"status":"later"} is refused.
bool one_of(const Value& body, std::string_view key, std::initializer_list<std::string_view> allowed) {
  const auto* v = member(body, key);
  if (!v) return true;
  const auto* s = v->get_if<std::string>();
  return s && std::find(allowed.begin(), allowed.end(), *s) != allowed.end();
}

// Settings are shared by all users, so the user id has to be part of the key.
std::string review_key(const std::string& user) { return "gtd_review:" + user; }

// Builds the whole picture a client needs in one answer, for both the GET and the review route.
// Tasks and projects are empty arrays when there are none, and the review time is null until the
// first review.
Value state(Demo& demo, const std::string& user) {
  Value out = Value::Object{};
  Value::Array tasks, projects;
  for (auto& t : demo.store.list(kTasks, user)) tasks.push_back(std::move(t));
  for (auto& p : demo.store.list(kProjects, user)) projects.push_back(std::move(p));
  set(out, "tasks", std::move(tasks));
  set(out, "projects", std::move(projects));
  auto last = demo.store.setting(review_key(user));
  set(out, "last_review_at", last ? Value{*last} : Value{});
  return out;
}

// A record of the caller's, or none (another's is as unknown as a missing one).
std::optional<Value> own(Demo& demo, std::string_view kind, const Call& call, std::string_view id) {
  // The owner is compared before the document is read. Both failures give the same empty result,
  // so callers answer 404 without revealing that another user's record exists.
  auto parent = demo.store.parent_of(kind, id);
  if (!parent || *parent != call.user) return std::nullopt;
  return demo.store.get(kind, id);
}

// A task made from a message without a title takes the message's first line.
std::string title_from_message(Demo& demo, const Value& body) {
  std::string id = text(body, "message_id");
  auto m = id.empty() ? std::nullopt : demo.store.get("messages", id);
  std::string content = m ? text(*m, "content") : "";
  // Without a line break find returns npos and the whole text stays. "Call back\nby noon" becomes
  // "Call back", while a text that starts with a line break becomes empty and gets the fixed title
  // below.
  content = content.substr(0, content.find('\n'));
  if (content.size() > 200) content.resize(200);
  return content.empty() ? "메시지에서 만든 할 일" : content;
}

// Sets every member, with null for those not given, so tasks have the same shape whether seeded or
// created through the route. Anything not passed in, such as "waiting_for", has to be set
// afterwards.
Value task(std::string_view id, std::string_view title, std::string_view status, Value::Array contexts, Value project,
           Value due) {
  Value t = Value::Object{};
  set(t, "id", std::string(id));
  set(t, "title", std::string(title));
  set(t, "notes", "");
  set(t, "status", std::string(status));
  set(t, "contexts", std::move(contexts));
  set(t, "project_id", std::move(project));
  set(t, "due_date", std::move(due));
  set(t, "waiting_for", Value{});
  set(t, "channel_id", Value{});
  set(t, "message_id", Value{});
  // Read once, so a new task has equal created and updated times.
  std::string at = now();
  set(t, "created_at", at);
  set(t, "updated_at", at);
  set(t, "completed_at", Value{});
  return t;
}

void seed(Demo& demo) {
  std::string me(Demo::me());
  // Shared by the project and the second task, which links to it through this id.
  constexpr std::string_view kWorkshop = "0190a1b2-8100-4000-8000-000000000001";
  Value p = Value::Object{};
  set(p, "id", std::string(kWorkshop));
  set(p, "name", "하반기 워크숍");
  set(p, "notes", "장소와 일정을 정합니다.");
  set(p, "status", "active");
  set(p, "created_at", now());
  set(p, "updated_at", now());
  // The user id as parent is essential: without it neither state() nor own() would find the
  // record.
  demo.store.put(kProjects, p, me);
  // The first ten characters of the timestamp are its YYYY-MM-DD part, which makes this task due
  // on the day of seeding.
  std::string due = now().substr(0, 10);
  demo.store.put(kTasks,
                 task("0190a1b2-8000-4000-8000-000000000001", "견적서 보내기", "next", {Value{"@전화"}}, {}, due), me);
  demo.store.put(kTasks,
                 task("0190a1b2-8000-4000-8000-000000000002", "워크숍 장소 알아보기", "next", {},
                      Value{std::string(kWorkshop)}, {}),
                 me);
  demo.store.put(kTasks, task("0190a1b2-8000-4000-8000-000000000003", "회의록 정리", "inbox", {}, {}, {}), me);
  Value waiting = task("0190a1b2-8000-4000-8000-000000000004", "디자인 시안 받기", "waiting", {}, {}, {});
  set(waiting, "waiting_for", "박준호");
  demo.store.put(kTasks, waiting, me);
}

}  // namespace

// Tasks and projects share the generic collection routes, with separate list and get turned off
// because the GET route here returns both at once. Deleting a project has its own route, as it
// also touches tasks.
void add_tasks_routes(Demo& demo) {
  demo.seed(seed);
  demo.route("GET", "/api/v1/gtd", [&demo](const Call& call) { return json_reply(200, state(demo, call.user)); });
  // The finish step sees the record before it is stored. Its `before` is null for a new task and
  // points to the earlier state for a change, which is how the rules for the two differ.
  add_collection(demo, {
                           .path = "/api/v1/gtd/tasks",
                           .kind = std::string(kTasks),
                           .per_user = true,
                           .not_found = kNoTask,
                           .fields = {std::begin(kTaskFields), std::end(kTaskFields)},
                           .patchable = names(kTaskFields),
                           .defaults = [](const Call&) { return task(new_id(), "", "inbox", {}, {}, {}); },
                           .finish = [&demo](const Call& call, Value& t, const Value* before) -> std::optional<Reply> {
                             // The field table only knows that the status is text, so the
                             // permitted values are checked here.
                             if (!one_of(t, "status", {"inbox", "next", "waiting", "someday", "done"}))
                               return bad_request("할 일의 상태가 올바르지 않습니다.");
                             // An empty or null project is fine. Any other must belong to the
                             // caller, and another user's project reads as unknown.
                             if (std::string p = text(t, "project_id"); !p.empty() && !own(demo, kProjects, call, p))
                               return not_found(kNoProject);
                             if (text(t, "title").empty()) {
                               // only a task made from a message may come without a title: it takes the message's
                               if (before || text(t, "message_id").empty())
                                 return bad_request("할 일의 제목을 입력해 주세요.");
                               set(t, "title", title_from_message(demo, t));
                             }
                             // A new task already has its times from task(), so only a change
                             // needs a new one.
                             if (before) set(t, "updated_at", now());
                             return std::nullopt;
                           },
                           .upsert_event = "task_upsert",
                           .remove_event = "task_remove",
                           .list = false,
                           .get = false,
                       });
  add_collection(demo, {
                           .path = "/api/v1/gtd/projects",
                           .kind = std::string(kProjects),
                           .per_user = true,
                           .not_found = kNoProject,
                           .fields = {std::begin(kProjectFields), std::end(kProjectFields)},
                           .patchable = names(kProjectFields),
                           .defaults =
                               [](const Call&) {
                                 // The empty name is a placeholder: the field table requires a
                                 // name of at least one character from the client.
                                 Value p = Value::Object{};
                                 set(p, "name", "");
                                 set(p, "notes", Value{});
                                 set(p, "status", "active");
                                 set(p, "created_at", now());
                                 set(p, "updated_at", now());
                                 return p;
                               },
                           .finish = [](const Call&, Value& p, const Value* before) -> std::optional<Reply> {
                             if (!one_of(p, "status", {"active", "someday", "done"}))
                               return bad_request("프로젝트의 상태가 올바르지 않습니다.");
                             // As with tasks, creation keeps the time set by the defaults.
                             if (before) set(p, "updated_at", now());
                             return std::nullopt;
                           },
                           .upsert_event = "project_upsert",
                           .list = false,
                           .get = false,
                           .remove = false,  // its own route below: the project's tasks stay
                       });
  demo.route("DELETE", "/api/v1/gtd/projects/*", [&demo](const Call& call) -> Reply {
    // Ownership is settled first, so a refused request changes nothing and opens no transaction.
    if (!own(demo, kProjects, call, call.param(0))) return not_found(kNoProject);
    // its tasks stay, without a project
    Store::Transaction tx(demo.store);
    // Collects the detached tasks so that their events can wait until all the writes have been
    // made.
    std::vector<Value> changed;
    for (auto& t : demo.store.list(kTasks, call.user))
      if (text(t, "project_id") == call.param(0)) {
        set(t, "project_id", Value{});
        set(t, "updated_at", now());
        // The owner is passed again because put also replaces the parent; without it the task
        // would drop out of the user's list.
        demo.store.put(kTasks, t, call.user);
        changed.push_back(t);
      }
    demo.store.remove(kProjects, call.param(0));
    // Clients hear that the tasks have lost their project before they hear that the project is
    // gone, so no task points to a removed project in between.
    for (const auto& t : changed) demo.emit("task_upsert", t, {call.user});
    // The removal event carries nothing but the id.
    Value gone = Value::Object{};
    set(gone, "id", call.param(0));
    demo.emit("project_remove", gone, {call.user});
    return no_content();
  });
  demo.route("POST", "/api/v1/gtd/review", [&demo](const Call& call) -> Reply {
    // The same value goes into the setting and the event, so the user's other connections show the
    // time that a later GET returns.
    std::string at = now();
    demo.store.set_setting(review_key(call.user), at);
    Value d = Value::Object{};
    set(d, "at", at);
    demo.emit("gtd_reviewed", d, {call.user});
    // The reply is the full state, already with the new review time because the setting was
    // written above.
    return json_reply(200, state(demo, call.user));
  });
}

}  // namespace qm::testserver::demo
