// Voice rooms and calls as far as the service decides them: who moderates a room, microphone
// and camera blocks, the admission and microphone queues, joining (answered with the media
// server's address and a token for the room, or a stand-in address when the demo runs without
// one) and who sits in which room until they leave (here or in the media room),
// are moved or removed, or disconnect, and one-to-one calls in direct messages.

#include <algorithm>
#include <random>

#include "testserver/demo/areas.hpp"
#include "testserver/demo/directory.hpp"
#include "testserver/workspace.hpp"

namespace qm::testserver::demo {

namespace {

constexpr std::string_view kModeration = "channel_moderation";  // keyed by the channel
constexpr std::string_view kAdmission = "voice_admission";      // keyed by the channel
constexpr std::string_view kRequests = "voice_requests";        // under the channel
constexpr std::string_view kCalls = "dm_calls";                 // under the channel
constexpr std::string_view kSeats = "voice_participants";       // keyed by the user: one room each
constexpr std::string_view kStandInNote = "데모 서버에는 음성 서버가 없어 대신 주소를 돌려줍니다.";

// ---- who sits where -----------------------------------------------------------------------

// Takes `user` out of the room they sit in, telling everyone; nothing when in none (or, with
// `channel`, in another).
void leave_room(Demo& demo, std::string_view user, std::string_view channel = {}) {
  // The channel argument guards against late reports. If a user has moved from room A to room B
  // and word of leaving A arrives afterwards, the seat names B, the comparison fails and the new
  // seat stays.
  auto seat = demo.store.get(kSeats, user);
  if (!seat || (!channel.empty() && text(*seat, "channel_id") != channel)) return;
  // The seat was read before its removal, so the event can still name the channel that was left.
  demo.store.remove(kSeats, user);
  demo.emit("voice_leave",
            object({{"channel_id", *member(*seat, "channel_id")}, {"user_id", Value(std::string(user))}}));
}

// Seats `user` in the room (leaving the one before), telling everyone.
void sit(Demo& demo, std::string_view channel, std::string_view user, std::string joined_at) {
  // Sitting down again in the same room changes nothing: joined_at keeps its first value and no
  // second voice_join goes out.
  if (auto seat = demo.store.get(kSeats, user); seat && text(*seat, "channel_id") == channel) return;
  // Seats are keyed by user, so the old one is given up first. Listeners therefore get voice_leave
  // for the old room before voice_join for the new one.
  leave_room(demo, user);
  Value seat = object({{"channel_id", Value(std::string(channel))},
                       {"user_id", Value(std::string(user))},
                       {"joined_at", Value(std::move(joined_at))}});
  demo.store.put_keyed(kSeats, user, seat);
  demo.emit("voice_join", seat);
}

// A channel without a stored record gets these defaults. Reading does not store them; that happens
// when announce() first saves the channel's record.
Value moderation(Demo& demo, std::string_view channel) {
  if (auto m = demo.store.get(kModeration, channel)) return *m;
  return object({{"channel_id", Value(std::string(channel))},
                 {"voice_approval", Value(false)},
                 {"voice_waiting", Value(false)},
                 {"owner_id", Value()},
                 {"moderators", Value(Value::Array{})},
                 {"blocks", Value(Value::Array{})}});
}

// The defaults mean an open room: nobody waits to enter, nobody is muted on joining and the
// microphone needs no approval.
Value admission(Demo& demo, std::string_view channel) {
  if (auto a = demo.store.get(kAdmission, channel)) return *a;
  return object({{"enabled", Value(false)},
                 {"exempt", Value(Value::Array{})},
                 {"mute_on_join", Value(false)},
                 {"mic_approval", Value(false)}});
}

// Three ways to moderate: the ManageChannels permission, owning the channel according to its
// moderation record, or being on the moderators list.
bool moderates(Demo& demo, const Value& mod, std::string_view user) {
  return holds(demo, user, Permission::ManageChannels) || text(mod, "owner_id") == user ||
         contains(texts(mod, "moderators"), user);
}

// Like moderates() but without the moderators list. An appointed moderator therefore cannot
// appoint others, and block or removal requests against a fellow moderator are refused on the same
// test.
bool appoints(Demo& demo, const Value& mod, std::string_view user) {
  return holds(demo, user, Permission::ManageChannels) || text(mod, "owner_id") == user;
}

// Decided requests stay in the store with their new status, so the queue is whatever still says
// "pending" for the given kind, "entry" or "mic".
std::vector<Value> pending(Demo& demo, std::string_view channel, std::string_view kind) {
  std::vector<Value> out;
  for (auto& r : demo.store.list(kRequests, channel))
    if (text(r, "kind") == kind && text(r, "status") == "pending") out.push_back(std::move(r));
  return out;
}

// Stores the moderation record (the waiting flag recomputed) and announces it.
Reply announce(Demo& demo, std::string_view channel, Value mod) {
  // The flag is worked out from the stored requests, so a caller that adds, decides or removes a
  // request must write that to the store before calling this. Otherwise the event would carry the
  // old state.
  bool waiting = !pending(demo, channel, "entry").empty() || !pending(demo, channel, "mic").empty();
  set(mod, "voice_waiting", Value(waiting));
  demo.store.put_keyed(kModeration, channel, mod);
  demo.emit("channel_moderation", mod);
  return json_reply(200, mod);
}

// A voice or text channel (not a direct message) and its moderation record.
std::expected<std::pair<Value, Value>, Reply> room(Demo& demo, const Call& call) {
  // A direct message is answered as if the channel did not exist, since it has no moderation or
  // queues.
  auto ch = channel_record(demo, call.param(0));
  if (!ch || text(*ch, "kind") == "dm") return std::unexpected(not_found("채널을 찾을 수 없습니다."));
  return std::pair{std::move(*ch), moderation(demo, call.param(0))};
}

// The common gate for moderator actions. The caller receives its own copy of the moderation
// record; edits to it take effect only when it is handed to announce().
std::expected<Value, Reply> moderated(Demo& demo, const Call& call) {
  auto r = room(demo, call);
  if (!r) return std::unexpected(r.error());
  if (!moderates(demo, r->second, call.user)) return std::unexpected(forbidden("이 채널을 관리할 권한이 없습니다."));
  return std::move(r->second);
}

Reply get_moderation(Demo& demo, const Call& call) {
  auto r = room(demo, call);
  return r ? json_reply(200, r->second) : r.error();
}

// Serves both adding and removing, told apart by `on`. It asks for appoints() rather than
// moderates(), so being a moderator is not enough to change the list.
Reply appoint(Demo& demo, const Call& call, bool on) {
  auto r = room(demo, call);
  if (!r) return r.error();
  if (!appoints(demo, r->second, call.user)) return forbidden("진행자를 지정할 권한이 없습니다.");
  if (!member_record(demo, call.param(1))) return not_found("사용자를 찾을 수 없습니다.");
  auto list = texts(r->second, "moderators");
  // The user is taken out in both cases, which keeps repeated requests from adding duplicates.
  // Adding a to [a, b] gives [b, a]; removing someone who is not listed leaves the list as it was.
  std::erase(list, call.param(1));
  if (on) list.push_back(call.param(1));
  set(r->second, "moderators", strings(list));
  return announce(demo, call.param(0), std::move(r->second));
}

Reply add_moderator(Demo& demo, const Call& call) { return appoint(demo, call, true); }
Reply remove_moderator(Demo& demo, const Call& call) { return appoint(demo, call, false); }

// Sets the complete block state of one user: the request must give both flags, and what it says
// replaces the user's earlier entry.
Reply put_block(Demo& demo, const Call& call) {
  auto mod = moderated(demo, call);
  if (!mod) return mod.error();
  if (call.param(1) == call.user) return bad_request("나 자신은 제한할 수 없습니다.");
  if (!member_record(demo, call.param(1))) return not_found("사용자를 찾을 수 없습니다.");
  // Moderators cannot restrict each other; that takes the owner or someone with ManageChannels.
  if (moderates(demo, *mod, call.param(1)) && !appoints(demo, *mod, call.user))
    return forbidden("다른 진행자는 제한할 수 없습니다.");
  static const Field kRules[] = {{.name = "mic", .type = Type::Bool, .required = true, .nullable = false},
                                 {.name = "camera", .type = Type::Bool, .required = true, .nullable = false}};
  auto body = checked_body(call, kRules);
  if (!body) return body.error();
  // The list is rebuilt without the user's old entry, so there is at most one entry per blocked
  // user after this.
  Value::Array blocks;
  if (const Value* b = member(*mod, "blocks"); b && b->is<Value::Array>())
    for (const auto& e : b->as<Value::Array>())
      if (text(e, "user_id") != call.param(1)) blocks.push_back(e);
  // With both flags false nothing is added back, which is how a block is lifted. Sending mic true
  // and camera false stores an entry that blocks the microphone alone.
  if (flag(*body, "mic") || flag(*body, "camera"))
    blocks.push_back(object({{"user_id", Value(call.param(1))},
                             {"mic", Value(flag(*body, "mic"))},
                             {"camera", Value(flag(*body, "camera"))}}));
  set(*mod, "blocks", Value(std::move(blocks)));
  return announce(demo, call.param(0), std::move(*mod));
}

Reply remove_participant(Demo& demo, const Call& call) {
  auto mod = moderated(demo, call);
  if (!mod) return mod.error();
  if (moderates(demo, *mod, call.param(1)) && !appoints(demo, *mod, call.user))
    return forbidden("다른 진행자는 내보낼 수 없습니다.");
  // Limited to this channel, so a user who sits in another room keeps that seat. The seat goes
  // before the media server is told; if that server then reports the departure through
  // on_room_left, leave_room() finds nothing left to do and no second event is sent.
  leave_room(demo, call.param(1), call.param(0));
  // The hook is unset when there is no media server.
  if (demo.media.remove) demo.media.remove(call.param(1), call.param(0));
  return no_content();
}

// ---- admission and microphone queues -------------------------------------------------------

Reply get_admission(Demo& demo, const Call& call) {
  auto mod = moderated(demo, call);
  if (!mod) return mod.error();
  // This is a copy of the settings. The two queues are added to it for the answer and are not
  // stored with it.
  Value a = admission(demo, call.param(0));
  auto queue = [&](std::string_view kind) {
    Value::Array out;
    for (const auto& r : pending(demo, call.param(0), kind))
      out.push_back(object({{"id", Value(text(r, "id"))},
                            {"user_id", Value(text(r, "user_id"))},
                            {"created_at", Value(text(r, "created_at"))}}));
    return Value(std::move(out));
  };
  set(a, "waiting", queue("entry"));
  set(a, "mic_waiting", queue("mic"));
  return json_reply(200, a);
}

// Replaces all admission settings of the channel at once; all four fields are required, so nothing
// is merged with the old record.
Reply put_admission(Demo& demo, const Call& call) {
  auto mod = moderated(demo, call);
  if (!mod) return mod.error();
  static const Field kRules[] = {
      {.name = "enabled", .type = Type::Bool, .required = true, .nullable = false},
      {.name = "exempt", .type = Type::IdList, .required = true, .nullable = false, .max = 200},
      {.name = "mute_on_join", .type = Type::Bool, .required = true, .nullable = false},
      {.name = "mic_approval", .type = Type::Bool, .required = true, .nullable = false}};
  auto body = checked_body(call, kRules);
  if (!body) return body.error();
  // Every exempt user is looked up before anything is written, so one unknown id refuses the whole
  // request and leaves the old settings in place.
  for (const auto& id : texts(*body, "exempt"))
    if (!member_record(demo, id)) return not_found("사용자를 찾을 수 없습니다.");
  Value a = object({{"enabled", Value(flag(*body, "enabled"))},
                    {"exempt", strings(texts(*body, "exempt"))},
                    {"mute_on_join", Value(flag(*body, "mute_on_join"))},
                    {"mic_approval", Value(flag(*body, "mic_approval"))}});
  // The settings, the approvals and the moderation record belong together. The approvals have to
  // be stored before announce(), which would otherwise still count those requests as waiting.
  Store::Transaction tx(demo.store);
  demo.store.put_keyed(kAdmission, call.param(0), a);
  // switching the queue off lets everyone waiting in
  if (!flag(a, "enabled"))
    for (auto r : pending(demo, call.param(0), "entry")) {
      set(r, "status", Value("approved"));
      demo.store.put(kRequests, r, call.param(0));
    }
  set(*mod, "voice_approval", Value(flag(a, "enabled")));
  // The moderation record repeats the queue switch as voice_approval because it can be read
  // without being a moderator, while the admission settings cannot.
  return announce(demo, call.param(0), std::move(*mod));
}

// People who pass without approval: the room's moderators and those on the exempt list. Used for
// entry and microphone requests alike.
bool exempt(Demo& demo, const Call& call, const Value& mod) {
  return moderates(demo, mod, call.user) || contains(texts(admission(demo, call.param(0)), "exempt"), call.user);
}

// POST .../voice/admission or .../voice/mic: a request, approved at once when none is needed.
Reply ask(Demo& demo, const Call& call, std::string_view kind) {
  // The answer tells the client what to do next: "approved" lets it go ahead, "pending" means it
  // has to ask for the state until a moderator decides.
  auto r = room(demo, call);
  if (!r) return r.error();
  if (!holds(demo, call.user, Permission::Connect)) return forbidden("음성 채널에 참여할 권한이 없습니다.");
  Value a = admission(demo, call.param(0));
  // Each kind has its own switch: `enabled` governs entry and `mic_approval` governs the
  // microphone.
  bool needed = kind == "entry" ? flag(a, "enabled") : flag(a, "mic_approval");
  // A user has at most one pending request per kind and room. Asking again returns the waiting one
  // with status 200 instead of creating another with 201.
  for (const auto& p : pending(demo, call.param(0), kind))
    if (text(p, "user_id") == call.user)
      return json_reply(200, object({{"id", Value(text(p, "id"))}, {"status", Value("pending")}}));
  Value req = object({{"id", Value(new_id())},
                      {"kind", Value(std::string(kind))},
                      {"user_id", Value(call.user)},
                      {"status", Value(needed && !exempt(demo, call, r->second) ? "pending" : "approved")},
                      {"created_at", Value(now())}});
  demo.store.put(kRequests, req, call.param(0));
  // A request that is approved at once does not change the waiting flag, so it needs no
  // announcement. The reply built by announce() is dropped, as the requester gets the short answer
  // below.
  if (text(req, "status") == "pending") announce(demo, call.param(0), std::move(r->second));
  return json_reply(201, object({{"id", Value(text(req, "id"))}, {"status", Value(text(req, "status"))}}));
}

// The id comes from the URL, so it is checked against the channel and the kind in it. An entry
// request asked for through the microphone route, or through another channel, is not found.
std::expected<Value, Reply> request(Demo& demo, const Call& call, std::string_view kind) {
  auto req = demo.store.get(kRequests, call.param(1));
  if (!req || demo.store.parent_of(kRequests, call.param(1)) != call.param(0) || text(*req, "kind") != kind)
    return std::unexpected(not_found("요청을 찾을 수 없습니다."));
  return std::move(*req);
}

Reply request_state(Demo& demo, const Call& call, std::string_view kind) {
  auto req = request(demo, call, kind);
  if (!req) return req.error();
  // Anyone but the requester and the moderators gets the same answer as for an unknown id, which
  // does not reveal that the request exists.
  if (text(*req, "user_id") != call.user && !moderates(demo, moderation(demo, call.param(0)), call.user))
    return not_found("요청을 찾을 수 없습니다.");
  return json_reply(200, object({{"id", Value(text(*req, "id"))}, {"status", Value(text(*req, "status"))}}));
}

// Settles a request for good. The record is kept afterwards, approved or denied, so the requester
// can read the outcome through request_state().
Reply decide(Demo& demo, const Call& call, std::string_view kind) {
  auto mod = moderated(demo, call);
  if (!mod) return mod.error();
  auto req = request(demo, call, kind);
  if (!req) return req.error();
  static const Field kRules[] = {{.name = "approve", .type = Type::Bool, .required = true, .nullable = false}};
  auto body = checked_body(call, kRules);
  if (!body) return body.error();
  // If two moderators answer the same request, the first decision stands and the second gets a
  // conflict.
  if (text(*req, "status") != "pending") return conflict("이미 처리한 요청입니다.");
  set(*req, "status", Value(flag(*body, "approve") ? "approved" : "denied"));
  demo.store.put(kRequests, *req, call.param(0));
  return announce(demo, call.param(0), std::move(*mod));
}

// Works in any status, so an approval that was not used yet can be given back too; join() then no
// longer finds it.
Reply withdraw(Demo& demo, const Call& call, std::string_view kind) {
  auto req = request(demo, call, kind);
  if (!req) return req.error();
  if (text(*req, "user_id") != call.user) return forbidden("내 요청만 취소할 수 있습니다.");
  // Removed before announcing, so the waiting flag is false again if this was the last pending
  // request.
  demo.store.remove(kRequests, call.param(1));
  announce(demo, call.param(0), moderation(demo, call.param(0)));
  return no_content();
}

// The route table takes handlers with only these two parameters, so these wrappers fix the kind
// for the shared functions above.
Reply ask_entry(Demo& demo, const Call& call) { return ask(demo, call, "entry"); }
Reply ask_mic(Demo& demo, const Call& call) { return ask(demo, call, "mic"); }
Reply entry_state(Demo& demo, const Call& call) { return request_state(demo, call, "entry"); }
Reply mic_state(Demo& demo, const Call& call) { return request_state(demo, call, "mic"); }
Reply decide_entry(Demo& demo, const Call& call) { return decide(demo, call, "entry"); }
Reply decide_mic(Demo& demo, const Call& call) { return decide(demo, call, "mic"); }
Reply withdraw_entry(Demo& demo, const Call& call) { return withdraw(demo, call, "entry"); }
Reply withdraw_mic(Demo& demo, const Call& call) { return withdraw(demo, call, "mic"); }

// ---- joining, moving -----------------------------------------------------------------------

// The room of a channel on the media server, for `user`; a stand-in without a media server.
Reply grant(Demo& demo, std::string_view channel, const std::string& user, bool mute) {
  // The media server's hook issues the address and token. It is given the user's display name, or
  // the user id when there is no member record to take a name from.
  if (demo.media.grant) {
    auto m = member_record(demo, user);
    const Value* u = m ? member(*m, "user") : nullptr;
    auto room = demo.media.grant(user, u ? text(*u, "display_name") : user, std::string(channel));
    return json_reply(200, object({{"url", Value(std::move(room.url))},
                                   {"token", Value(std::move(room.token))},
                                   {"mute_on_join", Value(mute)}}));
  }
  // The token is a fixed prefix followed by 32 hexadecimal digits drawn from the demo's own random
  // generator.
  static constexpr char kDigits[] = "0123456789abcdef";
  std::uniform_int_distribution<int> pick(0, 15);
  std::string token = "stand-in.";
  for (int i = 0; i < 32; ++i) token += kDigits[pick(demo.random())];
  std::string address = demo.server.base_url();
  address.replace(0, 5, "wss");  // https → wss
  return json_reply(200, object({{"url", Value(address + "/api/v1/voice/stand-in/" + std::string(channel))},
                                 {"token", Value(token)},
                                 {"mute_on_join", Value(mute)},
                                 {"stand_in", Value(std::string(kStandInNote))}}));
}

// Handles direct messages and rooms. A direct message is entered through a call, a room through
// its admission rules, and both end in grant() for the address and token.
Reply join(Demo& demo, const Call& call) {
  auto ch = channel_record(demo, call.param(0));
  if (!ch) return not_found("채널을 찾을 수 없습니다.");
  if (!holds(demo, call.user, Permission::Connect)) return forbidden("음성 채널에 참여할 권한이 없습니다.");
  // the call or the approved admission request the join is for, named in the query
  std::string call_id = query(call.request, "call_id"), request_id = query(call.request, "request_id");
  if (text(*ch, "kind") == "dm") {
    // The call must belong to this channel and have the user as caller or callee. Its status is
    // not asked, so the caller can connect while it still rings; a call that has ended is gone
    // from the store and is not found.
    auto c = call_id.empty() ? std::nullopt : demo.store.get(kCalls, call_id);
    if (!c || text(*c, "channel_id") != call.param(0) ||
        (text(*c, "caller_id") != call.user && text(*c, "callee_id") != call.user))
      return not_found("통화를 찾을 수 없습니다.");
    // Returns before sit(): one-to-one calls take no seat, so they do not show among the voice
    // participants or end a seat held elsewhere.
    return grant(demo, call.param(0), call.user, false);
  }
  Value mod = moderation(demo, call.param(0)), a = admission(demo, call.param(0));
  // The approved request matters only while the queue is on and the user is not exempt; otherwise
  // a request_id in the query is ignored.
  if (flag(a, "enabled") && !exempt(demo, call, mod)) {
    auto req = request_id.empty() ? std::nullopt : demo.store.get(kRequests, request_id);
    if (!req || text(*req, "user_id") != call.user || text(*req, "status") != "approved")
      return forbidden("진행자의 입장 승인이 필요합니다.");
    // An approval admits once. Coming back after leaving takes a new request while the queue is
    // on.
    demo.store.remove(kRequests, request_id);
  }
  // now() becomes joined_at only if the user was not already seated here; joining again just hands
  // out a fresh grant.
  sit(demo, call.param(0), call.user, now());
  return grant(demo, call.param(0), call.user, flag(a, "mute_on_join"));
}

// Moves a user from the room in the URL to the one in the body. The caller has to moderate both:
// moderated() covers the first, and the second is checked separately below.
Reply move(Demo& demo, const Call& call) {
  auto mod = moderated(demo, call);
  if (!mod) return mod.error();
  static const Field kRules[] = {{.name = "user_id", .type = Type::Id, .required = true, .nullable = false},
                                 {.name = "channel_id", .type = Type::Id, .required = true, .nullable = false}};
  auto body = checked_body(call, kRules);
  if (!body) return body.error();
  auto to = channel_record(demo, text(*body, "channel_id"));
  // The target must be of kind "voice", which is stricter than room(), where text channels are
  // accepted as well.
  if (!to || text(*to, "kind") != "voice") return not_found("옮길 음성 채널을 찾을 수 없습니다.");
  if (text(*to, "id") == call.param(0)) return bad_request("같은 채널로는 옮길 수 없습니다.");
  if (!member_record(demo, text(*body, "user_id"))) return not_found("사용자를 찾을 수 없습니다.");
  if (!moderates(demo, moderation(demo, text(*to, "id")), call.user))
    return forbidden("옮길 채널을 관리할 권한이 없습니다.");
  // The seat changes only if the user sits in the source room, so an outdated request does not
  // pull them out of a third one.
  if (auto seat = demo.store.get(kSeats, text(*body, "user_id")); seat && text(*seat, "channel_id") == call.param(0))
    sit(demo, text(*to, "id"), text(*body, "user_id"), now());
  // This event is addressed to the moved user alone; the others learn of the change from the
  // voice_leave and voice_join that sit() sends.
  demo.emit("voice_move",
            object({{"from_channel_id", Value(call.param(0))},
                    {"channel_id", Value(text(*to, "id"))},
                    {"moved_by", Value(call.user)}}),
            {text(*body, "user_id")});
  return no_content();
}

// ---- one-to-one calls ----------------------------------------------------------------------

std::expected<std::string, Reply> callee(Demo& demo, const Call& call) {
  auto ch = channel_record(demo, call.param(0));
  if (!ch || text(*ch, "kind") != "dm") return std::unexpected(not_found("대화를 찾을 수 없습니다."));
  auto people = channel_members(demo, call.param(0));
  if (!contains(people, call.user)) return std::unexpected(not_found("대화를 찾을 수 없습니다."));
  // The first member who is not the caller is the one to ring. A conversation with nobody else in
  // it falls through to the error below.
  for (const auto& p : people)
    if (p != call.user) return p;
  return std::unexpected(bad_request("통화할 상대가 없습니다."));
}

// Sent to both sides on every change of a call, not just when it starts; the status inside tells
// which change it was.
void ring(Demo& demo, const Value& c) { demo.emit("dm_call", c, {text(c, "caller_id"), text(c, "callee_id")}); }

Reply place_call(Demo& demo, const Call& call) {
  auto other = callee(demo, call);
  if (!other) return other.error();
  // One live call per conversation, whoever started it. Calls leave the store when they end, so an
  // earlier one does not stand in the way.
  for (const auto& c : demo.store.list(kCalls, call.param(0)))
    if (text(c, "status") == "ringing" || text(c, "status") == "accepted")
      return conflict("이미 진행 중인 통화가 있습니다.");
  Value c = object({{"id", Value(new_id())},
                    {"channel_id", Value(call.param(0))},
                    {"caller_id", Value(call.user)},
                    {"callee_id", Value(*other)},
                    {"status", Value("ringing")},
                    {"created_at", Value(now())}});
  demo.store.put(kCalls, c, call.param(0));
  ring(demo, c);
  return json_reply(201, c);
}

// Looks up a call for its two participants. A wrong channel, an unknown id and a call between
// other people all give the same answer.
std::expected<Value, Reply> the_call(Demo& demo, const Call& call) {
  auto c = demo.store.get(kCalls, call.param(1));
  if (!c || text(*c, "channel_id") != call.param(0) ||
      (text(*c, "caller_id") != call.user && text(*c, "callee_id") != call.user))
    return std::unexpected(not_found("통화를 찾을 수 없습니다."));
  return std::move(*c);
}

Reply call_state(Demo& demo, const Call& call) {
  auto c = the_call(demo, call);
  return c ? json_reply(200, *c) : c.error();
}

Reply accept_call(Demo& demo, const Call& call) {
  auto c = the_call(demo, call);
  if (!c) return c.error();
  if (text(*c, "callee_id") != call.user) return forbidden("걸려 온 통화만 받을 수 있습니다.");
  // Only a ringing call can be accepted, so accepting a second time gets a conflict and no further
  // event.
  if (text(*c, "status") != "ringing") return conflict("통화 요청이 종료되었습니다.");
  set(*c, "status", Value("accepted"));
  demo.store.put(kCalls, *c, call.param(0));
  ring(demo, *c);
  return json_reply(200, *c);
}

// Either side may end a call in any state, which also covers a caller who gives up before it is
// answered.
Reply end_call(Demo& demo, const Call& call) {
  auto c = the_call(demo, call);
  if (!c) return c.error();
  // Declining is reserved for the callee: decline=true from the caller is recorded as "ended".
  bool decline = query(call.request, "decline") == "true" && text(*c, "callee_id") == call.user;
  set(*c, "status", Value(decline ? "declined" : "ended"));
  // The final status is never stored; it reaches both sides through the event sent from the copy
  // below. Removing the call makes room for the next one, and asking for its state afterwards
  // gives not found.
  demo.store.remove(kCalls, call.param(1));
  ring(demo, *c);
  return no_content();
}

// Calls are stored under their channel, so all direct messages are walked to find those ringing
// for this user. This lets a client that missed the event still show the call.
Reply incoming_calls(Demo& demo, const Call& call) {
  Value::Array out;
  for (const auto& ch : channels(demo)) {
    if (text(ch, "kind") != "dm") continue;
    for (const auto& c : demo.store.list(kCalls, text(ch, "id")))
      if (text(c, "callee_id") == call.user && text(c, "status") == "ringing") out.push_back(c);
  }
  return json_reply(200, Value(std::move(out)));
}

// The stars fill call.param() from left to right: param(0) is the channel, and param(1), where
// there is one, is the user, request or call. The last route has no star, so its handler uses
// call.user alone.
constexpr AreaRoute kRoutes[] = {
    {"GET", "/api/v1/channels/*/moderation", get_moderation},
    {"PUT", "/api/v1/channels/*/moderators/*", add_moderator},
    {"DELETE", "/api/v1/channels/*/moderators/*", remove_moderator},
    {"PUT", "/api/v1/channels/*/voice/blocks/*", put_block},
    {"DELETE", "/api/v1/channels/*/voice/participants/*", remove_participant},
    {"GET", "/api/v1/channels/*/voice/admission", get_admission},
    {"PUT", "/api/v1/channels/*/voice/admission", put_admission},
    {"POST", "/api/v1/channels/*/voice/admission", ask_entry},
    {"GET", "/api/v1/channels/*/voice/admission/*", entry_state},
    {"PUT", "/api/v1/channels/*/voice/admission/*", decide_entry},
    {"DELETE", "/api/v1/channels/*/voice/admission/*", withdraw_entry},
    {"POST", "/api/v1/channels/*/voice/mic", ask_mic},
    {"GET", "/api/v1/channels/*/voice/mic/*", mic_state},
    {"PUT", "/api/v1/channels/*/voice/mic/*", decide_mic},
    {"DELETE", "/api/v1/channels/*/voice/mic/*", withdraw_mic},
    {"POST", "/api/v1/channels/*/voice/join", join},
    {"POST", "/api/v1/channels/*/voice/move", move},
    {"POST", "/api/v1/channels/*/voice/calls", place_call},
    {"GET", "/api/v1/channels/*/voice/calls/*", call_state},
    {"PUT", "/api/v1/channels/*/voice/calls/*", accept_call},
    {"DELETE", "/api/v1/channels/*/voice/calls/*", end_call},
    {"GET", "/api/v1/users/@me/voice/calls/incoming", incoming_calls},
};

}  // namespace

void add_voice_routes(Demo& demo) {
  // the colleague sits in the meeting room from the start
  demo.seed([](Demo& d) { sit(d, workspace::kVoice, workspace::kJunho, "2026-06-02T01:00:00Z"); });
  // The user argument is ignored: everyone gets the same list of seats, matching the events that
  // are sent to all.
  demo.snapshot("voice", [&demo](const std::string&) { return Value(demo.store.list(kSeats)); });
  // No channel is given here, so a disconnected user loses their seat in whichever room it is.
  demo.on_disconnect([&demo](const std::string& user) { leave_room(demo, user); });
  // leaving the media room (or losing it for good) ends the seat there
  demo.on_room_left([&demo](const std::string& user, const std::string& room) { leave_room(demo, user, room); });
  add_routes(demo, kRoutes);
  // Holds stored records only. A channel missing from it has had no change announced yet and
  // stands at the defaults of moderation().
  demo.snapshot("channel_moderation", [&demo](const std::string&) { return Value(demo.store.list(kModeration)); });
}

}  // namespace qm::testserver::demo
