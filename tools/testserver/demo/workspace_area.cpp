// The seeded workspace: the interface's own example of a ready snapshot, enriched with a few
// more people and channels, stored record by record, and the snapshot built back from the
// store on every connection. Presence follows the gateway connections; typing is relayed.

#include <fstream>
#include <sstream>

#include "gateway/client_op.hpp"
#include "testserver/demo/areas.hpp"
#include "testserver/demo/records.hpp"
#include "testserver/gateway.hpp"
#include "testserver/workspace.hpp"
#include "wire/json.hpp"

namespace qm::testserver::demo {

namespace {

// The ready snapshot's lists kept as records: the member, the kind, where a record's key is
// (a member of it, or of its "user"), and whether each user keeps their own (a read mark is
// keyed by user and channel: user_key).
struct Kept {
  std::string_view key;
  std::string_view kind;
  std::string_view id_member;
  // When set, the record is stored and listed with the user's id as its scope; shared rows are
  // stored with an empty one.
  bool per_user;
};
// Read in three places: seeding stores each row's list, then empties it in the saved snapshot, and
// the routes register a reader for it. A row added here takes part in all three.
constexpr Kept kKept[] = {
    {"channels", "channels", "id", false},     {"members", "members", "user", false},
    {"roles", "roles", "id", false},           {"sections", "sections", "id", true},
    {"categories", "categories", "id", false}, {"groups", "groups", "id", false},
    {"org_units", "org_units", "id", false},   {"saved", "saved", "id", true},
    {"scheduled", "scheduled", "id", true},    {"reads", "reads", "channel_id", true},
};

// A member has no id of its own: {"user":{"id":"X"}} gives X. A member record without "user" gives
// an empty key.
std::string key_of(const Value& record, std::string_view id_member) {
  if (id_member == "user") {
    const Value* u = member(record, "user");
    return u ? text(*u, "id") : std::string();
  }
  return text(record, id_member);
}

// Read from the source tree the server was built from. The first "ready" payload that has a "d"
// wins; when there is none, the result is an empty object and seeding finds no lists in it.
Value fixture_snapshot() {
  std::ifstream in(std::string(QM_SOURCE_DIR) + "/tests/fixtures/contract/events/gateway-event.json");
  std::stringstream all;
  all << in.rdbuf();
  Value doc = parse_json(all.str());
  if (const Value* payloads = member(doc, "payloads"))
    if (const auto* list = payloads->get_if<Value::Array>())
      for (const auto& p : *list)
        if (text(p, "t") == "ready")
          if (const Value* d = member(p, "d")) return *d;
  return Value(Value::Object{});
}

// People and channels beyond the example's two members and four channels.
constexpr std::string_view kMorePeople[][4] = {
    {"0190a1b2-0000-4000-8000-000000000004", "seoyeon.lee", "이서연", "디자인팀"},
    {"0190a1b2-0000-4000-8000-000000000005", "yujin.choi", "최유진", "플랫폼팀"},
    {"0190a1b2-0000-4000-8000-000000000006", "hyunwoo.jung", "정현우", "영업팀"},
};
constexpr std::string_view kMoreChannels[][3] = {
    {"0190a1b2-1000-4000-8000-0000000000c4", "디자인", "화면 시안과 검토"},
    {"0190a1b2-1000-4000-8000-0000000000c5", "잡담", "자유롭게 이야기해요"},
};

// The order matters: the snapshot's records go in first, because the extra channels are copied
// from what the store lists afterwards, and the lists are emptied last, once they have been read.
void seed_workspace(Demo& demo) {
  Value snapshot = fixture_snapshot();
  auto& store = demo.store;
  // A list that is missing or not an array is skipped. Read marks get the combined key of the
  // demo's own user and the channel; the other rows use key_of.
  for (const auto& k : kKept) {
    const Value* list = member(snapshot, k.key);
    if (const auto* items = list ? list->get_if<Value::Array>() : nullptr)
      for (const auto& record : *items)
        store.put_keyed(k.kind,
                        k.id_member == "channel_id" ? user_key(Demo::me(), text(record, "channel_id"))
                                                    : key_of(record, k.id_member),
                        record, k.per_user ? Demo::me() : std::string_view());
  }
  // The last member of the example serves as the pattern for the added people. It stays null when
  // the list is missing or empty, and then nobody is added.
  const Value* members = member(snapshot, "members");
  const Value* template_member = members && members->is<Value::Array>() && !members->as<Value::Array>().empty()
                                     ? &members->as<Value::Array>().back()
                                     : nullptr;
  for (const auto& p : kMorePeople) {
    if (!template_member) break;
    // The copy keeps each field of the pattern that is not set below, so a field added to the
    // example reaches these people too. The "user" object is built anew, so nothing of the
    // pattern's identity is carried over.
    Value m = *template_member;
    Value user = parse_json(R"({"avatar_url":null,"is_bot":false})");
    set(user, "id", std::string(p[0]));
    set(user, "username", std::string(p[1]));
    set(user, "display_name", std::string(p[2]));
    set(m, "user", std::move(user));
    set(m, "online", false);
    // The department changes inside a copy of the pattern's profile; a pattern without a profile
    // gives people without one.
    if (const Value* profile = member(m, "profile")) {
      Value changed = *profile;
      set(changed, "department", std::string(p[3]));
      set(m, "profile", std::move(changed));
    }
    store.put_keyed("members", p[0], m);
  }
  auto channels = store.list("channels");
  // Positions continue after the stored channels: with four of them, the two additions get 4 and
  // 5.
  int position = static_cast<int>(channels.size());
  for (const auto& c : kMoreChannels) {
    if (channels.empty()) break;
    // The list was read before the loop, so each addition copies the same stored channel and
    // differs in id, name, topic and position.
    Value channel = channels.front();
    set(channel, "id", std::string(c[0]));
    set(channel, "name", std::string(c[1]));
    set(channel, "topic", std::string(c[2]));
    set(channel, "position", static_cast<std::uint64_t>(position++));
    store.put("channels", channel);
  }
  // The messages the snapshot's read marks and thread badges speak of.
  struct Seeded {
    std::string_view id, channel, author, content, at;
  };
  static constexpr Seeded kMessages[] = {
      {workspace::kFirstMessage, workspace::kGeneral, workspace::kMe, "안녕하세요", "2026-06-02T01:23:45Z"},
      {workspace::kSecondMessage, workspace::kGeneral, workspace::kJunho, "반갑습니다", "2026-06-02T01:24:10Z"},
      {"01973c5e-8bf0-7000-8000-000000000021", workspace::kDm, workspace::kJunho, "회의 자료 공유 폴더에 올려두었어요",
       "2026-06-02T01:28:00Z"},
      {"01973c5e-8c00-7000-8000-000000000003", workspace::kDm, workspace::kJunho,
       "@김민지 내일 회의 자료 확인 부탁드려요", "2026-06-02T01:30:00Z"},
      {"01973c5e-8e00-7000-8000-000000000031", workspace::kDev, workspace::kJunho, "빌드가 실패하네요. 확인해 주실 분?",
       "2026-06-02T02:00:00Z"},
      {"01973c5e-8e10-7000-8000-000000000032", workspace::kDev, workspace::kMe, "의존성 버전 때문이었어요. 고쳤습니다!",
       "2026-06-02T02:05:00Z"},
  };
  for (const auto& m : kMessages) {
    // The id and time are set from the table after the record is built, so that references to
    // these messages hold on every seeding. The channel is the scope they are stored under.
    Value record = message_record(demo, m.channel, m.author, std::string(m.content));
    set(record, "id", std::string(m.id));
    set(record, "created_at", std::string(m.at));
    store.put("messages", record, m.channel);
  }
  // What is not kept record by record stays as the example has it.
  for (const auto& k : kKept) set(snapshot, k.key, Value(Value::Array{}));
  // The lists are still there in this setting but empty; their contents come from the store
  // through the readers registered in add_workspace_routes.
  store.set_setting("snapshot", to_json(snapshot));
}

Value presence(const std::string& user, bool online, bool away) {
  return Value(Value::Object{{"user_id", Value(user)}, {"online", Value(online)}, {"auto_away", Value(away)}});
}

// Marks a member on- or offline (away while idle) and tells everyone.
void set_presence(Demo& demo, const std::string& user, bool online, bool away) {
  // Held from reading the record to sending the event, so that two changes of one member cannot
  // mix their stored state and their events.
  std::lock_guard lock(demo.lock());
  auto m = member_record(demo, user);
  // For a user without a member record nothing is stored or sent.
  if (!m) return;
  set(*m, "online", online);
  set(*m, "auto_away", away);
  demo.store.put_keyed("members", user, *m);
  demo.emit("presence_update", presence(user, online, away));
}

// The recipients of a typing event: leaving out the typist keeps clients from being told of their
// own typing.
std::vector<std::string> others(Demo& demo, const std::string& user) {
  std::vector<std::string> out;
  for (const auto& m : demo.store.list("members")) {
    std::string id = key_of(m, "user");
    if (id != user) out.push_back(id);
  }
  return out;
}

}  // namespace

void add_workspace_routes(Demo& demo) {
  demo.seed(seed_workspace);
  for (const auto& k : kKept)
    demo.snapshot(std::string(k.key), [&demo, k](const std::string& user) {
      // The store is read at each call, so a new connection sees the present records. The row is
      // captured by value, and its texts are literals that outlive it.
      return Value(k.per_user ? demo.store.list(k.kind, user) : demo.store.list(k.kind));
    });
  demo.snapshot("me", [&demo](const std::string& user) {
    auto kept = demo.store.get("accounts", user);
    // A user without a stored account gets a null value.
    return kept ? *kept : Value();
  });
  demo.snapshot("online_devices", [&demo](const std::string&) {
    Value devices(Value::Object{});
    // The gateway lists a user once per open connection. Keyed by user, two connections still give
    // one entry with a single "desktop".
    for (const auto& user : demo.server.gateway().open_users()) {
      std::string who = user.empty() ? std::string(Demo::me()) : user;
      set(devices, who, Value(Value::Array{Value("desktop")}));
    }
    return devices;
  });

  demo.on_connect([&demo](const std::string& user) { set_presence(demo, user, true, false); });
  auto& gateway = demo.server.gateway();
  // With this plan the gateway answers heartbeats itself, so the frame handler below has no case
  // for them.
  GatewayPlan plan{.ack_heartbeats = true};
  gateway.set_default_plan(plan);
  auto who = [](const std::string& user) { return user.empty() ? std::string(Demo::me()) : user; };
  gateway.on_frame([&demo, who](const std::string& user_id, const std::string& plaintext) {
    auto op = wire::from_text<gateway::ClientOp>(plaintext);
    // Text that is no client operation is dropped here, and operations other than idle and typing
    // match neither branch.
    if (!op) return;
    // An idle client stays online and has its away mark follow the flag. set_presence takes the
    // lock itself, while the typing branch takes it here.
    if (const auto* idle = std::get_if<gateway::ClientOp::Idle>(&op->value))
      set_presence(demo, who(user_id), true, idle->idle);
    else if (const auto* typing = std::get_if<gateway::ClientOp::Typing>(&op->value)) {
      std::lock_guard lock(demo.lock());
      Value d(Value::Object{{"channel_id", Value(typing->channel_id.to_string())}, {"user_id", Value(who(user_id))}});
      demo.emit("typing_start", d, others(demo, who(user_id)));
    }
  });
  demo.on_disconnect([&demo](const std::string& user) { set_presence(demo, user, false, false); });
}

}  // namespace qm::testserver::demo
