#include "testserver/demo/ordered.hpp"

#include <algorithm>
#include <memory>

namespace qm::testserver::demo {

namespace {

std::string owner(const Ordered& spec, const Call& call) { return spec.per_user ? call.user : std::string(); }

std::vector<Value> records(Demo& demo, const Ordered& spec, const std::string& user) {
  auto all = spec.per_user ? demo.store.list(spec.kind, user) : demo.store.list(spec.kind);
  std::stable_sort(all.begin(), all.end(),
                   [](const Value& a, const Value& b) { return count(a, "position") < count(b, "position"); });
  return all;
}

std::string parent(const Ordered& spec, const Value& record) {
  return spec.parent_key.empty() ? std::string() : text(record, spec.parent_key);
}

// Puts `record` at `position` among its siblings and renumbers them from 0.
void place(Demo& demo, const Ordered& spec, const std::string& user, Value record, std::uint64_t position) {
  std::vector<Value> siblings;
  for (auto& r : records(demo, spec, user))
    if (text(r, "id") != text(record, "id") && parent(spec, r) == parent(spec, record))
      siblings.push_back(std::move(r));
  position = std::min<std::uint64_t>(position, siblings.size());
  siblings.insert(siblings.begin() + static_cast<std::ptrdiff_t>(position), std::move(record));
  std::uint64_t at = 0;
  for (auto& r : siblings) {
    if (count(r, "position", ~0ull) != at || &r == &siblings[position]) {
      set(r, "position", number(at));
      demo.store.put(spec.kind, r, user);
    }
    ++at;
  }
}

void announce(Demo& demo, const Ordered& spec, const std::string& user) {
  Value list = ordered_list(demo, spec, user);
  if (spec.per_user)
    demo.emit(spec.event, list, {user});
  else
    demo.emit(spec.event, list);
}

std::optional<Reply> allowed(Demo& demo, const Ordered& spec, const Call& call) {
  return spec.permission ? require(demo, call, *spec.permission) : std::nullopt;
}

std::expected<Value, Reply> named_body(const Ordered& spec, const Call& call, bool creating) {
  auto body = object_body(call.request);
  if (!body) return std::unexpected(body.error());
  const Field rules[] = {{.name = "name",
                          .type = Type::Text,
                          .required = true,
                          .nullable = false,
                          .min = 1,
                          .max = 40,
                          .label = spec.label},
                         {.name = "position", .type = Type::Integer, .nullable = false}};
  if (auto bad = check(*body, rules, creating)) return std::unexpected(*bad);
  return std::move(*body);
}

}  // namespace

Value ordered_list(Demo& demo, const Ordered& spec, const std::string& user) {
  return Value(records(demo, spec, user));
}

void add_ordered(Demo& demo, Ordered given) {
  auto spec = std::make_shared<const Ordered>(std::move(given));
  demo.route("POST", spec->path, [&demo, spec](const Call& call) -> Reply {
    if (auto refused = allowed(demo, *spec, call)) return *refused;
    auto body = named_body(*spec, call, true);
    if (!body) return body.error();
    std::string user = owner(*spec, call);
    if (records(demo, *spec, user).size() >= 200)
      return bad_request("더 만들 수 없습니다. 쓰지 않는 항목을 정리해 주세요.");
    Value record = object({{"id", Value(new_id())}, {"name", Value(text(*body, "name"))}, {"position", number(0)}});
    if (spec->fill)
      if (auto refused = spec->fill(demo, call, record, *body, nullptr)) return *refused;
    Store::Transaction tx(demo.store);
    place(demo, *spec, user, record, count(*body, "position", ~0ull));
    auto stored = demo.store.get(spec->kind, text(record, "id"));
    announce(demo, *spec, user);
    return json_reply(201, stored ? *stored : record);
  });
  demo.route("PATCH", spec->path + "/*", [&demo, spec](const Call& call) -> Reply {
    if (auto refused = allowed(demo, *spec, call)) return *refused;
    std::string user = owner(*spec, call);
    auto before = demo.store.get(spec->kind, call.param(0));
    if (!before || demo.store.parent_of(spec->kind, call.param(0)) != user) return not_found(spec->not_found);
    auto body = named_body(*spec, call, false);
    if (!body) return body.error();
    Value record = *before;
    if (const Value* name = member(*body, "name")) set(record, "name", *name);
    if (spec->fill)
      if (auto refused = spec->fill(demo, call, record, *body, &*before)) return *refused;
    bool moved = member(*body, "position") || parent(*spec, record) != parent(*spec, *before);
    Store::Transaction tx(demo.store);
    if (moved)
      place(demo, *spec, user, record, count(*body, "position", ~0ull));
    else
      demo.store.put(spec->kind, record, user);
    auto stored = demo.store.get(spec->kind, call.param(0));
    announce(demo, *spec, user);
    return json_reply(200, stored ? *stored : record);
  });
  demo.route("DELETE", spec->path + "/*", [&demo, spec](const Call& call) -> Reply {
    if (auto refused = allowed(demo, *spec, call)) return *refused;
    std::string user = owner(*spec, call);
    auto record = demo.store.get(spec->kind, call.param(0));
    if (!record || demo.store.parent_of(spec->kind, call.param(0)) != user) return not_found(spec->not_found);
    Store::Transaction tx(demo.store);
    if (spec->removing)
      if (auto refused = spec->removing(demo, call, *record)) {
        tx.rollback();
        return *refused;
      }
    demo.store.remove(spec->kind, call.param(0));
    // the siblings close the gap
    std::uint64_t at = 0;
    for (auto& r : records(demo, *spec, user))
      if (parent(*spec, r) == parent(*spec, *record)) {
        if (count(r, "position") != at) {
          set(r, "position", number(at));
          demo.store.put(spec->kind, r, user);
        }
        ++at;
      }
    announce(demo, *spec, user);
    return no_content();
  });
}

}  // namespace qm::testserver::demo
