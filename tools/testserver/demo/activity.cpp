// Each user's activity: mentions, replies in followed threads and reactions to their messages,
// newest first, with the time they were last looked at (what is newer is unseen); and what is
// unread.

#include <algorithm>

#include "testserver/demo/areas.hpp"
#include "testserver/demo/work.hpp"
#include "wire/timestamp.hpp"

namespace qm::testserver::demo {
namespace {

constexpr std::string_view kActivity = "activity";
constexpr std::size_t kPage = 50;

std::string seen_key(const std::string& user) { return "activity_seen:" + user; }

std::uint64_t unseen(Demo& demo, const std::string& user) {
  auto seen = wire::Timestamp::parse(demo.store.setting(seen_key(user)).value_or(""));
  std::uint64_t n = 0;
  for (const auto& a : demo.store.list(kActivity, user)) {
    auto at = wire::Timestamp::parse(text(a, "created_at"));
    n += !seen || (at && *at > *seen) ? 1 : 0;
  }
  return n;
}

void announce(Demo& demo, const std::string& user) {
  Value d = Value::Object{};
  set(d, "unseen", unseen(demo, user));
  demo.emit("activity_update", d, {user});
}

void seed(Demo& demo) {
  constexpr std::string_view kJunho = "0190a1b2-0000-4000-8000-000000000002";
  constexpr std::string_view kGeneral = "0190a1b2-1000-4000-8000-0000000000c1";
  struct Seed {
    std::string_view kind, message, emoji;
  };
  const Seed seeds[] = {{"mention", "01973c5e-8b00-7000-8000-000000000002", ""},
                        {"reaction", "01973c5e-8a00-7000-8000-000000000001", "👍"}};
  for (const auto& s : seeds) {
    Value item = Value::Object{};
    set(item, "kind", std::string(s.kind));
    set(item, "actor_id", std::string(kJunho));
    set(item, "channel_id", std::string(kGeneral));
    set(item, "message_id", std::string(s.message));
    set(item, "thread_id", Value{});
    set(item, "emoji", s.emoji.empty() ? Value{} : Value{std::string(s.emoji)});
    record_activity(demo, std::string(Demo::me()), std::move(item));
  }
}

}  // namespace

void record_activity(Demo& demo, const std::string& user, Value item) {
  set(item, "id", new_id());
  set(item, "created_at", now());
  demo.store.put(kActivity, item, user);
  announce(demo, user);
}

void add_activity_routes(Demo& demo) {
  demo.seed(seed);
  demo.snapshot("activity_unseen", [&demo](const std::string& user) { return Value{unseen(demo, user)}; });
  demo.route("GET", "/api/v1/users/@me/activity", [&demo](const Call& call) -> Reply {
    std::string before = query(call.request, "before");
    if (before.size() > 64) return bad_request("목록의 위치(before)가 올바르지 않습니다.");
    std::vector<Value> all = demo.store.list(kActivity, call.user);
    std::reverse(all.begin(), all.end());
    // "before" is the id of the last entry shown; the page goes on after it
    auto start = all.begin();
    if (!before.empty()) {
      start = std::find_if(all.begin(), all.end(), [&](const Value& a) { return text(a, "id") == before; });
      if (start == all.end()) return bad_request("목록의 위치(before)가 올바르지 않습니다.");
      ++start;
    }
    Value::Array page;
    for (auto it = start; it != all.end() && page.size() < kPage; ++it) page.push_back(*it);
    bool more = static_cast<std::size_t>(all.end() - start) > page.size();
    Value out = Value::Object{};
    set(out, "items", std::move(page));
    set(out, "has_more", more);
    return json_reply(200, out);
  });
  // what is unread, as a new connection's snapshot has it: the read marks and thread badges
  demo.route("GET", "/api/v1/users/@me/unread", [&demo](const Call& call) -> Reply {
    Value ready = parse_json(demo.ready_event(call.user));
    const Value* d = member(ready, "d");
    Value out = Value::Object{};
    const Value* reads = d ? member(*d, "reads") : nullptr;
    const Value* badges = d ? member(*d, "thread_badges") : nullptr;
    set(out, "reads", reads ? *reads : Value{Value::Array{}});
    set(out, "thread_badges", badges ? *badges : Value{Value::Object{}});
    return json_reply(200, out);
  });
  demo.route("POST", "/api/v1/users/@me/activity/seen", [&demo](const Call& call) -> Reply {
    demo.store.set_setting(seen_key(call.user), now());
    announce(demo, call.user);
    return no_content();
  });
}

}  // namespace qm::testserver::demo
