// Each user's activity, newest first: the mentions of them and the replies in threads they
// started or follow, read from the stored messages, and the entries recorded for them (a
// reaction); with the time they were last looked at (what is newer is unseen); and what is
// unread.

#include <algorithm>

#include "testserver/demo/areas.hpp"
#include "testserver/demo/conversation.hpp"
#include "testserver/demo/records.hpp"
#include "testserver/demo/work.hpp"
#include "testserver/workspace.hpp"
#include "wire/timestamp.hpp"

namespace qm::testserver::demo {
namespace {

using workspace::kJunho;  // the seeded colleague

constexpr std::string_view kActivity = "activity";
constexpr std::size_t kPage = 50;

std::string seen_key(const std::string& user) { return "activity_seen:" + user; }

// A missing or unreadable time becomes the default Timestamp, so sorting never fails on it.
wire::Timestamp at_of(const Value& v) {
  return wire::Timestamp::parse(text(v, "created_at")).value_or(wire::Timestamp{});
}

bool holds(const Value* list, const std::string& id) {
  return list && list->is<Value::Array>() &&
         std::find(list->as<Value::Array>().begin(), list->as<Value::Array>().end(), Value(id)) !=
             list->as<Value::Array>().end();
}

// The entry a message makes in `user`'s activity, if any: a mention, or a reply in a thread
// the user started or follows.
std::optional<Value> entry_of(Demo& demo, const std::string& user, const std::string& channel, const Value& m) {
  const Value* author = member(m, "author");
  std::string actor = author ? text(*author, "user_id") : "";
  // What a user writes makes no entry for that user, even a mention of themselves.
  if (actor == user) return std::nullopt;
  std::string root = text(m, "thread_id");
  std::string kind;
  // A mention is tested first, so a message that is both a mention and a thread reply makes one
  // entry, of kind "mention".
  if (holds(member(m, "mentions"), user))
    kind = "mention";
  else if (!root.empty()) {
    auto r = find_message(demo, channel, root);
    const Value* root_author = r ? member(*r, "author") : nullptr;
    // Following is enough by itself: a follower gets the entry even when the root message is not
    // found.
    if ((root_author && text(*root_author, "user_id") == user) || demo.store.get("follows", user_key(user, root)))
      kind = "thread";
  }
  if (kind.empty()) return std::nullopt;
  Value e = Value::Object{};
  set(e, "id", text(m, "id"));
  set(e, "kind", kind);
  set(e, "actor_id", actor);
  set(e, "channel_id", channel);
  set(e, "message_id", text(m, "id"));
  set(e, "thread_id", root.empty() ? Value{} : Value{root});
  set(e, "emoji", Value{});
  set(e, "created_at", text(m, "created_at"));
  return e;
}

// Everything in `user`'s activity, newest first.
std::vector<Value> entries(Demo& demo, const std::string& user) {
  // Only recorded entries are stored. Mentions and replies are worked out from the messages at
  // each call, so there is no second copy to keep in step with them.
  std::vector<Value> out = demo.store.list(kActivity, user);
  for (const auto& c : demo.store.list("channels")) {
    std::string channel = text(c, "id");
    // Membership is checked now, so leaving a channel takes its mentions and replies out of the
    // list.
    if (!in_channel(demo, channel, user)) continue;
    for (const auto& m : demo.store.list("messages", channel))
      if (auto e = entry_of(demo, user, channel, m)) out.push_back(std::move(*e));
  }
  // The sort is stable: entries with equal times keep their order, the recorded ones first.
  std::stable_sort(out.begin(), out.end(), [](const Value& a, const Value& b) { return at_of(a) > at_of(b); });
  return out;
}

std::uint64_t unseen(Demo& demo, const std::string& user) {
  // With no stored time the parse fails and every entry counts as unseen. Otherwise an entry
  // counts only if its time can be read and is later, so one at exactly the stored time is seen.
  auto seen = wire::Timestamp::parse(demo.store.setting(seen_key(user)).value_or(""));
  std::uint64_t n = 0;
  for (const auto& a : entries(demo, user)) {
    auto at = wire::Timestamp::parse(text(a, "created_at"));
    n += !seen || (at && *at > *seen) ? 1 : 0;
  }
  return n;
}

void announce(Demo& demo, const std::string& user) {
  Value d = Value::Object{};
  set(d, "unseen", unseen(demo, user));
  // Sent to this user alone, as the count is personal.
  demo.emit("activity_update", d, {user});
}

void seed(Demo& demo) {
  constexpr std::string_view kGeneral = "0190a1b2-1000-4000-8000-0000000000c1";
  struct Seed {
    std::string_view kind, message, emoji;
  };
  const Seed seeds[] = {{"reaction", "01973c5e-8a00-7000-8000-000000000001", "👍"}};
  for (const auto& s : seeds) {
    Value item = Value::Object{};
    set(item, "kind", std::string(s.kind));
    set(item, "actor_id", std::string(kJunho));
    set(item, "channel_id", std::string(kGeneral));
    set(item, "message_id", std::string(s.message));
    set(item, "thread_id", Value{});
    set(item, "emoji", s.emoji.empty() ? Value{} : Value{std::string(s.emoji)});
    // Goes through record_activity, so the seeded entry gets its id and time there like a live
    // one.
    record_activity(demo, std::string(Demo::me()), std::move(item));
  }
}

}  // namespace

void record_activity(Demo& demo, const std::string& user, Value item) {
  set(item, "id", new_id());
  set(item, "created_at", now());
  // Stored before announcing, because the count is taken from the store.
  demo.store.put(kActivity, item, user);
  announce(demo, user);
}

// The message must already be stored when this is called: entry_of looks at the one passed in, but
// the announced count reads the store again.
void message_activity(Demo& demo, std::string_view channel, const Value& m) {
  std::string in(channel);
  for (const auto& user : channel_members(demo, channel))
    if (entry_of(demo, user, in, m)) announce(demo, user);
}

void add_activity_routes(Demo& demo) {
  demo.seed(seed);
  demo.snapshot("activity_unseen", [&demo](const std::string& user) { return Value{unseen(demo, user)}; });
  demo.route("GET", "/api/v1/users/@me/activity", [&demo](const Call& call) -> Reply {
    std::string before = query(call.request, "before");
    if (before.size() > 64) return bad_request("목록의 위치(before)가 올바르지 않습니다.");
    std::vector<Value> all = entries(demo, call.user);
    // "before" is the id of the last entry shown; the page goes on after it
    auto start = all.begin();
    if (!before.empty()) {
      // The position is an entry's id, so entries that arrive on top between two requests do not
      // shift the next page. An id no longer in the list is an error, not an empty page.
      start = std::find_if(all.begin(), all.end(), [&](const Value& a) { return text(a, "id") == before; });
      if (start == all.end()) return bad_request("목록의 위치(before)가 올바르지 않습니다.");
      ++start;
    }
    Value::Array page;
    for (auto it = start; it != all.end() && page.size() < kPage; ++it) page.push_back(*it);
    // With 120 entries and "before" naming the 50th, start is at index 50 and 70 remain; the page
    // holds 50, so there is more. With exactly 50 remaining there is not.
    bool more = static_cast<std::size_t>(all.end() - start) > page.size();
    Value out = Value::Object{};
    set(out, "items", std::move(page));
    set(out, "has_more", more);
    return json_reply(200, out);
  });
  // what is unread, as a new connection's snapshot has it: the read marks and thread badges
  demo.route("GET", "/api/v1/users/@me/unread", [&demo](const Call& call) -> Reply {
    // Takes the marks from the ready event itself, whose payload is under "d", so both ways of
    // asking agree.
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
    // The time is stored first, so the count announced next already leaves out what was just seen.
    demo.store.set_setting(seen_key(call.user), now());
    announce(demo, call.user);
    return no_content();
  });
}

}  // namespace qm::testserver::demo
