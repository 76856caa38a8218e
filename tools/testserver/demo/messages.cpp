// Messages: posting (with replies, mentions, attachments and threads), the list with its
// paging, edits, deletion, reactions, threads and following them, forwarding, hiding, read
// receipts; saved items and scheduled messages, delivered when due.

#include <algorithm>

#include "testserver/demo/areas.hpp"
#include "testserver/demo/conversation.hpp"
#include "testserver/demo/records.hpp"
#include "testserver/demo/work.hpp"
#include "testserver/workspace.hpp"
#include "wire/timestamp.hpp"
#include "wire/uuid.hpp"

namespace qm::testserver::demo {

namespace {

constexpr std::string_view kNoChannel = "채널을 찾을 수 없습니다.";
constexpr std::string_view kNoMessage = "메시지를 찾을 수 없습니다.";
constexpr std::size_t kMostPerPage = 100;

// Content is not required here because a message may consist of files alone; post_message itself
// refuses one with neither text nor files.
const Field kPostFields[] = {
    {.name = "content", .max = 4000, .label = "메시지"},
    {.name = "reply_to", .type = Type::Id, .label = "답장할 메시지"},
    {.name = "attachment_ids", .type = Type::IdList, .max = 10, .label = "첨부 파일"},
    {.name = "thread_id", .type = Type::Id, .label = "스레드"},
    {.name = "also_in_channel", .type = Type::Bool},
    {.name = "embeds", .type = Type::Array, .max = 10},
    {.name = "buttons", .type = Type::Array, .max = 25},
    {.name = "p2p_files", .type = Type::Array, .max = 10},
};
// The edit route copies only these members, so a message's thread, quoted message and attachments
// stay as they were posted.
const Field kEditFields[] = {
    {.name = "content", .max = 4000, .label = "메시지"},
    {.name = "embeds", .type = Type::Array, .max = 10},
    {.name = "buttons", .type = Type::Array, .max = 25},
};

// A reply is a message inside a thread, with a thread_id that is neither missing nor null. Quoting
// another message through reply_to does not make it one.
bool is_reply(const Value& m) {
  const Value* t = member(m, "thread_id");
  return t && !t->is_null();
}
// A thread reply appears in the channel's own list only when also_in_channel is exactly true. The
// list route and the read mark in post_message both go by this, so they must keep using the same
// test.
bool shown_in_channel(const Value& m) {
  const Value* also = member(m, "also_in_channel");
  return !is_reply(m) || (also && *also == Value(true));
}

// The users a message's text names: "@이름" of a member, and whether it names everyone.
void find_mentions(const Demo& demo, Value& m) {
  std::string content = text(m, "content");
  Value ids(Value::Array{});
  for (const auto& record : demo.store.list("members")) {
    const Value* u = member(record, "user");
    if (!u) continue;
    for (std::string_view name : {text(*u, "display_name"), text(*u, "username")})
      if (!name.empty() && content.find("@" + std::string(name)) != std::string::npos) {
        // The break keeps a member from being listed twice when the text holds both "@" with the
        // display name and "@" with the username.
        ids.as<Value::Array>().push_back(Value(text(*u, "id")));
        break;
      }
  }
  set(m, "mentions", std::move(ids));
  set(m, "mention_everyone",
      content.find("@everyone") != std::string::npos || content.find("@channel") != std::string::npos);
  set(m, "mention_here", content.find("@here") != std::string::npos);
}

// Cuts a text to its first 80 characters without splitting a UTF-8 character. For 100 Korean
// syllables of three bytes each, the loop stops right after the first byte of the 80th, at 238
// bytes, and the second loop adds its two remaining bytes, giving 240.
std::string excerpt(std::string_view s) {
  std::string out;
  std::size_t chars = 0;
  for (std::size_t i = 0; i < s.size() && chars < 80; ++i) {
    out += s[i];
    // Continuation bytes have the form 10xxxxxx and add nothing, so only the first byte of a
    // character counts.
    chars += (static_cast<unsigned char>(s[i]) & 0xC0) != 0x80;
  }
  while (out.size() < s.size() && (static_cast<unsigned char>(s[out.size()]) & 0xC0) == 0x80) out += s[out.size()];
  return out;
}

void tell_message(Demo& demo, std::string_view type, std::string_view channel, const Value& data) {
  demo.emit(type, data, channel_members(demo, channel));
}

// A missing membership record or a missing "muted" member counts as not muted.
bool muted_by(const Demo& demo, std::string_view user, std::string_view channel) {
  auto membership = demo.store.get("memberships", user_key(user, channel));
  const Value* muted = membership ? member(*membership, "muted") : nullptr;
  return muted && *muted == Value(true);
}

// A new message's activity entries and notices to the members it concerns: the mentioned, and
// in a direct message every other member who has not muted it.
void tell_concerned(Demo& demo, std::string_view channel, std::string_view author, const Value& m) {
  message_activity(demo, channel, m);
  std::vector<std::string> told;
  auto tell = [&](const std::string& user, std::string_view reason) {
    // Each user gets at most one notice per message, and the author gets none.
    if (user == author || std::ranges::find(told, user) != told.end()) return;
    told.push_back(user);
    demo.emit("notify",
              Value(Value::Object{{"channel_id", Value(std::string(channel))},
                                  {"message_id", *member(m, "id")},
                                  {"reason", Value(std::string(reason))}}),
              {user});
  };
  // Needs find_mentions to have run on the message, since the array is read without a check.
  // Mentions go before the direct message notices, so a user who qualifies for both is told with
  // the reason "mention"; muting is not asked about here.
  for (const auto& id : member(m, "mentions")->as<Value::Array>()) tell(id.as<std::string>(), "mention");
  auto where = find_channel(demo, channel);
  if (!where || (text(*where, "kind") != "dm" && text(*where, "kind") != "group_dm")) return;
  for (const auto& user : channel_members(demo, channel))
    if (!muted_by(demo, user, channel)) tell(user, "dm");
}

// The thread summary of a root from its stored replies.
void refresh_thread(Demo& demo, Value& root) {
  // Works from the stored replies alone, so a new reply must be stored, or a deleted one removed,
  // before the call. It changes only the value it is given: the caller has to store the root and
  // announce it.
  std::string channel = text(root, "channel_id"), id = text(root, "id");
  std::uint64_t count = 0;
  std::string last;
  Value participants(Value::Array{});
  for (const auto& m : demo.store.list("messages", channel)) {
    if (text(m, "thread_id") != id) continue;
    ++count;
    last = text(m, "created_at");
    Value author(text(*member(m, "author"), "user_id"));
    auto& list = participants.as<Value::Array>();
    // Each author is listed once, in the order of their first reply in the store's listing.
    if (std::ranges::find(list, author) == list.end()) list.push_back(std::move(author));
  }
  // When the last reply is deleted the summary goes back to null instead of showing a count of
  // zero.
  if (count == 0) {
    set(root, "thread", Value());
    return;
  }
  set(root, "thread",
      Value(Value::Object{
          {"reply_count", Value(count)}, {"last_reply_at", Value(last)}, {"participant_ids", participants}}));
}

Value thread_state(std::string_view channel, std::string_view root, bool following, bool unread) {
  return Value(Value::Object{{"thread_id", Value(std::string(root))},
                             {"channel_id", Value(std::string(channel))},
                             {"following", Value(following)},
                             {"unread", Value(unread)},
                             {"unread_count", Value(std::uint64_t{unread ? 1u : 0u})}});
}

bool follows(const Demo& demo, std::string_view user, std::string_view root) {
  return demo.store.get("follows", user_key(user, root)).has_value();
}

// The record is keyed by user and root, so following twice leaves one record. It sits under the
// user as parent, which lets the thread list fetch one user's follows, and it keeps the channel
// because find_message needs both ids.
void follow(Demo& demo, std::string_view user, std::string_view channel, std::string_view root, bool on) {
  if (on)
    demo.store.put_keyed(
        "follows", user_key(user, root),
        Value(Value::Object{{"channel_id", Value(std::string(channel))}, {"root_id", Value(std::string(root))}}), user);
  else
    demo.store.remove("follows", user_key(user, root));
}

// The page of a channel's list that a query asks for: the newest, or those before, after or
// around a message, oldest first.
std::vector<Value> page(std::vector<Value> all, const Request& r) {
  // The binary search in `at` needs this order, by the same key it compares. The list is taken by
  // value, so the caller's order is not touched.
  std::ranges::sort(all, {}, [](const Value& m) { return text(m, "id"); });
  std::size_t limit = 50;
  // Without a limit the page has 50 messages. A limit of 500 becomes 100, and text that is no
  // number reads as 0 and becomes 1.
  if (auto l = query(r, "limit"); !l.empty())
    limit = std::clamp<std::size_t>(std::strtoul(l.c_str(), nullptr, 10), 1, kMostPerPage);
  // Gives the index of the first message whose id is not below the given one. An id that is not in
  // the list, such as that of a deleted message, still yields the place it would have had.
  auto at = [&](const std::string& id) {
    return std::ranges::lower_bound(all, id, {}, [](const Value& m) { return text(m, "id"); }) - all.begin();
  };
  std::ptrdiff_t from = 0, to = static_cast<std::ptrdiff_t>(all.size());
  auto n = static_cast<std::ptrdiff_t>(limit);
  // If a query holds several positions, "before" wins over "after", and "after" over "around". In
  // the examples below there are 10 messages, the limit is 4 and the named message is at index 6.
  if (auto before = query(r, "before"); !before.empty()) {
    // The end is exclusive, so the named message is left out: the page is indexes 2 to 5.
    to = at(before);
    from = std::max<std::ptrdiff_t>(0, to - n);
  } else if (auto after = query(r, "after"); !after.empty()) {
    from = at(after);
    // Steps over the named message itself, which gives indexes 7 to 9. If the id is not in the
    // list, `from` already points at the first later message and nothing may be skipped.
    if (from < to && text(all[from], "id") == after) ++from;
    to = std::min(to, from + n);
  } else if (auto around = query(r, "around"); !around.empty()) {
    // Half the limit goes before the named message, which gives indexes 4 to 7. Near the start the
    // page begins at 0 and keeps its full length; near the end it gets shorter, so index 9 gives
    // only 7 to 9.
    auto middle = at(around);
    from = std::max<std::ptrdiff_t>(0, middle - n / 2);
    to = std::min(to, from + n);
  } else {
    from = std::max<std::ptrdiff_t>(0, to - n);
  }
  return {all.begin() + from, all.begin() + to};
}

// Builds the new reaction list without storing it; set_reaction puts it into the message. Turning
// a reaction on twice, or off when it is not there, leaves the same users and count as doing it
// once.
Value reactions_after(const Value& m, std::string_view user, std::string_view emoji, bool on) {
  Value list = member(m, "reactions") ? *member(m, "reactions") : Value(Value::Array{});
  auto& items = list.as<Value::Array>();
  auto found = std::ranges::find_if(items, [&](const Value& r) { return text(r, "emoji") == emoji; });
  if (found == items.end() && on) {
    items.push_back(Value(Value::Object{{"emoji", Value(std::string(emoji))},
                                        {"count", Value(std::uint64_t{0})},
                                        {"user_ids", Value(Value::Array{})}}));
    // Appending can move the array's elements, which makes the old iterator invalid, so it is
    // taken anew.
    found = items.end() - 1;
  }
  if (found == items.end()) return list;
  Value users = *member(*found, "user_ids");
  auto& ids = users.as<Value::Array>();
  // The user is removed first in both cases and added back only when turning on, so no id appears
  // twice. The count is then taken from the list's length, which keeps the two equal.
  std::erase(ids, Value(std::string(user)));
  if (on) ids.push_back(Value(std::string(user)));
  // An emoji that nobody uses any more loses its entry, so an entry with a count of zero is not
  // kept.
  if (ids.empty()) {
    items.erase(found);
    return list;
  }
  set(*found, "count", static_cast<std::uint64_t>(ids.size()));
  set(*found, "user_ids", std::move(users));
  return list;
}

// The attachments of uploaded files named by id, or none when one is unknown.
std::optional<Value> attachments_of(const Demo& demo, const Value* ids, std::string_view channel) {
  Value out(Value::Array{});
  // No ids is a valid case and gives an empty array; nullopt is kept for an id that has to be
  // refused.
  if (!ids || ids->is_null()) return out;
  for (const auto& id : ids->as<Value::Array>()) {
    auto a = demo.store.get("attachments", id.as<std::string>());
    // A file uploaded for another channel is treated like an unknown one, and a single such id
    // refuses the whole list.
    if (!a || text(*a, "channel_id") != channel) return std::nullopt;
    Value shown = parse_json("{}");
    // Only these members are copied into the message; anything else in the stored attachment
    // record stays out of what the channel's members receive.
    for (std::string_view key : {"id", "filename", "content_type", "size", "retention"})
      if (const Value* v = member(*a, key)) set(shown, key, *v);
    out.as<Value::Array>().push_back(std::move(shown));
  }
  return out;
}

// PUT `path` turns something on, DELETE turns it off.
template <class F>
void on_and_off(Demo& demo, const std::string& path, F change) {
  // Each route keeps its own copy of `change`, since the handlers run long after this function has
  // returned.
  demo.route("PUT", path, [change](const Call& call) { return change(call, true); });
  demo.route("DELETE", path, [change](const Call& call) { return change(call, false); });
}

// Runs on every tick and posts what has come due. Times are parsed before they are compared, and
// an entry with an unreadable time is passed over and stays stored.
void deliver_due(Demo& demo) {
  auto now_at = wire::Timestamp::parse(now());
  for (const auto& s : demo.store.list("scheduled")) {
    auto due = wire::Timestamp::parse(text(s, "send_at"));
    if (!due || !now_at || *due > *now_at) continue;
    // The owner is known only as the parent of the stored record, so it must be read before the
    // record is removed.
    auto user = demo.store.parent_of("scheduled", text(s, "id"));
    // The entry is removed before it is posted, so a message that post_message refuses is not
    // tried again on every tick.
    demo.store.remove("scheduled", text(s, "id"));
    if (user) demo.emit("scheduled_remove", Value(Value::Object{{"id", Value(text(s, "id"))}}), {*user});
    Value body(Value::Object{{"content", *member(s, "content")}});
    if (const Value* t = member(s, "thread_id")) set(body, "thread_id", *t);
    if (const Value* a = member(s, "also_in_channel")) set(body, "also_in_channel", *a);
    // The usual posting rules apply at delivery time: if the owner has left the channel meanwhile,
    // the post is refused. There is no request to answer, so the result is dropped.
    if (user && find_channel(demo, text(s, "channel_id"))) (void)post_message(demo, text(s, "channel_id"), *user, body);
  }
}

}  // namespace

// A message is found only through the channel it is stored under; with another channel's id it
// counts as missing. Callers that change the result have to put it back with the same channel as
// parent.
std::optional<Value> find_message(const Demo& demo, std::string_view channel, std::string_view id) {
  auto m = demo.store.get("messages", id);
  if (!m || demo.store.parent_of("messages", id) != channel) return std::nullopt;
  return m;
}

// Posts for the message route, for forwarding and for scheduled messages. All refusals come before
// the first write, so a refused post leaves no message, thread summary or follow behind.
std::expected<Value, Reply> post_message(Demo& demo, std::string_view channel, std::string_view user,
                                         const Value& body) {
  if (!find_channel(demo, channel)) return std::unexpected(not_found(kNoChannel));
  if (!in_channel(demo, channel, user)) return std::unexpected(forbidden("이 채널의 구성원이 아닙니다."));
  if (auto refused = check(body, kPostFields, true)) return std::unexpected(*refused);
  auto attachments = attachments_of(demo, member(body, "attachment_ids"), channel);
  if (!attachments) return std::unexpected(not_found("첨부 파일을 찾을 수 없습니다."));
  std::string content = text(body, "content");
  // Either uploaded attachments or a filled p2p_files array lets the text be blank; embeds or
  // buttons alone do not. A p2p_files member that is not an array counts as no files.
  bool has_files = !attachments->as<Value::Array>().empty() ||
                   (member(body, "p2p_files") && member(body, "p2p_files")->is<Value::Array>() &&
                    !member(body, "p2p_files")->as<Value::Array>().empty());
  if (content.find_first_not_of(" \t\r\n") == std::string::npos && !has_files)
    return std::unexpected(bad_request("메시지 내용이 비어 있습니다."));

  Value m = message_record(demo, channel, user, content);
  set(m, "attachments", std::move(*attachments));
  for (std::string_view key : {"embeds", "buttons", "p2p_files"})
    if (const Value* v = member(body, key); v && !v->is_null()) set(m, key, *v);
  // Must come before the message is stored and before tell_concerned, which reads the mentions
  // from the record.
  find_mentions(demo, m);
  std::optional<Value> root;
  if (std::string thread = text(body, "thread_id"); !thread.empty()) {
    root = find_message(demo, channel, thread);
    // Threads are one level deep: the id must name a message that is not itself a reply.
    // refresh_thread and the thread route rely on this when they match replies by thread_id alone.
    if (!root || is_reply(*root)) return std::unexpected(not_found("스레드를 찾을 수 없습니다."));
    set(m, "thread_id", thread);
    const Value* also = member(body, "also_in_channel");
    set(m, "also_in_channel", also && *also == Value(true));
  }
  if (std::string reply_to = text(body, "reply_to"); !reply_to.empty()) {
    auto quoted = find_message(demo, channel, reply_to);
    if (!quoted) return std::unexpected(not_found("답장할 메시지를 찾을 수 없습니다."));
    set(m, "reply_to", reply_to);
    // The author's name and the excerpt are copied into the new message, so it can be shown
    // without fetching the quoted one. A later edit of the quoted message does not change this
    // copy.
    const Value* author = member(*quoted, "author");
    set(m, "reply_preview",
        Value(Value::Object{{"author_id", *member(*author, "user_id")},
                            {"author_name", *member(*author, "name")},
                            {"excerpt", Value(excerpt(text(*quoted, "content")))},
                            {"thread_id", *member(*quoted, "thread_id")}}));
  }

  // The message, the root's new summary and the follows belong together, so they are written in
  // one transaction.
  Store::Transaction write(demo.store);
  demo.store.put("messages", m, channel);
  tell_message(demo, "message_create", channel, m);
  if (root) {
    // Comes after the message is stored, because the summary counts stored replies; the other way
    // round it would miss this one.
    refresh_thread(demo, *root);
    demo.store.put("messages", *root, channel);
    tell_message(demo, "message_update", channel, *root);
    std::string root_id = text(*root, "id");
    // Replying makes both the writer and the root's author follow the thread. This is done before
    // the loop below, so both can be among the followers it tells.
    follow(demo, user, channel, root_id, true);
    follow(demo, text(*member(*root, "author"), "user_id"), channel, root_id, true);
    // Only followers who are in the channel are told. The thread becomes unread for each of them
    // except the writer.
    for (const auto& follower : channel_members(demo, channel))
      if (follows(demo, follower, root_id))
        demo.emit("thread_update", thread_state(channel, root_id, true, follower != user), {follower});
  }
  // The writer has seen their own message, so their read mark moves to it. A reply kept inside its
  // thread leaves the mark alone, as it is not in the channel's list.
  if (shown_in_channel(m)) mark_read(demo, channel, user, text(m, "id"));
  tell_concerned(demo, channel, user, m);
  return m;
}

// The channel comes from the hook's own record, and no user is involved, so there is no membership
// to check and no read mark to move.
std::expected<Value, Reply> post_as_webhook(Demo& demo, const Value& hook, std::string content) {
  std::string channel = text(hook, "channel_id");
  if (!find_channel(demo, channel)) return std::unexpected(not_found(kNoChannel));
  if (content.find_first_not_of(" \t\r\n") == std::string::npos)
    return std::unexpected(bad_request("메시지 내용이 비어 있습니다."));
  // The record is made with an empty user, and its author is then replaced by the hook: user_id is
  // null and webhook_id tells where the message came from.
  Value m = message_record(demo, channel, "", std::move(content));
  set(m, "author",
      Value(Value::Object{{"user_id", Value()},
                          {"webhook_id", *member(hook, "id")},
                          {"name", *member(hook, "name")},
                          {"avatar_url", member(hook, "avatar_url") ? *member(hook, "avatar_url") : Value()},
                          {"is_bot", Value(true)}}));
  find_mentions(demo, m);
  demo.store.put("messages", m, channel);
  tell_message(demo, "message_create", channel, m);
  // With an empty author no member is left out of the notices.
  tell_concerned(demo, channel, {}, m);
  return m;
}

// Returns false only when the message is not in the channel. A change that alters nothing still
// stores the message and sends the event, which carries the whole list of reactions and not just
// the difference.
bool set_reaction(Demo& demo, std::string_view channel, std::string_view message, std::string_view user,
                  std::string_view emoji, bool on) {
  auto m = find_message(demo, channel, message);
  if (!m) return false;
  set(*m, "reactions", reactions_after(*m, user, emoji, on));
  demo.store.put("messages", *m, channel);
  tell_message(demo, "reaction_update", channel,
               Value(Value::Object{{"channel_id", Value(std::string(channel))},
                                   {"message_id", Value(std::string(message))},
                                   {"reactions", *member(*m, "reactions")}}));
  return true;
}

void add_message_routes(Demo& demo) {
  // The seeded scheduled messages wait a day from the first start, so the view shows them; the
  // first message has a thread, which the snapshot's badges speak of.
  demo.seed([](Demo& d) {
    if (auto root = find_message(d, workspace::kGeneral, workspace::kFirstMessage)) {
      Value reply = message_record(d, workspace::kGeneral, workspace::kJunho, "회의는 3시에 시작해요");
      set(reply, "id", "01973c5e-8a10-7000-8000-000000000011");
      set(reply, "created_at", "2026-06-02T01:24:00Z");
      set(reply, "thread_id", std::string(workspace::kFirstMessage));
      // The reply has to be stored before the summary is made from the stored replies.
      d.store.put("messages", reply, workspace::kGeneral);
      refresh_thread(d, *root);
      d.store.put("messages", *root, workspace::kGeneral);
      follow(d, Demo::me(), workspace::kGeneral, workspace::kFirstMessage, true);
      follow(d, workspace::kJunho, workspace::kGeneral, workspace::kFirstMessage, true);
    }
    auto at = *wire::Timestamp::parse(now());
    at.seconds += 24 * 3600;
    for (auto s : d.store.list("scheduled")) {
      set(s, "send_at", at.to_string());
      // The owner is read back and passed again as the parent, because deliver_due takes the
      // author of the message from there.
      d.store.put("scheduled", s, *d.store.parent_of("scheduled", text(s, "id")));
    }
  });
  demo.on_tick([](Demo& d) { deliver_due(d); });

  demo.route("POST", "/api/v1/channels/*/messages", [&demo](const Call& call) {
    auto body = object_body(call.request);
    if (!body) return body.error();
    auto posted = post_message(demo, call.param(0), call.user, *body);
    return posted ? json_reply(200, *posted) : posted.error();
  });
  demo.route("GET", "/api/v1/channels/*/messages", [&demo](const Call& call) {
    if (!find_channel(demo, call.param(0))) return not_found(kNoChannel);
    // page compares ids as text, so a malformed position would quietly land somewhere in the
    // order. It is refused here instead.
    for (std::string_view key : {"before", "after", "around"}) {
      std::string id = query(call.request, key);
      wire::Uuid ignored;
      if (!id.empty() && !wire::Uuid::parse_hyphenated(id, ignored))
        return bad_request("메시지 위치가 올바르지 않습니다.");
    }
    std::vector<Value> shown;
    // Thread replies are filtered out before paging, so the limit counts only messages that are
    // shown.
    for (auto& m : demo.store.list("messages", call.param(0)))
      if (shown_in_channel(m)) shown.push_back(std::move(m));
    return json_reply(200, Value(page(std::move(shown), call.request)));
  });
  demo.route("PATCH", "/api/v1/channels/*/messages/*", [&demo](const Call& call) {
    auto m = find_message(demo, call.param(0), call.param(1));
    if (!m) return not_found(kNoMessage);
    if (text(*member(*m, "author"), "user_id") != call.user) return forbidden("다른 사람의 메시지는 고칠 수 없습니다.");
    auto body = object_body(call.request);
    if (!body) return body.error();
    if (auto refused = check(*body, kEditFields, false)) return *refused;
    // A missing or null content leaves the text as it is, so embeds or buttons can be changed
    // alone.
    if (const Value* c = member(*body, "content"); c && c->is<std::string>()) {
      // The text may be blanked only if the message has attachments, which an edit cannot remove.
      if (c->as<std::string>().find_first_not_of(" \t\r\n") == std::string::npos &&
          member(*m, "attachments")->as<Value::Array>().empty())
        return bad_request("메시지 내용이 비어 있습니다.");
      set(*m, "content", *c);
    }
    for (std::string_view key : {"embeds", "buttons"})
      if (const Value* v = member(*body, key); v && !v->is_null()) set(*m, key, *v);
    // Mentions are worked out anew from the current text, so a name that was edited out is no
    // longer listed.
    find_mentions(demo, *m);
    set(*m, "edited_at", now());
    demo.store.put("messages", *m, call.param(0));
    tell_message(demo, "message_update", call.param(0), *m);
    message_activity(demo, call.param(0), *m);  // an edit may add a mention
    return json_reply(200, *m);
  });
  demo.route("DELETE", "/api/v1/channels/*/messages/*", [&demo](const Call& call) {
    auto m = find_message(demo, call.param(0), call.param(1));
    if (!m) return not_found(kNoMessage);
    // Demo::me() may delete anyone's message; other users only their own.
    if (text(*member(*m, "author"), "user_id") != call.user && call.user != Demo::me())
      return forbidden("다른 사람의 메시지는 지울 수 없습니다.");
    Store::Transaction write(demo.store);
    demo.store.remove("messages", call.param(1));
    tell_message(demo, "message_delete", call.param(0),
                 Value(Value::Object{{"channel_id", Value(call.param(0))}, {"message_id", Value(call.param(1))}}));
    // The reply is already removed, so the root's new summary no longer counts it. If the root was
    // deleted earlier there is nothing to refresh, and this step is skipped.
    if (is_reply(*m))
      if (auto root = find_message(demo, call.param(0), text(*m, "thread_id"))) {
        refresh_thread(demo, *root);
        demo.store.put("messages", *root, call.param(0));
        tell_message(demo, "message_update", call.param(0), *root);
      }
    return no_content();
  });

  auto react = [&demo](const Call& call, bool on) {
    std::string emoji = path_decode(call.param(2));
    // The emoji comes from the path, not from a body. Wrapping it in an object lets the same field
    // rules check its length of 1 to 64.
    Value check_me(Value::Object{{"emoji", Value(emoji)}});
    static const Field kFields[] = {{.name = "emoji", .min = 1, .max = 64, .label = "이모지"}};
    if (auto refused = check(check_me, kFields, true)) return *refused;
    if (!find_channel(demo, call.param(0))) return not_found(kNoChannel);
    // The channel has been checked just before, so false can only mean that the message is
    // missing.
    if (!set_reaction(demo, call.param(0), call.param(1), call.user, emoji, on)) return not_found(kNoMessage);
    return no_content();
  };
  on_and_off(demo, "/api/v1/channels/*/messages/*/reactions/*", react);

  demo.route("GET", "/api/v1/channels/*/messages/*/thread", [&demo](const Call& call) {
    auto root = find_message(demo, call.param(0), call.param(1));
    if (!root) return not_found("스레드를 찾을 수 없습니다.");
    // The root comes first, then all its replies without paging, including those also shown in the
    // channel. For the id of a reply the list holds just that reply, since threads do not nest.
    Value out(Value::Array{*root});
    for (auto& m : demo.store.list("messages", call.param(0)))
      if (text(m, "thread_id") == call.param(1)) out.as<Value::Array>().push_back(std::move(m));
    return json_reply(200, out);
  });
  auto following = [&demo](const Call& call, bool on) {
    if (!find_message(demo, call.param(0), call.param(1))) return not_found("스레드를 찾을 수 없습니다.");
    follow(demo, call.user, call.param(0), call.param(1), on);
    demo.emit("thread_update", thread_state(call.param(0), call.param(1), on, false), {call.user});
    return no_content();
  };
  on_and_off(demo, "/api/v1/channels/*/messages/*/follow", following);
  demo.route("POST", "/api/v1/channels/*/messages/*/read", [&demo](const Call& call) {
    if (!find_message(demo, call.param(0), call.param(1))) return not_found("스레드를 찾을 수 없습니다.");
    // No read position is stored for a thread. The event tells the caller that it is read and
    // repeats whether they follow it.
    demo.emit("thread_update",
              thread_state(call.param(0), call.param(1), follows(demo, call.user, call.param(1)), false), {call.user});
    return no_content();
  });
  demo.route("GET", "/api/v1/users/@me/threads", [&demo](const Call& call) {
    Value out(Value::Array{});
    // A follow whose root has been deleted is skipped, so the list holds only messages that still
    // exist.
    for (const auto& f : demo.store.list("follows", call.user))
      if (auto root = find_message(demo, text(f, "channel_id"), text(f, "root_id")))
        out.as<Value::Array>().push_back(*root);
    return json_reply(200, out);
  });

  demo.route("POST", "/api/v1/channels/*/messages/*/forward", [&demo](const Call& call) {
    auto m = find_message(demo, call.param(0), call.param(1));
    if (!m) return not_found(kNoMessage);
    auto body = object_body(call.request);
    if (!body) return body.error();
    static const Field kFields[] = {
        {.name = "channel_id", .type = Type::Id, .required = true, .nullable = false, .label = "보낼 채널"},
        {.name = "edited_at", .type = Type::Timestamp},
        {.name = "include_files", .type = Type::Bool}};
    if (auto refused = check(*body, kFields, true)) return *refused;
    // The version the user chose: an edit since then refuses the forward.
    const Value* seen = member(*body, "edited_at");
    const Value* edited = member(*m, "edited_at");
    // If the caller saw a null edited_at and the message has been edited since, the two values
    // differ and the answer is a conflict. Without an edited_at in the body nothing is compared.
    if (seen && edited && !(*seen == *edited) && !(seen->is_null() && edited->is_null()))
      return conflict("메시지가 그사이 수정되었습니다. 다시 확인하고 전달하세요.");
    Value forwarded(Value::Object{{"content", *member(*m, "content")}});
    // The target channel's posting rules apply, so the caller must be a member there.
    auto posted = post_message(demo, text(*body, "channel_id"), call.user, forwarded);
    if (!posted) return posted.error();
    const Value* author = member(*m, "author");
    set(*posted, "forwarded_from",
        Value(Value::Object{{"author_name", *member(*author, "name")}, {"created_at", *member(*m, "created_at")}}));
    // post_message has already stored and announced the message without its origin, so it is
    // stored a second time and a message_update brings the origin to the members.
    demo.store.put("messages", *posted, text(*body, "channel_id"));
    tell_message(demo, "message_update", text(*body, "channel_id"), *posted);
    return json_reply(200, *posted);
  });
  demo.route("POST", "/api/v1/channels/*/messages/hide", [&demo](const Call& call) {
    if (!find_channel(demo, call.param(0))) return not_found(kNoChannel);
    auto body = object_body(call.request);
    if (!body) return body.error();
    static const Field kFields[] = {
        {.name = "message_ids", .type = Type::IdList, .required = true, .nullable = false, .max = 100}};
    if (auto refused = check(*body, kFields, true)) return *refused;
    // The key holds the caller and the message, so hiding a message twice leaves one record and
    // other users still see it.
    for (const auto& id : member(*body, "message_ids")->as<Value::Array>())
      demo.store.put_keyed("hidden_messages", user_key(call.user, id.as<std::string>()),
                           Value(Value::Object{{"channel_id", Value(call.param(0))}, {"message_id", id}}), call.user);
    return no_content();
  });
  demo.route("GET", "/api/v1/channels/*/messages/*/receipts", [&demo](const Call& call) {
    auto m = find_message(demo, call.param(0), call.param(1));
    if (!m) return not_found(kNoMessage);
    Value out(Value::Array{});
    std::string author = text(*member(*m, "author"), "user_id");
    for (const auto& user : channel_members(demo, call.param(0))) {
      if (user == author) continue;
      auto read = demo.store.get("reads", user_key(user, call.param(0)));
      // Ids are compared as text, so a read mark on a message also covers every message with a
      // lower id. A user without a read record has read nothing.
      bool seen = read && text(*read, "last_read_id") >= call.param(1);
      out.as<Value::Array>().push_back(Value(Value::Object{{"user_id", Value(user)}, {"read", Value(seen)}}));
    }
    return json_reply(200, out);
  });
  demo.route("POST", "/api/v1/channels/*/messages/*/poll/close", [&demo](const Call& call) {
    auto m = find_message(demo, call.param(0), call.param(1));
    if (!m || !member(*m, "poll")) return not_found("투표를 찾을 수 없습니다.");
    // The poll is changed as a copy and set back into the message, which is then stored and
    // announced whole. Closing a closed poll gives the same result.
    Value poll = *member(*m, "poll");
    set(poll, "closed", true);
    set(*m, "poll", poll);
    demo.store.put("messages", *m, call.param(0));
    tell_message(demo, "message_update", call.param(0), *m);
    return json_reply(200, poll);
  });

  // Saved items: each user's own.
  add_collection(
      demo,
      {.path = "/api/v1/users/@me/saved",
       .kind = "saved",
       .per_user = true,
       .not_found = "저장한 항목을 찾을 수 없습니다.",
       .fields = {{.name = "message_id", .type = Type::Id, .required = true, .nullable = false, .label = "메시지"},
                  {.name = "channel_id", .type = Type::Id},
                  {.name = "note", .max = 1000, .label = "메모"},
                  {.name = "remind_at", .type = Type::Timestamp, .label = "알림 시각"},
                  {.name = "completed_at", .type = Type::Timestamp, .label = "완료 시각"}},
       .patchable = {"note", "remind_at", "completed_at"},
       .defaults =
           [](const Call&) {
             return parse_json(R"({"note":null,"remind_at":null,"reminded_at":null,"completed_at":null})");
           },
       .finish = [&demo](const Call&, Value& record, const Value* before) -> std::optional<Reply> {
         // The message is looked up only on creation. A change cannot touch message_id, as it is
         // not patchable, so the channel found then stays right.
         if (before) return std::nullopt;
         auto m = demo.store.get("messages", text(record, "message_id"));
         if (!m) return not_found(kNoMessage);
         set(record, "channel_id", *member(*m, "channel_id"));
         return std::nullopt;
       },
       .upsert_event = "saved_upsert",
       .remove_event = "saved_remove",
       .get = false});

  // Scheduled messages: made in a channel, changed and cancelled by id, posted when due.
  const std::vector<Field> scheduled_fields = {
      {.name = "content", .required = true, .nullable = false, .min = 1, .max = 4000, .label = "메시지"},
      {.name = "send_at", .type = Type::Timestamp, .required = true, .nullable = false, .label = "보낼 시각"},
      {.name = "thread_id", .type = Type::Id},
      {.name = "also_in_channel", .type = Type::Bool}};
  // This collection and the next one share the kind "scheduled" and so work on the same records.
  // Here they are only created, since that needs the channel from the path; listing, changing and
  // cancelling go by id alone.
  add_collection(demo, {.path = "/api/v1/channels/*/scheduled",
                        .kind = "scheduled",
                        .per_user = true,
                        .not_found = "예약 메시지를 찾을 수 없습니다.",
                        .fields = scheduled_fields,
                        .defaults =
                            [](const Call& call) {
                              // The channel is taken from the path and stored in the record, where
                              // deliver_due later finds it.
                              Value r = parse_json(R"({"thread_id":null,"also_in_channel":false})");
                              set(r, "channel_id", call.param(0));
                              return r;
                            },
                        .finish = [&demo](const Call& call, Value&, const Value*) -> std::optional<Reply> {
                          // Someone outside the channel gets the same answer as for a channel that
                          // does not exist.
                          if (!in_channel(demo, call.param(0), call.user)) return not_found(kNoChannel);
                          return std::nullopt;
                        },
                        .upsert_event = "scheduled_upsert",
                        .list = false,
                        .get = false,
                        .remove = false});
  // Only the text and the time can be changed. The channel and thread stay as chosen; to move a
  // message it has to be cancelled and scheduled again.
  add_collection(demo, {.path = "/api/v1/scheduled",
                        .kind = "scheduled",
                        .per_user = true,
                        .not_found = "예약 메시지를 찾을 수 없습니다.",
                        .fields = scheduled_fields,
                        .patchable = {"content", "send_at"},
                        .upsert_event = "scheduled_upsert",
                        .remove_event = "scheduled_remove",
                        .create = false});
}

}  // namespace qm::testserver::demo
