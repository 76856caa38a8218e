// Channels and who is in them: create, change, delete, members, joining and leaving, each
// member's own settings, direct messages, the directory, and read marks.

#include <algorithm>

#include "testserver/demo/areas.hpp"
#include "testserver/demo/conversation.hpp"
#include "testserver/demo/records.hpp"
#include "testserver/workspace.hpp"

namespace qm::testserver::demo {

namespace {

// Registers the channel, membership, direct message and read-mark routes of the demo server, all
// working on records in `demo.store`. Being in a channel is kept as two records that
// `join_channel` and `leave_channel` write and remove together: one in `channel_members`, listed
// by channel, and one in `memberships`, listed by user, with that user's own settings. Handlers
// look up the channel, check the body, write to the store, then emit events and reply. Stored
// channels are the same for everyone; `channel_view` shapes a copy for one user before it goes out
// in an event or reply.
constexpr std::string_view kNoChannel = "채널을 찾을 수 없습니다.";
constexpr std::string_view kNoUser = "사용자를 찾을 수 없습니다.";

// The keys here match those in `kMembershipFields`, so a new setting belongs in both.
// `join_channel` adds `channel_id` on top before storing.
Value default_membership() {
  return parse_json(R"({"starred":false,"muted":false,"notify_all":false,"section_id":null})");
}

// A record in `members` wraps the person in a `user` object, so the id sits one level down. Gives
// an empty string when there is no such object.
std::string user_id_of(const Value& member_record) {
  const Value* u = member(member_record, "user");
  return u ? text(*u, "id") : std::string();
}

std::vector<std::string> everyone(const Demo& demo) {
  std::vector<std::string> out;
  for (const auto& m : demo.store.list("members")) out.push_back(user_id_of(m));
  return out;
}

// Who hears of a change to a channel: its members for a private channel or a direct message,
// everyone for the others.
std::vector<std::string> audience_of(const Demo& demo, const Value& channel) {
  // The kind has to be tested as well as the flag, because `dm_with` stores direct messages with
  // `is_private` false. A missing, null or false `is_private` counts as open.
  bool closed = text(channel, "kind") == "dm" || text(channel, "kind") == "group_dm" ||
                (member(channel, "is_private") && *member(channel, "is_private") == Value(true));
  return closed ? channel_members(demo, text(channel, "id")) : everyone(demo);
}

// Sends each hearer the channel as they see it.
void tell_channel(Demo& demo, const Value& channel) {
  // A separate event goes to each user because the view carries that user's own `membership` and
  // recipients. The audience is read from the store at this moment, so joins must be written
  // before this is called.
  for (const auto& user : audience_of(demo, channel))
    demo.emit("channel_upsert", channel_view(demo, channel, user), {user});
}

// The two keys put their parts in opposite order: channel first for `channel_members`, user first
// for `memberships`. Removing the settings too means that someone who joins again starts from the
// defaults.
void leave_channel(Demo& demo, std::string_view channel, std::string_view user) {
  demo.store.remove("channel_members", user_key(channel, user));
  demo.store.remove("memberships", user_key(user, channel));
}

// A user's direct message with another, made when there is none yet.
Value dm_with(Demo& demo, const std::string& me, const std::string& other) {
  // An existing conversation is recognised by its members, not by the stored `recipients`, so the
  // order of the two people makes no difference.
  for (const auto& c : demo.store.list("channels"))
    if (text(c, "kind") == "dm") {
      auto who = channel_members(demo, text(c, "id"));
      if (std::ranges::find(who, me) != who.end() && std::ranges::find(who, other) != who.end()) return c;
    }
  // `is_private` stays false here; other code tells a direct message by its `kind`.
  Value channel = parse_json(R"({"kind":"dm","name":"","topic":null,"is_private":false,"org_unit_id":null,)"
                             R"("my_permissions":261120,"recipients":[]})");
  set(channel, "id", new_id());
  set(channel, "position", static_cast<std::uint64_t>(demo.store.list("channels").size()));
  // Both people are stored, the caller included, since one record serves both sides. `dm_view`
  // takes the viewer out when the channel is sent.
  Value recipients(Value::Array{});
  for (const auto& id : {me, other})
    if (auto m = member_record(demo, id)) recipients.as<Value::Array>().push_back(*member(*m, "user"));
  set(channel, "recipients", std::move(recipients));
  // The channel is stored before the joins, but the value returned is the full record with both
  // recipients, so callers still need `channel_view` before sending it.
  demo.store.put("channels", channel);
  join_channel(demo, text(channel, "id"), me);
  if (other != me) join_channel(demo, text(channel, "id"), other);
  return channel;
}

// The other person of a direct message seen by `user` is the recipient listed.
Value dm_view(Value channel, std::string_view user) {
  // Works on its own copy, so the stored recipients stay complete. With recipients A and B, user A
  // is shown only B, and B only A.
  if (text(channel, "kind") != "dm") return channel;
  Value others(Value::Array{});
  if (const Value* list = member(channel, "recipients"))
    for (const auto& r : list->as<Value::Array>())
      if (text(r, "id") != user) others.as<Value::Array>().push_back(r);
  // When the viewer is the only person listed, as in a conversation with oneself, filtering leaves
  // nothing, so the full list is shown instead.
  if (others.as<Value::Array>().empty())
    if (const Value* list = member(channel, "recipients")) others = *list;
  set(channel, "recipients", std::move(others));
  return channel;
}

// `kind` is checked here only for length; the create handler then compares it with `kKinds`.
const Field kCreateFields[] = {
    {.name = "name", .required = true, .nullable = false, .min = 1, .max = 80, .label = "채널 이름"},
    {.name = "kind", .max = 20, .label = "종류"},
    {.name = "topic", .max = 250, .label = "주제"},
    {.name = "is_private", .type = Type::Bool},
    {.name = "member_ids", .type = Type::IdList, .max = 500, .label = "구성원"},
    {.name = "category_id", .type = Type::Id},
    {.name = "org_unit_id", .type = Type::Id},
};
// A field added here also needs adding to the key list in the PATCH handler, which decides what is
// copied into the channel. `is_private` may not be null because that handler stores the value as
// it comes, while create turns null into false.
const Field kPatchFields[] = {
    {.name = "name", .nullable = false, .min = 1, .max = 80, .label = "채널 이름"},
    {.name = "topic", .max = 250, .label = "주제"},
    {.name = "position", .type = Type::Integer, .label = "위치"},
    {.name = "is_private", .type = Type::Bool, .nullable = false},
    {.name = "category_id", .type = Type::Id},
};
// The PATCH handler for a member's own settings both checks the body against this table and loops
// over it to copy values, so an entry here is enough to make a setting changeable.
const Field kMembershipFields[] = {
    {.name = "starred", .type = Type::Bool, .nullable = false},
    {.name = "muted", .type = Type::Bool, .nullable = false},
    {.name = "notify_all", .type = Type::Bool, .nullable = false},
    {.name = "section_id", .type = Type::Id},
};
// Kinds a client may ask for when creating a channel. `dm` is absent, so direct messages come
// about through the `/dms` route instead.
constexpr std::string_view kKinds[] = {"text", "voice", "announcement", "forum"};

}  // namespace

std::optional<Value> find_channel(const Demo& demo, std::string_view id) { return demo.store.get("channels", id); }

// Only `channel_members` decides this; the settings record is not consulted.
bool in_channel(const Demo& demo, std::string_view channel, std::string_view user) {
  return demo.store.get("channel_members", user_key(channel, user)).has_value();
}

std::vector<std::string> channel_members(const Demo& demo, std::string_view channel) {
  std::vector<std::string> out;
  for (const auto& m : demo.store.list("channel_members", channel)) out.push_back(text(m, "user_id"));
  return out;
}

// Can be called again for someone already in the channel: the member record is written anew with a
// fresh `joined_at`, while existing settings are kept. Callers that want the old join time left
// alone test `in_channel` first.
void join_channel(Demo& demo, std::string_view channel, std::string_view user) {
  Value record(Value::Object{
      {"channel_id", Value(std::string(channel))}, {"user_id", Value(std::string(user))}, {"joined_at", Value(now())}});
  // The last argument is what `list` filters by: the channel here, so a channel's members can be
  // listed, and the user for `memberships` below.
  demo.store.put_keyed("channel_members", user_key(channel, user), record, channel);
  if (!demo.store.get("memberships", user_key(user, channel))) {
    Value membership = default_membership();
    set(membership, "channel_id", std::string(channel));
    demo.store.put_keyed("memberships", user_key(user, channel), membership, user);
  }
}

// Takes the channel by value and changes only that copy, so a view must not be written back to the
// store. Without a settings record `membership` is null, which is how a client can tell a channel
// the user has not joined.
Value channel_view(const Demo& demo, Value channel, std::string_view user) {
  auto kept = demo.store.get("memberships", user_key(user, text(channel, "id")));
  // `channel_id` is dropped from the settings because they end up nested inside the channel, which
  // already has its id.
  if (kept) {
    if (auto* o = kept->get_if<Value::Object>())
      std::erase_if(*o, [](const Value::Member& m) { return m.first == "channel_id"; });
    set(channel, "membership", std::move(*kept));
  } else {
    set(channel, "membership", Value());
  }
  return dm_view(std::move(channel), user);
}

Value channels_of(const Demo& demo, std::string_view user) {
  Value out(Value::Array{});
  // The membership test reads the id before `c` is moved into the view; `c` must not be used after
  // that.
  for (auto& c : demo.store.list("channels"))
    if (in_channel(demo, text(c, "id"), user)) out.as<Value::Array>().push_back(channel_view(demo, std::move(c), user));
  return out;
}

// Works out the read state afresh from the stored messages, saves it under the user and tells that
// user alone. An empty `message` means read up to the newest. Passing an older id moves the mark
// back and raises the unread count.
Value mark_read(Demo& demo, std::string_view channel, std::string_view user, std::string_view message) {
  Value last_message;
  std::vector<std::string> ids;
  // Thread replies count only if they were also posted to the channel. `also_in_channel` is read
  // without a null check, so each message with a non-null `thread_id` must carry that field.
  for (const auto& m : demo.store.list("messages", channel))
    if (!member(m, "thread_id") || member(m, "thread_id")->is_null() || *member(m, "also_in_channel") == Value(true))
      ids.push_back(text(m, "id"));
  // Ids are compared as text here and in the unread count, so both rely on later messages having
  // ids that sort after earlier ones.
  std::ranges::sort(ids);
  if (!ids.empty()) last_message = ids.back();
  // Stays empty only when no message was given and the channel has none; `last_read_id` is then
  // stored as null.
  std::string upto = message.empty() ? (ids.empty() ? std::string() : ids.back()) : std::string(message);
  unsigned unread = 0;
  // Adds one for each id after the mark. With ids a1, a2 and a3 and the mark at a2, only a3 is
  // greater, so the count is 1; with the mark at a3 it is 0.
  for (const auto& id : ids) unread += id > upto;
  Value state(Value::Object{{"channel_id", Value(std::string(channel))},
                            {"last_read_id", upto.empty() ? Value() : Value(upto)},
                            {"last_message_id", last_message},
                            {"mention_count", Value(std::uint64_t{0})},
                            {"unread_count", Value(static_cast<std::uint64_t>(unread))}});
  demo.store.put_keyed("reads", user_key(user, channel), state, user);
  demo.emit("read_update", state, {std::string(user)});
  return state;
}

// The handlers keep a reference to `demo`, so it must outlive the routes registered on it.
void add_channel_routes(Demo& demo) {
  // Channels and members must already be in the store when this runs, since it only adds the joins
  // between them.
  demo.seed([](Demo& d) {
    // Everyone is in the public channels; the direct message is the account's with 박준호.
    for (const auto& c : d.store.list("channels")) {
      std::string id = text(c, "id");
      if (text(c, "kind") == "dm") {
        join_channel(d, id, Demo::me());
        join_channel(d, id, workspace::kJunho);
      } else {
        for (const auto& user : everyone(d)) join_channel(d, id, user);
      }
    }
  });
  demo.snapshot("channels", [&demo](const std::string& user) { return channels_of(demo, user); });

  demo.route("POST", "/api/v1/channels", [&demo](const Call& call) {
    auto body = object_body(call.request);
    if (!body) return body.error();
    if (auto refused = check(*body, kCreateFields, true)) return *refused;
    // A missing or empty kind becomes `text` before the check against `kKinds`.
    std::string kind = text(*body, "kind").empty() ? "text" : text(*body, "kind");
    if (std::ranges::find(kKinds, kind) == std::end(kKinds)) return bad_request("'종류' 항목이 올바르지 않습니다.");
    Value channel = parse_json(R"({"org_unit_id":null,"recipients":[],"my_permissions":261120})");
    set(channel, "id", new_id());
    set(channel, "kind", kind);
    set(channel, "name", text(*body, "name"));
    // `topic` is always present in the stored channel, as null when none was given, whereas
    // `category_id` below is left out entirely unless it has a value.
    const Value* topic = member(*body, "topic");
    set(channel, "topic", topic ? *topic : Value());
    set(channel, "position", static_cast<std::uint64_t>(demo.store.list("channels").size()));
    // Both a missing flag and an explicit null end up as false, so the stored value is a real
    // boolean.
    const Value* is_private = member(*body, "is_private");
    set(channel, "is_private", is_private && !is_private->is_null() ? *is_private : Value(false));
    if (const Value* category = member(*body, "category_id"); category && !category->is_null())
      set(channel, "category_id", *category);
    if (const Value* unit = member(*body, "org_unit_id"); unit && !unit->is_null()) set(channel, "org_unit_id", *unit);
    // Covers the channel and all its joins, so it is opened after the body has passed its checks
    // and held until the handler returns.
    Store::Transaction write(demo.store);
    demo.store.put("channels", channel);
    // The creator joins before `tell_channel` runs; a private channel is announced to its members
    // only, and would otherwise have nobody to hear of it.
    join_channel(demo, text(channel, "id"), call.user);
    // Ids with no member record are skipped without an error, unlike the route that adds members
    // later, which refuses the whole request.
    if (const Value* ids = member(*body, "member_ids"); ids && ids->is<Value::Array>())
      for (const auto& id : ids->as<Value::Array>())
        if (member_record(demo, id.as<std::string>())) join_channel(demo, text(channel, "id"), id.as<std::string>());
    tell_channel(demo, channel);
    return json_reply(201, channel_view(demo, channel, call.user));
  });
  demo.route("PATCH", "/api/v1/channels/*", [&demo](const Call& call) {
    auto channel = find_channel(demo, call.param(0));
    if (!channel) return not_found(kNoChannel);
    auto body = object_body(call.request);
    if (!body) return body.error();
    if (auto refused = check(*body, kPatchFields, false)) return *refused;
    // Only keys present in the body are copied, so leaving one out keeps the old value, while a
    // null `topic` or `category_id` is stored as null.
    for (std::string_view key : {"name", "topic", "position", "is_private", "category_id"})
      if (const Value* v = member(*body, key)) set(*channel, key, *v);
    demo.store.put("channels", *channel);
    // The audience follows the channel as just changed: opening a private channel, for example, is
    // announced to everyone.
    tell_channel(demo, *channel);
    return json_reply(200, channel_view(demo, *channel, call.user));
  });
  demo.route("DELETE", "/api/v1/channels/*", [&demo](const Call& call) {
    auto channel = find_channel(demo, call.param(0));
    if (!channel) return not_found(kNoChannel);
    // Must be read before the members are removed below. For a private channel or direct message
    // the list would be empty afterwards, and nobody would be told.
    auto hearers = audience_of(demo, *channel);
    Store::Transaction write(demo.store);
    // Both loops walk a list fetched beforehand, so records can be removed from the store along
    // the way. Messages go without events of their own; hearers get a single `channel_remove`.
    for (const auto& user : channel_members(demo, call.param(0))) leave_channel(demo, call.param(0), user);
    for (const auto& m : demo.store.list("messages", call.param(0))) demo.store.remove("messages", text(m, "id"));
    demo.store.remove("channels", call.param(0));
    demo.emit("channel_remove", Value(Value::Object{{"channel_id", Value(call.param(0))}}), hearers);
    return no_content();
  });

  demo.route("GET", "/api/v1/channels/*/members", [&demo](const Call& call) {
    if (!find_channel(demo, call.param(0))) return not_found(kNoChannel);
    return json_reply(200, Value(demo.store.list("channel_members", call.param(0))));
  });
  demo.route("POST", "/api/v1/channels/*/members", [&demo](const Call& call) {
    auto channel = find_channel(demo, call.param(0));
    if (!channel) return not_found(kNoChannel);
    auto body = object_body(call.request);
    if (!body) return body.error();
    static const Field kFields[] = {
        {.name = "user_ids", .type = Type::IdList, .required = true, .nullable = false, .max = 500, .label = "구성원"}};
    if (auto refused = check(*body, kFields, true)) return *refused;
    // Checks every id before the first write, so one unknown user refuses the request with nobody
    // added. The loop below can then join without looking anyone up.
    for (const auto& id : member(*body, "user_ids")->as<Value::Array>())
      if (!member_record(demo, id.as<std::string>())) return not_found(kNoUser);
    Store::Transaction write(demo.store);
    for (const auto& id : member(*body, "user_ids")->as<Value::Array>()) {
      const std::string& user = id.as<std::string>();
      // Skips people already in, and an id repeated in the same request, so neither gets a new
      // `joined_at` or a second event.
      if (in_channel(demo, call.param(0), user)) continue;
      join_channel(demo, call.param(0), user);
      // Sent after the join, so in a private channel the newcomer is among the hearers too.
      demo.emit("channel_member_add",
                Value(Value::Object{{"channel_id", Value(call.param(0))}, {"user_id", Value(user)}}),
                audience_of(demo, *channel));
      // The newcomer also needs the channel itself, now with their `membership` filled in; the
      // event above carries only ids.
      demo.emit("channel_upsert", channel_view(demo, *channel, user), {user});
    }
    return json_reply(200, Value(demo.store.list("channel_members", call.param(0))));
  });
  // Someone else removed, or the caller joining, changing their own settings, or leaving.
  auto leave = [&demo](const Call& call, const std::string& user) {
    auto channel = find_channel(demo, call.param(0));
    if (!channel) return not_found(kNoChannel);
    if (!in_channel(demo, call.param(0), user)) return not_found("채널의 구성원이 아닙니다.");
    // Taken before leaving, so the person going is still among the hearers of
    // `channel_member_remove` even in a private channel. They alone then get `channel_remove`, as
    // the channel still exists for the others.
    auto hearers = audience_of(demo, *channel);
    leave_channel(demo, call.param(0), user);
    demo.emit("channel_member_remove",
              Value(Value::Object{{"channel_id", Value(call.param(0))}, {"user_id", Value(user)}}), hearers);
    demo.emit("channel_remove", Value(Value::Object{{"channel_id", Value(call.param(0))}}), {user});
    return no_content();
  };
  // `leave` is a local, so each handler keeps its own copy of it.
  demo.route("DELETE", "/api/v1/channels/*/members/@me", [leave](const Call& call) { return leave(call, call.user); });
  demo.route("DELETE", "/api/v1/channels/*/members/*", [leave, &demo](const Call& call) {
    if (!member_record(demo, call.param(1))) return not_found(kNoUser);
    return leave(call, call.param(1));
  });
  demo.route("PUT", "/api/v1/channels/*/members/@me", [&demo](const Call& call) {
    auto channel = find_channel(demo, call.param(0));
    if (!channel) return not_found(kNoChannel);
    // Someone already in a private channel passes this test, so repeating the request still
    // succeeds for them.
    if (member(*channel, "is_private") && *member(*channel, "is_private") == Value(true) &&
        !in_channel(demo, call.param(0), call.user))
      return forbidden("비공개 채널에는 초대를 받아야 들어갈 수 있습니다.");
    // Only a real join writes records and announces a member. Either way the caller is sent the
    // current view, so the request can be repeated without changing `joined_at`.
    if (!in_channel(demo, call.param(0), call.user)) {
      join_channel(demo, call.param(0), call.user);
      demo.emit("channel_member_add",
                Value(Value::Object{{"channel_id", Value(call.param(0))}, {"user_id", Value(call.user)}}),
                audience_of(demo, *channel));
    }
    Value view = channel_view(demo, *channel, call.user);
    demo.emit("channel_upsert", view, {call.user});
    return json_reply(200, view);
  });
  demo.route("PATCH", "/api/v1/channels/*/members/@me", [&demo](const Call& call) {
    auto channel = find_channel(demo, call.param(0));
    if (!channel) return not_found(kNoChannel);
    // The settings record doubles as proof of membership here, since joining creates it and
    // leaving removes it.
    auto kept = demo.store.get("memberships", user_key(call.user, call.param(0)));
    if (!kept) return not_found("채널의 구성원이 아닙니다.");
    auto body = object_body(call.request);
    if (!body) return body.error();
    if (auto refused = check(*body, kMembershipFields, false)) return *refused;
    // Starts from the stored settings and overwrites only what the body names: sending just
    // `muted` leaves `starred` as it was.
    for (const auto& f : kMembershipFields)
      if (const Value* v = member(*body, f.name)) set(*kept, f.name, *v);
    demo.store.put_keyed("memberships", user_key(call.user, call.param(0)), *kept, call.user);
    Value view = channel_view(demo, *channel, call.user);
    demo.emit("channel_upsert", view, {call.user});
    return json_reply(200, view);
  });
  demo.route("GET", "/api/v1/channels/browse", [&demo](const Call& call) {
    Value out(Value::Array{});
    // Private channels are listed only for their members, and direct messages not at all. Open
    // channels appear whether or not the caller is in them; `membership` is null in the rows they
    // have not joined.
    for (auto& c : demo.store.list("channels")) {
      bool closed = text(c, "kind") == "dm" || (member(c, "is_private") && *member(c, "is_private") == Value(true));
      if (closed && !in_channel(demo, text(c, "id"), call.user)) continue;
      if (text(c, "kind") == "dm") continue;
      // `c` is moved away here, so the count below takes the id from `row`.
      Value row = channel_view(demo, std::move(c), call.user);
      set(row, "member_count", static_cast<std::uint64_t>(channel_members(demo, text(row, "id")).size()));
      out.as<Value::Array>().push_back(std::move(row));
    }
    return json_reply(200, out);
  });

  demo.route("POST", "/api/v1/dms", [&demo](const Call& call) {
    auto body = object_body(call.request);
    if (!body) return body.error();
    static const Field kFields[] = {
        {.name = "user_id", .type = Type::Id, .required = true, .nullable = false, .label = "상대"}};
    if (auto refused = check(*body, kFields, true)) return *refused;
    std::string other = text(*body, "user_id");
    if (!member_record(demo, other)) return not_found(kNoUser);
    // Has to be settled before `dm_with` runs, because afterwards the conversation exists in
    // either case. Only a newly made one is announced, to each person with their own view; the
    // reply is 200 both times.
    bool existed = false;
    // Kept in a named variable because the loop walks an array inside it; a temporary could be
    // gone before the first pass.
    const Value joined = channels_of(demo, call.user);
    for (const auto& c : joined.as<Value::Array>())
      if (text(c, "kind") == "dm") {
        auto who = channel_members(demo, text(c, "id"));
        existed = existed || std::ranges::find(who, other) != who.end();
      }
    Value channel = dm_with(demo, call.user, other);
    if (!existed)
      for (const auto& user : channel_members(demo, text(channel, "id")))
        demo.emit("channel_upsert", channel_view(demo, channel, user), {user});
    return json_reply(200, channel_view(demo, channel, call.user));
  });
  demo.route("GET", "/api/v1/dms/hidden", [&demo](const Call& call) {
    // Turns the caller's records into one object keyed by channel: a record with channel c1 and
    // message m9 becomes `"c1": "m9"`. The hide route always writes `message_id`, if only as null,
    // so it can be read here without a check.
    Value out(Value::Object{});
    for (const auto& h : demo.store.list("dm_hidden", call.user))
      set(out, text(h, "channel_id"), *member(h, "message_id"));
    return json_reply(200, out);
  });
  demo.route("PUT", "/api/v1/dms/*/hide", [&demo](const Call& call) {
    auto channel = find_channel(demo, call.param(0));
    // An unknown channel, one that is not a direct message and one the caller is not in all get
    // the same reply.
    if (!channel || text(*channel, "kind") != "dm" || !in_channel(demo, call.param(0), call.user))
      return not_found(kNoChannel);
    auto body = object_body(call.request);
    if (!body) return body.error();
    static const Field kFields[] = {{.name = "message_id", .type = Type::Id}};
    if (auto refused = check(*body, kFields, true)) return *refused;
    const Value* upto = member(*body, "message_id");
    Value record(Value::Object{{"channel_id", Value(call.param(0))}, {"message_id", upto ? *upto : Value()}});
    // Keyed by user and channel, so hiding again replaces the earlier mark, and the event goes to
    // the caller alone.
    demo.store.put_keyed("dm_hidden", user_key(call.user, call.param(0)), record, call.user);
    demo.emit("dm_hidden", record, {call.user});
    return no_content();
  });

  demo.route("POST", "/api/v1/channels/*/read", [&demo](const Call& call) {
    if (!find_channel(demo, call.param(0))) return not_found(kNoChannel);
    auto body = object_body(call.request);
    if (!body) return body.error();
    static const Field kFields[] = {{.name = "message_id", .type = Type::Id}, {.name = "force", .type = Type::Bool}};
    if (auto refused = check(*body, kFields, true)) return *refused;
    // With no `message_id` the whole channel is marked read up to its newest message. The returned
    // state always has `last_read_id`, possibly null, which the receipt below depends on.
    Value state = mark_read(demo, call.param(0), call.user, text(*body, "message_id"));
    // The other person of a direct message sees how far it was read.
    if (auto channel = find_channel(demo, call.param(0)); channel && text(*channel, "kind") == "dm")
      for (const auto& user : channel_members(demo, call.param(0)))
        if (user != call.user)
          demo.emit("dm_receipt",
                    Value(Value::Object{{"channel_id", Value(call.param(0))},
                                        {"message_id", *member(state, "last_read_id")}}),
                    {user});
    return json_reply(200, state);
  });
}

}  // namespace qm::testserver::demo
