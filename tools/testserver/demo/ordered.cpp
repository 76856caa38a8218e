/*
 * Runs the create, change and delete routes for whichever list an Ordered describes, one set of
 * handlers serving them all. A request passes the permission check, then the body and ownership
 * checks that apply to it, then the list's own hook, before the list itself is written. Siblings
 * are numbered from 0, and renumbering rewrites just the records that need it. After the write,
 * still inside the transaction, the whole list is read again and sent as the event.
 */
#include "testserver/demo/ordered.hpp"

#include <algorithm>
#include <memory>

namespace qm::testserver::demo {

namespace {

// A shared list uses the empty string as its owner, which lets the store calls and the ownership
// test below treat both sorts of list alike.
std::string owner(const Ordered& ordered, const Call& call) { return ordered.per_user ? call.user : std::string(); }

// Returns every sibling group of the list mixed together. Positions repeat between groups, so
// callers that number records must filter by parent first.
std::vector<Value> records(Demo& demo, const Ordered& ordered, const std::string& user) {
  auto all = ordered.per_user ? demo.store.list(ordered.kind, user) : demo.store.list(ordered.kind);
  std::stable_sort(all.begin(), all.end(),
                   [](const Value& a, const Value& b) { return count(a, "position") < count(b, "position"); });
  return all;
}

// Without a parent_key every record gives the same empty parent, which makes the whole list one
// sibling group.
std::string parent(const Ordered& ordered, const Value& record) {
  return ordered.parent_key.empty() ? std::string() : text(record, ordered.parent_key);
}

// Puts `record` at `position` among its siblings and renumbers them from 0.
void place(Demo& demo, const Ordered& ordered, const std::string& user, Value record, std::uint64_t position) {
  // The record itself is left out by id, so `position` counts places among the others. With A, B,
  // C at 0, 1, 2, placing A at 2 gives B, C, A.
  std::vector<Value> siblings;
  for (auto& r : records(demo, ordered, user))
    if (text(r, "id") != text(record, "id") && parent(ordered, r) == parent(ordered, record))
      siblings.push_back(std::move(r));
  // Clamping lets callers pass ~0 for the end of the list and keeps the insert within range.
  position = std::min<std::uint64_t>(position, siblings.size());
  siblings.insert(siblings.begin() + static_cast<std::ptrdiff_t>(position), std::move(record));
  std::uint64_t at = 0;
  for (auto& r : siblings) {
    // The placed record is stored even if its number already fits, since it may be new or carry a
    // new name or parent. The others are stored only when their number changes.
    if (count(r, "position", ~0ull) != at || &r == &siblings[position]) {
      set(r, "position", number(at));
      demo.store.put(ordered.kind, r, user);
    }
    ++at;
  }
}

void announce(Demo& demo, const Ordered& ordered, const std::string& user) {
  Value list = ordered_list(demo, ordered, user);
  if (ordered.per_user)
    demo.emit(ordered.event, list, {user});
  else
    demo.emit(ordered.event, list);
}

// The record the path names, when it is one of `user`'s in this list; else the list's not-found reply.
std::expected<Value, Reply> owned(Demo& demo, const Ordered& ordered, const Call& call, const std::string& user) {
  // The store is asked by id alone, so the owner is compared separately. Another user's record
  // gets the same reply as one that does not exist.
  auto record = demo.store.get(ordered.kind, call.param(0));
  if (!record || demo.store.parent_of(ordered.kind, call.param(0)) != user)
    return std::unexpected(not_found(ordered.not_found));
  return std::move(*record);
}

std::optional<Reply> allowed(Demo& demo, const Ordered& ordered, const Call& call) {
  return ordered.permission ? require(demo, call, *ordered.permission) : std::nullopt;
}

std::expected<Value, Reply> named_body(const Ordered& ordered, const Call& call, bool creating) {
  auto body = object_body(call.request);
  if (!body) return std::unexpected(body.error());
  // Built on each call because the label comes from the list. Members outside these two rules are
  // left to the fill hook, which gets the same body.
  const Field rules[] = {{.name = "name",
                          .type = Type::Text,
                          .required = true,
                          .nullable = false,
                          .min = 1,
                          .max = 40,
                          .label = ordered.label},
                         {.name = "position", .type = Type::Integer, .nullable = false}};
  if (auto bad = check(*body, rules, creating)) return std::unexpected(*bad);
  return std::move(*body);
}

}  // namespace

Value ordered_list(Demo& demo, const Ordered& ordered, const std::string& user) {
  return Value(records(demo, ordered, user));
}

void add_ordered(Demo& demo, Ordered given) {
  // The handlers run long after this function has returned, so they share ownership of one
  // constant copy. `demo` is captured by reference and must outlive its routes.
  auto ordered = std::make_shared<const Ordered>(std::move(given));
  demo.route("POST", ordered->path, [&demo, ordered](const Call& call) -> Reply {
    if (auto refused = allowed(demo, *ordered, call)) return *refused;
    auto body = named_body(*ordered, call, true);
    if (!body) return body.error();
    std::string user = owner(*ordered, call);
    // Counts the whole list of this owner, not one sibling group: the 200th record is accepted and
    // the next refused.
    if (records(demo, *ordered, user).size() >= 200)
      return bad_request("더 만들 수 없습니다. 쓰지 않는 항목을 정리해 주세요.");
    Value record = object({{"id", Value(new_id())}, {"name", Value(text(*body, "name"))}, {"position", number(0)}});
    // A refusal returns before the transaction opens, so fill should confine its changes to
    // `record`.
    if (ordered->fill)
      if (auto refused = ordered->fill(demo, call, record, *body, nullptr)) return *refused;
    Store::Transaction tx(demo.store);
    place(demo, *ordered, user, record, count(*body, "position", ~0ull));
    // place numbered its own copy, so `record` still says position 0 and the stored one is what
    // the reply needs.
    auto stored = demo.store.get(ordered->kind, text(record, "id"));
    announce(demo, *ordered, user);
    return json_reply(201, stored ? *stored : record);
  });
  demo.route("PATCH", ordered->path + "/*", [&demo, ordered](const Call& call) -> Reply {
    if (auto refused = allowed(demo, *ordered, call)) return *refused;
    std::string user = owner(*ordered, call);
    auto before = owned(demo, *ordered, call, user);
    if (!before) return before.error();
    auto body = named_body(*ordered, call, false);
    if (!body) return body.error();
    Value record = *before;
    if (const Value* name = member(*body, "name")) set(record, "name", *name);
    if (ordered->fill)
      if (auto refused = ordered->fill(demo, call, record, *body, &*before)) return *refused;
    // A new parent counts as a move even without a position, and the record then goes to the end
    // of its new siblings. A plain rename stores one record and keeps its place.
    bool moved = member(*body, "position") || parent(*ordered, record) != parent(*ordered, *before);
    Store::Transaction tx(demo.store);
    if (moved)
      place(demo, *ordered, user, record, count(*body, "position", ~0ull));
    else
      demo.store.put(ordered->kind, record, user);
    auto stored = demo.store.get(ordered->kind, call.param(0));
    announce(demo, *ordered, user);
    return json_reply(200, stored ? *stored : record);
  });
  demo.route("DELETE", ordered->path + "/*", [&demo, ordered](const Call& call) -> Reply {
    if (auto refused = allowed(demo, *ordered, call)) return *refused;
    std::string user = owner(*ordered, call);
    auto record = owned(demo, *ordered, call, user);
    if (!record) return record.error();
    Store::Transaction tx(demo.store);
    // Runs inside the transaction because the hook may write before the record goes, as when it
    // clears references to it.
    if (ordered->removing)
      if (auto refused = ordered->removing(demo, call, *record)) {
        tx.rollback();
        return *refused;
      }
    demo.store.remove(ordered->kind, call.param(0));
    // the siblings close the gap
    std::uint64_t at = 0;
    // The record is already gone from the store, but the local copy still tells its parent.
    // Deleting B from A, B, C rewrites only C, from 2 to 1.
    for (auto& r : records(demo, *ordered, user))
      if (parent(*ordered, r) == parent(*ordered, *record)) {
        if (count(r, "position") != at) {
          set(r, "position", number(at));
          demo.store.put(ordered->kind, r, user);
        }
        ++at;
      }
    announce(demo, *ordered, user);
    return no_content();
  });
}

}  // namespace qm::testserver::demo
