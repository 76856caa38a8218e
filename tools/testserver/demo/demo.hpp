#pragma once
// The demo workspace that `qm-testserver --demo` serves: what users do is kept in an SQLite
// database under the home folder (store.hpp), every change sends the gateway events it causes,
// and each gateway connection opens with a snapshot built from what is stored.
//
// How an area is written (see areas.hpp for the table that registers them):
//
//   void add_tasks_routes(Demo& demo) {
//     demo.seed([](Demo& d) { d.store.put("tasks", parse_json(R"({"id":"...","title":"배포 준비"})")); });
//     add_collection(demo, {.path = "/api/v1/tasks", .kind = "tasks",
//                           .not_found = "할 일을 찾을 수 없습니다.",
//                           .fields = {{.name = "title", .type = Type::Text, .required = true, .min = 1,
//                                       .max = 200, .label = "제목"}},
//                           .patchable = {"title", "status"},
//                           .defaults = [](const Call&) { return parse_json(R"({"status":"inbox"})"); },
//                           .upsert_event = "task_upsert", .remove_event = "task_remove"});
//     demo.route("POST", "/api/v1/tasks/*/done", [&demo](const Call& call) -> Reply { ... });
//   }
//
// - A handler gets a Call (the request, its path parameters, the caller's user id) and answers
//   a Reply: `json_reply(200, value)`, or one of the error helpers below, whose messages are
//   Korean, as the interface shows them to the user.
// - Handlers run one at a time under the demo's lock (also held by the second member's
//   actions), so a change and its events are never interleaved with another's.
// - `demo.emit("message_create", record)` sends {"t":..,"d":..} to every open gateway
//   connection; `demo.emit(type, data, {user ids})` to those users' connections only.
// - `demo.seed(fn)` runs fn once, when the database is new (or `--fresh`), in area order.
// - `demo.on_connect(fn)` runs as a user's gateway connection opens, `demo.on_disconnect(fn)`
//   when the last of them has closed.
// - `demo.snapshot("key", fn)` makes the ready snapshot's member "key" from fn(user id) on each
//   connection; keys nobody registers keep the seeded snapshot's value.
// - Routes registered here answer before the stateless workspace routes, which stay behind
//   them for whatever no area serves yet.

#include <expected>
#include <functional>
#include <initializer_list>
#include <mutex>
#include <optional>
#include <random>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "testserver/demo/store.hpp"
#include "testserver/test_server.hpp"
#include "wire/value.hpp"

namespace qm::testserver::demo {

using wire::Value;

// ---- values -------------------------------------------------------------------------------

// A JSON text as a held value (an empty object when it does not parse: for literals only).
Value parse_json(std::string_view text);
std::string to_json(const Value& v);
// The member of an object (the last of that name), or null when absent or not an object.
const Value* member(const Value& object, std::string_view key);
// Sets (replaces or appends) a member of an object.
void set(Value& object, std::string_view key, Value value);
// A string member's text, or empty.
std::string text(const Value& object, std::string_view key);
// A new time-ordered id (UUID version 7) and the current instant in the contract's form.
std::string new_id();
std::string now();

// ---- replies ------------------------------------------------------------------------------

Reply json_reply(unsigned status, const Value& body);
Reply no_content();
// The contract's error record {"code","message"}.
Reply bad_request(std::string_view message = "요청 본문을 읽을 수 없습니다.");
Reply not_found(std::string_view message);
Reply forbidden(std::string_view message = "권한이 없습니다.");
Reply conflict(std::string_view message);

// ---- request bodies -----------------------------------------------------------------------

// The body as a JSON object, or the 400 to answer.
std::expected<Value, Reply> object_body(const Request& r);
// The value of a query parameter, decoded; empty when absent.
std::string query(const Request& r, std::string_view key);

enum class Type { Text, Bool, Integer, Number, Id, Timestamp, Date, TextList, IdList, Array, Object, Any };

// One member a body may carry, and how it is bounded.
struct Field {
  std::string_view name;
  Type type = Type::Text;
  bool required = false;  // on create
  bool nullable = true;
  std::size_t min = 0;          // the fewest characters of a text (1: not blank)
  std::size_t max = 0;          // the most characters of a text or items of a list; 0: 4000 / 500
  std::string_view label = {};  // how the message names it ("제목"); the name when empty
};

// Checks the body's members against the rules; the 400 to answer for the first that fails.
// Members the rules do not name are left alone.
std::optional<Reply> check(const Value& body, std::span<const Field> fields, bool creating);

// ---- the demo -----------------------------------------------------------------------------

struct Call {
  const Request& request;
  std::string user;  // who calls: the session's user (the demo account for the main token)
  const std::string& param(std::size_t i) const { return request.params.at(i); }
};

using DemoHandler = std::function<Reply(const Call&)>;

class Demo {
 public:
  Demo(TestServer& server, Store& store, std::uint64_t seed);

  TestServer& server;
  Store& store;

  // A sealed route (unsealed with `sealed` false), run under the demo's lock.
  void route(std::string method, std::string path, DemoHandler handler, bool sealed = true);
  // {"t":type,"d":data} (no "d" when data is null) to all open connections or to `users`'.
  void emit(std::string_view type, const Value& data, std::vector<std::string> users = {});
  void seed(std::function<void(Demo&)> fn);
  void snapshot(std::string key, std::function<Value(const std::string& user)> part);
  // Called (under the lock) as a user's gateway connection opens, before its snapshot is made.
  void on_connect(std::function<void(const std::string& user)> fn);
  // Called (under the lock) when a user's last open gateway connection has closed.
  void on_disconnect(std::function<void(const std::string& user)> fn);
  // Called (under the lock) when a user has left a room of the media server for good.
  void on_room_left(std::function<void(const std::string& user, const std::string& room)> fn);
  // Runs the on_room_left handlers under the lock.
  void room_left(const std::string& user, const std::string& room);
  // Called on every tick of the demo's clock (once a second in the program; tests call
  // tick() themselves): due scheduled messages, the second member's actions.
  void on_tick(std::function<void(Demo&)> fn);
  void tick();
  // Called with every event emitted, after it is sent (a colleague hears a mention).
  void on_emit(std::function<void(std::string_view type, const Value& data)> fn);

  // Whether the second member acts by himself on the clock (off: only when a test makes him).
  bool colleague_enabled = true;

  // The media server of the voice rooms (a room a channel): the address and a token for a user
  // (by id and shown name) in a room, the removal of a user from a room, and whom the media
  // server tells when a user has left a room (an empty function: no one; told on the media
  // server's thread). A voice join without it is answered with a stand-in address.
  struct MediaGrant {
    std::string url;
    std::string token;
  };
  struct MediaRooms {
    std::function<MediaGrant(const std::string& user, const std::string& name, const std::string& room)> grant;
    std::function<void(const std::string& user, const std::string& room)> remove;
    using Left = std::function<void(const std::string& user, const std::string& room)>;
    std::function<void(Left)> on_left;
  };
  MediaRooms media;

  // The lock every handler runs under; the second member takes it for his actions.
  std::recursive_mutex& lock() { return mutex_; }
  // The demo's seeded random source.
  std::mt19937_64& random() { return random_; }
  // The demo account's user id.
  static std::string_view me();

  // Runs the seeds when the store is new; then answers every gateway connection with the
  // snapshot. Called once, after every area is added.
  void start();
  // The ready event for `user`, as a connection opens.
  std::string ready_event(const std::string& user);

 private:
  std::recursive_mutex mutex_;
  std::mt19937_64 random_;
  std::vector<std::function<void(Demo&)>> seeds_;
  std::vector<std::pair<std::string, std::function<Value(const std::string&)>>> parts_;
  std::vector<std::function<void(const std::string&)>> connects_;
  std::vector<std::function<void(const std::string&)>> disconnects_;
  std::vector<std::function<void(const std::string&, const std::string&)>> room_leaves_;
  std::vector<std::function<void(Demo&)>> ticks_;
  std::vector<std::function<void(std::string_view, const Value&)>> emits_;
};

// ---- declared collections -----------------------------------------------------------------

// A REST resource kept in the store: GET path (list), POST path (create), GET/PATCH/DELETE
// path/{id}. A "*" in path stands for the parent's id (a channel's pins): records are kept
// under it, and with `parent_kind` the parent must exist. With `per_user` records are kept
// under the caller's id instead and each user sees their own.
struct Collection {
  std::string path;
  std::string kind;
  std::string parent_kind;
  bool per_user = false;
  std::string_view not_found = "항목을 찾을 수 없습니다.";
  std::string_view parent_not_found = "채널을 찾을 수 없습니다.";
  std::vector<Field> fields;
  std::vector<std::string> patchable;  // the members a PATCH may change; none: no PATCH route
  // The new record before the body's members; "id" and "created_at" are added when missing.
  std::function<Value(const Call&)> defaults;
  // Last look at a record before it is stored (created, or patched from `before`): fills
  // computed members, or refuses with the reply to answer.
  std::function<std::optional<Reply>(const Call&, Value& record, const Value* before)> finish;
  std::string upsert_event;  // sent with the record after a create or a patch
  std::string remove_event;  // sent with {"id": ...} after a delete
  // Who hears the events: when unset, everyone (the caller alone for `per_user`).
  std::function<std::vector<std::string>(const Value& record)> audience;
  bool list = true, get = true, create = true, remove = true;
  unsigned create_status = 201;
};

void add_collection(Demo& demo, Collection collection);

}  // namespace qm::testserver::demo
