/*
 * Runs the demo from what the areas register: they add routes, seeds, snapshot parts and hooks
 * first, then start() seeds an empty store and attaches the gateway handlers. A request passes
 * through route(), which takes the demo's lock and settles who is calling, to a handler that
 * typically reads the body, checks it against Field rules, changes the store and emits an event.
 * add_collection builds such handlers from a declaration. The mutex is recursive because locked
 * paths call each other, as when an opening connection builds its ready event.
 */
#include "testserver/demo/demo.hpp"

#include <algorithm>
#include <chrono>

#include "testserver/gateway.hpp"
#include "testserver/workspace.hpp"
#include "wire/text.hpp"
#include "wire/timestamp.hpp"
#include "wire/uuid.hpp"
#include "wire/uuid_v7.hpp"

namespace qm::testserver::demo {

Value parse_json(std::string_view text) {
  auto v = wire::parse_value(text);
  // A literal that does not parse shows up as missing members, not as an error.
  return v ? std::move(*v) : Value(Value::Object{});
}

std::string to_json(const Value& v) {
  std::string out;
  wire::write_value(out, v);
  return out;
}

const Value* member(const Value& object, std::string_view key) {
  // The loop runs to the end so that the last duplicate wins: {"a":1,"a":2} gives the 2. The
  // pointer leads into the object itself, so a later set() on that object can leave it dangling.
  const Value* found = nullptr;
  if (const auto* o = object.get_if<Value::Object>())
    for (const auto& [k, v] : *o)
      if (k == key) found = &v;
  return found;
}

void set(Value& object, std::string_view key, Value value) {
  auto* o = object.get_if<Value::Object>();
  if (!o) return;
  // Erasing first drops duplicates too, and the new member goes to the end: setting a to 3 in
  // {"a":1,"b":2} gives {"b":2,"a":3}.
  std::erase_if(*o, [&](const Value::Member& m) { return m.first == key; });
  o->emplace_back(std::string(key), std::move(value));
}

std::string text(const Value& object, std::string_view key) {
  const Value* v = member(object, key);
  // A member of another type reads as empty, so callers cannot tell it from an absent one.
  const auto* s = v ? v->get_if<std::string>() : nullptr;
  return s ? *s : std::string();
}

std::string new_id() { return wire::new_uuid_v7().to_string(); }

std::string now() {
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch());
  // Splits milliseconds into seconds and nanoseconds: 1234567 ms becomes 1234 s and 567000000 ns.
  wire::Timestamp t{ms.count() / 1000, static_cast<std::uint32_t>(ms.count() % 1000) * 1'000'000u};
  return t.to_string();
}

Reply json_reply(unsigned status, const Value& body) { return Reply::json(status, to_json(body)); }
Reply no_content() { return Reply{204, "", ""}; }
Reply bad_request(std::string_view message) { return Reply::error(400, "bad_request", message); }
Reply not_found(std::string_view message) { return Reply::error(404, "not_found", message); }
Reply forbidden(std::string_view message) { return Reply::error(403, "forbidden", message); }
Reply conflict(std::string_view message) { return Reply::error(409, "conflict", message); }

std::expected<Value, Reply> object_body(const Request& r) {
  auto v = wire::parse_value(r.body);
  // Valid JSON that is not an object, such as an array or a bare number, is refused like
  // unreadable text.
  if (!v || !v->is<Value::Object>()) return std::unexpected(bad_request());
  return std::move(*v);
}

std::string query(const Request& r, std::string_view key) { return query_value(r.target, key); }

namespace {

// Counts code points by skipping UTF-8 continuation bytes (10xxxxxx): "제목" is 6 bytes but counts
// as 2. It does not validate the text.
std::size_t characters(std::string_view s) {
  std::size_t n = 0;
  for (unsigned char c : s) n += (c & 0xC0) != 0x80;
  return n;
}

bool is_id(const Value& v) {
  const auto* s = v.get_if<std::string>();
  wire::Uuid ignored;
  return s && wire::Uuid::parse_hyphenated(*s, ignored);
}

bool fits(const Value& v, const Field& f) {
  // One max serves two meanings, characters for a text and items for a list, each with its own
  // default when it is 0.
  const std::size_t most_text = f.max ? f.max : 4000, most_items = f.max ? f.max : 500;
  auto list_of = [&](auto item) {
    const auto* a = v.get_if<Value::Array>();
    if (!a || a->size() > most_items) return false;
    for (const auto& x : *a)
      if (!item(x)) return false;
    return true;
  };
  switch (f.type) {
    case Type::Text: {
      const auto* s = v.get_if<std::string>();
      if (!s || !wire::valid_utf8(*s)) return false;
      auto n = characters(*s);
      // With min 0 an empty or blank text passes. With min 1 two spaces fail although n is 2,
      // because blank is tested apart from the length.
      bool blank = s->find_first_not_of(" \t\r\n") == std::string::npos;
      return n <= most_text && (f.min == 0 || (n >= f.min && !blank));
    }
    case Type::Bool:
      return v.is<bool>();
    case Type::Integer:
      // Only the type is checked here; min and max do not limit a number's value.
      return v.is<std::uint64_t>() || v.is<std::int64_t>();
    case Type::Number:
      return v.is<std::uint64_t>() || v.is<std::int64_t>() || v.is<double>();
    case Type::Id:
      return is_id(v);
    case Type::Timestamp: {
      const auto* s = v.get_if<std::string>();
      return s && wire::Timestamp::parse(*s).has_value();
    }
    case Type::Date: {
      const auto* s = v.get_if<std::string>();
      return s && wire::Date::parse(*s).has_value();
    }
    case Type::TextList:
      return list_of([&](const Value& x) {
        const auto* s = x.get_if<std::string>();
        // The 200 characters bound one item and are fixed, since the field's max already bounds
        // the number of items.
        return s && wire::valid_utf8(*s) && characters(*s) <= 200;
      });
    case Type::IdList:
      return list_of(is_id);
    case Type::Array:
      return list_of([](const Value&) { return true; });
    case Type::Object:
      return v.is<Value::Object>();
    case Type::Any:
      return true;
  }
  return false;
}

}  // namespace

// Stops at the first failing rule, so the order of the fields decides which message the user sees.
std::optional<Reply> check(const Value& body, std::span<const Field> fields, bool creating) {
  for (const auto& f : fields) {
    std::string label(f.label.empty() ? f.name : f.label);
    const Value* v = member(body, f.name);
    if (!v || v->is_null()) {
      // An absent member is refused only when creating and required, so a patch may leave it out.
      // An explicit null is also refused wherever the field is not nullable, patch included.
      if ((creating && f.required) || (v && !f.nullable)) return bad_request("'" + label + "' 항목이 필요합니다.");
      continue;
    }
    if (!fits(*v, f)) {
      // The length message needs an explicit max; a text over the default 4000 gets the general
      // message below.
      if (f.type == Type::Text && f.max && v->is<std::string>() && characters(v->as<std::string>()) > f.max)
        return bad_request("'" + label + "' 항목은 " + std::to_string(f.max) + "자까지 쓸 수 있습니다.");
      return bad_request("'" + label + "' 항목이 올바르지 않습니다.");
    }
  }
  return std::nullopt;
}

// ---- the demo -----------------------------------------------------------------------------

Demo::Demo(TestServer& s, Store& st, std::uint64_t seed) : server(s), store(st), random_(seed) {}

std::string_view Demo::me() { return workspace::kMe; }

// The lock is held for the whole handler, so a slow handler holds up the other routes, the tick
// and opening connections.
void Demo::route(std::string method, std::string path, DemoHandler handler, bool sealed) {
  server.route(
      std::move(method), std::move(path),
      [this, handler = std::move(handler)](const Request& r) {
        std::lock_guard lock(mutex_);
        // An empty user id stands for the main token and becomes the demo account, so handlers can
        // use call.user as a key directly.
        Call call{r, r.user_id.empty() ? std::string(me()) : r.user_id};
        return handler(call);
      },
      sealed);
}

// Takes no lock itself: callers already hold it, which keeps a change and its events together. An
// empty user list means everyone, not no one.
void Demo::emit(std::string_view type, const Value& data, std::vector<std::string> users) {
  Value event(Value::Object{{"t", Value(std::string(type))}});
  if (!data.is_null()) set(event, "d", data);
  std::function<bool(const std::string&)> to;
  if (!users.empty())
    to = [users = std::move(users)](const std::string& user) {
      // Connections carry the same empty id for the demo account, so it is translated before it is
      // compared with the list.
      const std::string& who = user.empty() ? std::string(me()) : user;
      return std::find(users.begin(), users.end(), who) != users.end();
    };
  server.gateway().send(to_json(event), std::move(to));
  // Listeners get the bare type and data even when the event went to a few users only.
  for (const auto& fn : emits_) fn(type, data);
}

void Demo::on_emit(std::function<void(std::string_view, const Value&)> fn) { emits_.push_back(std::move(fn)); }

// start() runs this list once, so seeds have to be registered before it.
void Demo::seed(std::function<void(Demo&)> fn) { seeds_.push_back(std::move(fn)); }

void Demo::snapshot(std::string key, std::function<Value(const std::string&)> part) {
  parts_.emplace_back(std::move(key), std::move(part));
}

void Demo::on_connect(std::function<void(const std::string&)> fn) { connects_.push_back(std::move(fn)); }

void Demo::on_disconnect(std::function<void(const std::string&)> fn) { disconnects_.push_back(std::move(fn)); }

void Demo::on_room_left(std::function<void(const std::string&, const std::string&)> fn) {
  room_leaves_.push_back(std::move(fn));
}

void Demo::room_left(const std::string& user, const std::string& room) {
  // Taken here because the caller may be on another thread, outside any handler.
  std::lock_guard lock(mutex_);
  for (const auto& fn : room_leaves_) fn(user, room);
}

void Demo::on_tick(std::function<void(Demo&)> fn) { ticks_.push_back(std::move(fn)); }

void Demo::tick() {
  std::lock_guard lock(mutex_);
  for (const auto& fn : ticks_) fn(*this);
}

std::string Demo::ready_event(const std::string& user) {
  std::lock_guard lock(mutex_);
  // The stored snapshot is the base and the registered parts are laid over it, so a part replaces
  // a seeded member of the same key.
  Value d = parse_json(store.setting("snapshot").value_or("{}"));
  for (const auto& [key, part] : parts_) set(d, key, part(user));
  Value event(Value::Object{{"t", Value("ready")}});
  set(event, "d", std::move(d));
  return to_json(event);
}

void Demo::start() {
  // A store that already holds data skips the seeds, so users' changes survive a restart.
  if (store.was_empty()) {
    std::lock_guard lock(mutex_);
    // One transaction spans the seeds of all areas.
    Store::Transaction all(store);
    for (const auto& fn : seeds_) fn(*this);
  }
  // Attached after seeding, so a snapshot made by this handler reads the finished seed data.
  server.gateway().on_open([this](const std::string& user_id) {
    std::string user = user_id.empty() ? std::string(me()) : user_id;
    std::lock_guard lock(mutex_);
    // The connect hooks run before the snapshot is built, so what they change in the store, such
    // as presence, can already appear in it.
    for (const auto& fn : connects_) fn(user);
    return std::vector<std::string>{ready_event(user)};
  });
  auto who = [](const std::string& user_id) { return user_id.empty() ? std::string(me()) : user_id; };
  server.gateway().on_close([this, who](const std::string& user_id) {
    std::string user = who(user_id);
    std::lock_guard lock(mutex_);
    auto open = server.gateway().open_users();
    // A user may have several connections open; the hooks wait until none is left. Ids are
    // normalized on both sides, so an empty id and the demo account's own id count as one user.
    if (std::any_of(open.begin(), open.end(), [&](const std::string& u) { return who(u) == user; })) return;
    for (const auto& fn : disconnects_) fn(user);
  });
}

// ---- declared collections -----------------------------------------------------------------

void add_collection(Demo& demo, Collection c) {
  // The route handlers outlive this call, so they share one immutable copy of the declaration.
  auto resource = std::make_shared<const Collection>(std::move(c));
  const std::string base = resource->path, item = resource->path + "/*";
  const bool nested = base.find('*') != std::string::npos;
  // The parent a call's records are kept under, or the reply when that parent is missing.
  auto parent_of = [&demo, resource, nested](const Call& call) -> std::expected<std::string, Reply> {
    // The caller's id wins over a "*" in the path, so a per-user collection does not look up the
    // parent named there.
    if (resource->per_user) return call.user;
    if (!nested) return std::string();
    const std::string& parent = call.param(0);
    if (!resource->parent_kind.empty() && !demo.store.get(resource->parent_kind, parent))
      return std::unexpected(not_found(resource->parent_not_found));
    return parent;
  };
  // The stored record a call names (the last path parameter), when it is under the call's parent.
  auto find = [&demo, resource, parent_of](const Call& call) -> std::expected<Value, Reply> {
    auto parent = parent_of(call);
    if (!parent) return std::unexpected(parent.error());
    const std::string& id = call.request.params.back();
    auto record = demo.store.get(resource->kind, id);
    // A record under another parent gets the same 404 as a missing one, so one user's id does not
    // open another user's per-user record.
    if (!record || demo.store.parent_of(resource->kind, id) != *parent)
      return std::unexpected(not_found(resource->not_found));
    return std::move(*record);
  };
  // A per-user record's events go to its user alone unless the collection says who hears them.
  auto tell = [&demo, resource](const Call& call, const std::string& type, const Value& data, const Value& record) {
    if (type.empty()) return;
    std::vector<std::string> users;
    // An audience function takes precedence over per_user.
    if (resource->audience)
      users = resource->audience(record);
    else if (resource->per_user)
      users = {call.user};
    demo.emit(type, data, std::move(users));
  };

  if (resource->list)
    demo.route("GET", base, [&demo, resource, parent_of](const Call& call) {
      auto parent = parent_of(call);
      if (!parent) return parent.error();
      return json_reply(200, Value(demo.store.list(resource->kind, *parent)));
    });
  if (resource->get)
    demo.route("GET", item, [find](const Call& call) {
      auto record = find(call);
      return record ? json_reply(200, *record) : record.error();
    });
  if (resource->create)
    demo.route("POST", base, [&demo, resource, parent_of, tell](const Call& call) {
      auto parent = parent_of(call);
      if (!parent) return parent.error();
      auto body = object_body(call.request);
      if (!body) return body.error();
      if (auto refused = check(*body, resource->fields, true)) return *refused;
      // Later steps override earlier ones: defaults, then a generated id and creation time where
      // defaults gave none, then the body. With a default status of "inbox", a body holding "done"
      // stores "done" if status is a declared field.
      Value record = resource->defaults ? resource->defaults(call) : Value(Value::Object{});
      if (!record.is<Value::Object>()) record = Value(Value::Object{});
      if (!member(record, "id")) set(record, "id", new_id());
      if (!member(record, "created_at")) set(record, "created_at", now());
      // Only declared fields are copied, so unknown members of the body are dropped. An explicit
      // null is copied and replaces the default.
      for (const auto& f : resource->fields)
        if (const Value* v = member(*body, f.name)) set(record, f.name, *v);
      if (resource->finish)
        if (auto refused = resource->finish(call, record, nullptr)) return *refused;
      if (!demo.store.put(resource->kind, record, *parent)) return bad_request();
      tell(call, resource->upsert_event, record, record);
      return json_reply(resource->create_status, record);
    });
  if (!resource->patchable.empty())
    demo.route("PATCH", item, [&demo, resource, find, parent_of, tell](const Call& call) {
      auto before = find(call);
      if (!before) return before.error();
      auto body = object_body(call.request);
      if (!body) return body.error();
      if (auto refused = check(*body, resource->fields, false)) return *refused;
      // A copy, so that finish can compare the patched record with the untouched one.
      Value record = *before;
      // Declared fields that are not patchable are still checked above, but then ignored.
      for (const auto& key : resource->patchable)
        if (const Value* v = member(*body, key)) set(record, key, *v);
      if (resource->finish)
        if (auto refused = resource->finish(call, record, &*before)) return *refused;
      set(record, "id", call.request.params.back());
      // The id was just reset from the path, so neither the body nor finish can save the record
      // under another one. find() has already resolved this call's parent, hence the unchecked
      // dereference.
      demo.store.put(resource->kind, record, *parent_of(call));
      tell(call, resource->upsert_event, record, record);
      return json_reply(200, record);
    });
  if (resource->remove)
    demo.route("DELETE", item, [&demo, resource, find, tell](const Call& call) {
      // Loaded before the removal because the audience is worked out from the record's contents.
      auto record = find(call);
      if (!record) return record.error();
      demo.store.remove(resource->kind, call.request.params.back());
      tell(call, resource->remove_event, Value(Value::Object{{"id", Value(call.request.params.back())}}), *record);
      return no_content();
    });
}

}  // namespace qm::testserver::demo
