/*
 * Carries one side of a one-to-one call from sign-in to hang-up, with the inbox as the meeting
 * point between threads. The gateway's sink tells the inbox who the user is and which call records
 * arrive, and the calling thread waits on it. start has to succeed first, then answer or ring sets
 * the call that path, room and until_over dereference unchecked. Records read over HTTP go into
 * the same queue as the gateway's, so one set of waits judges both.
 */
#include "voice_call.hpp"

#include "api/address.hpp"
#include "api/dev_certificate.hpp"
#include "wire/json.hpp"

namespace qm::probe {

namespace {

using model::CallStatus;
using model::events::DmCall;

// How the window's call prompt and call screen pace a call.
constexpr auto kReadAgain = std::chrono::milliseconds(2500);  // a ringing call's record read again
constexpr auto kRingLimit = std::chrono::seconds(60);         // an unanswered call is withdrawn
constexpr auto kReadyLimit = std::chrono::seconds(60);        // the gateway's first ready
constexpr auto kNoShow = std::chrono::seconds(35);            // the other person never came
constexpr auto kGone = std::chrono::seconds(1);               // the other person left for good

std::string call_line(const DmCall& c) { return R"({"event":"call","call":)" + wire::to_json(c) + "}"; }

std::optional<DmCall> call_of(wire::Value value) {
  auto c = wire::from_held<DmCall>(std::move(value));
  return c ? std::optional(*c) : std::nullopt;
}

}  // namespace

void Inbox::tell(const std::function<void(Inbox&)>& change) {
  {
    // The change and the version move under one lock, so a waiter that sees a new version also
    // sees what changed. The mutex is not recursive: a change must not call tell or wait itself.
    std::lock_guard lock(mutex);
    change(*this);
    ++version;
  }
  changed.notify_all();
}

bool Inbox::wait(Clock::time_point deadline, const std::function<bool()>& ready) {
  std::unique_lock lock(mutex);
  // The condition is tested before sleeping, so news told before the wait began ends it at once.
  changed.wait_until(lock, deadline, [&] { return stopped || ready(); });
  // A stop outranks readiness. `ready` may be asked a second time here, so it has to give the same
  // answer again.
  return !stopped && ready();
}

bool Inbox::sleep_until(Clock::time_point deadline) {
  wait(deadline, [] { return false; });
  std::lock_guard lock(mutex);
  return !stopped;
}

std::expected<RoomGrant, std::string> ask_voice_join(const api::ApiClient& client, const std::string& channel,
                                                     const std::optional<wire::Value>& query) {
  auto answer =
      client.get_json("POST", "/channels/" + channel + "/voice/join", query, wire::Value(wire::Value::Object{}));
  if (!answer) return std::unexpected(answer.error().display());
  RoomGrant room;
  const auto* fields = answer->get_if<wire::Value::Object>();
  // An answer that is no object is read as an empty one, and fields of the wrong type are skipped;
  // both end in the error below if the address or token is missing.
  for (const auto& [key, value] : fields ? *fields : wire::Value::Object{}) {
    if (key == "url" && value.is<std::string>()) room.url = value.as<std::string>();
    if (key == "token" && value.is<std::string>()) room.token = value.as<std::string>();
    if (key == "mute_on_join" && value.is<bool>()) room.muted = value.as<bool>();
  }
  if (room.url.empty() || room.token.empty()) return std::unexpected("the voice join answered no room");
  return room;
}

CallSide::CallSide(api::ApiClient client, Inbox& inbox, std::function<void(const std::string&)> print)
    : client_(std::move(client)), inbox_(inbox), print_(std::move(print)) {}

CallSide::~CallSide() {
  if (gateway_) gateway_->stop();
}

std::expected<std::unique_ptr<CallSide>, std::string> CallSide::start(runtime::Runtime& rt, const std::string& server,
                                                                      const std::string& session, Inbox& inbox,
                                                                      std::function<void(const std::string&)> print) {
  auto client = api::ApiClient::create(server, session);
  if (!client) return std::unexpected(client.error().display());
  std::unique_ptr<CallSide> side(new CallSide(std::move(*client), inbox, std::move(print)));
  // The sink runs on the gateway's side and holds the inbox by reference, so the inbox must
  // outlive the gateway; events other than the two below are dropped.
  auto sink = [&inbox](gateway::GatewayEvent event) {
    const auto* server_event = std::get_if<model::ServerEvent>(&event.value);
    if (!server_event) return;
    if (const auto* ready = std::get_if<model::ServerEvent::Ready>(&server_event->value))
      inbox.tell([id = ready->value.me.user.id](Inbox& in) { in.me = id; });
    else if (const auto* call = std::get_if<DmCall>(&server_event->value))
      inbox.tell([c = *call](Inbox& in) { in.calls.push_back(c); });
  };
  side->gateway_.emplace(gateway::spawn(rt, side->client_, sink, {gateway::Timing{}, api::user_base_folder()}));
  // Later steps dereference the inbox's `me` without a check, so no CallSide is handed out before
  // it is known. On a timeout or stop, destroying `side` stops the gateway.
  if (!inbox.wait(Clock::now() + kReadyLimit, [&inbox] { return inbox.me.has_value(); }))
    return std::unexpected("the gateway did not get ready");
  return side;
}

std::optional<DmCall> CallSide::next_call(Clock::time_point deadline,
                                          const std::function<bool(const DmCall&)>& wanted) {
  std::optional<DmCall> found;
  // Runs under the inbox's lock, so `wanted` must not lock it. Records before the match are
  // discarded for good, those after it stay queued, and the `!found` test keeps a repeated ask
  // from taking another.
  inbox_.wait(deadline, [&] {
    while (!found && !inbox_.calls.empty()) {
      if (wanted(inbox_.calls.front())) found = inbox_.calls.front();
      inbox_.calls.pop_front();
    }
    return found.has_value();
  });
  if (found) print_(call_line(*found));
  return found;
}

std::string CallSide::path() const {
  return "/channels/" + call_->channel_id.to_string() + "/voice/calls/" + call_->id.to_string();
}

void CallSide::read_again() const {
  auto record = client_.get_json("GET", path(), std::nullopt, std::nullopt);
  // A failed read is passed over; ring comes back here after its next short wait.
  if (!record) return;
  if (auto c = call_of(std::move(*record))) inbox_.tell([c = *c](Inbox& in) { in.calls.push_back(c); });
}

std::expected<void, std::string> CallSide::answer(Clock::time_point end) {
  wire::Uuid me;
  {
    std::lock_guard lock(inbox_.mutex);
    me = *inbox_.me;
  }
  // a call that rang before the gateway was ready
  if (auto waiting = client_.get_json("GET", "/users/@me/voice/calls/incoming", std::nullopt, std::nullopt)) {
    if (const auto* list = waiting->get_if<wire::Value::Array>())
      for (const auto& item : *list)
        if (auto c = call_of(item)) inbox_.tell([c = *c](Inbox& in) { in.calls.push_back(c); });
  }
  // The callee test leaves out calls this user is placing. A call both listed and brought by the
  // gateway is queued twice; the spare record still says Ringing, which until_over prints without
  // ending.
  auto ringing = next_call(end, [&](const DmCall& c) { return c.status == CallStatus::Ringing && c.callee_id == me; });
  if (!ringing) return std::unexpected("no call rang");
  call_ = ringing;
  auto accepted = client_.get_json("PUT", path(), std::nullopt, std::nullopt);
  if (!accepted) return std::unexpected(accepted.error().display());
  call_->status = CallStatus::Accepted;
  return {};
}

std::expected<void, std::string> CallSide::ring(const wire::Uuid& user) {
  auto dm = client_.open_dm(user);
  if (!dm) return std::unexpected(dm.error().display());
  auto placed = client_.get_json("POST", "/channels/" + dm->id.to_string() + "/voice/calls", std::nullopt,
                                 wire::Value(wire::Value::Object{}));
  if (!placed) return std::unexpected(placed.error().display());
  call_ = call_of(std::move(*placed));
  if (!call_) return std::unexpected("the call's record does not read");
  print_(call_line(*call_));
  const auto id = call_->id;
  const auto limit = Clock::now() + kRingLimit;
  for (;;) {
    // Waits in short slices so that an answer the gateway did not bring is found by reading the
    // record. The last slice is cut at the limit: 59 seconds in, it lasts 1 second, not 2.5.
    auto next = next_call(std::min(limit, Clock::now() + kReadAgain),
                          [&](const DmCall& c) { return c.id == id && c.status != CallStatus::Ringing; });
    if (next) {
      call_ = next;
      if (next->status == CallStatus::Accepted) return {};
      return std::unexpected(next->status == CallStatus::Declined ? "the call was declined" : "the call ended");
    }
    // next_call returns nothing for a stop and for a timeout alike, so the flag tells them apart.
    bool stopped = false;
    {
      std::lock_guard lock(inbox_.mutex);
      stopped = inbox_.stopped;
    }
    if (stopped || Clock::now() >= limit) {
      hang_up();
      return std::unexpected(stopped ? "stopped while ringing" : "no answer");
    }
    read_again();
  }
}

std::expected<RoomGrant, std::string> CallSide::room() const {
  return ask_voice_join(client_, call_->channel_id.to_string(),
                        wire::Value(wire::Value::Object{{"call_id", wire::Value(call_->id.to_string())}}));
}

std::string CallSide::until_over(Clock::time_point end) {
  const auto id = call_->id;
  std::string other;
  {
    std::lock_guard lock(inbox_.mutex);
    // The other person is whichever end of the call is not this user, in the text form that the
    // room's identities are compared with.
    other = (call_->caller_id == *inbox_.me ? call_->callee_id : call_->caller_id).to_string();
  }
  auto no_show = Clock::now() + kNoShow;
  bool seen = false;
  std::optional<Clock::time_point> gone_at;
  // start has already seen at least one change told, so the first wait returns at once and what
  // arrived before this call is looked at.
  unsigned version = 0;
  for (;;) {
    // If the other person leaves at 10.0 s, the wait runs to 11.0 s, or to `end` if that is
    // sooner. A return at 10.6 s wakes it and clears `gone_at`.
    auto deadline = std::min(end, gone_at ? *gone_at + kGone : seen ? end : no_show);
    inbox_.wait(deadline, [&] { return inbox_.version != version; });
    std::deque<DmCall> records;
    bool stopped = false, room_ended = false, here = false;
    {
      std::lock_guard lock(inbox_.mutex);
      version = inbox_.version;
      // Takes the whole queue in the same lock as the flags, so one round judges one moment and
      // prints without holding the lock.
      records.swap(inbox_.calls);
      stopped = inbox_.stopped;
      room_ended = inbox_.room_ended;
      here = inbox_.present.contains(other);
    }
    if (stopped) return "stopped";
    // Records come before the room's end, so when both arrive together the reason given is the
    // call's.
    for (const auto& c : records) {
      if (c.id != id) continue;
      print_(call_line(c));
      if (c.status == CallStatus::Ended || c.status == CallStatus::Declined) return "the call ended";
    }
    if (room_ended) return "the room ended";
    // Once seen, the no-show limit no longer applies; `gone_at` keeps the first moment of absence,
    // so unrelated news does not extend the second.
    seen = seen || here;
    if (here)
      gone_at.reset();
    else if (seen && !gone_at)
      gone_at = Clock::now();
    auto now = Clock::now();
    if (gone_at && now >= *gone_at + kGone) return "the other person left";
    if (!seen && now >= no_show) return "the other person never came";
    if (now >= end) return "the time is up";
  }
}

void CallSide::hang_up() const {
  // Does nothing before a call is set, since path needs one. The answer is dropped, so a refused
  // or failed request goes unreported.
  if (call_) (void)client_.get_json("DELETE", path(), std::nullopt, std::nullopt);
}

}  // namespace qm::probe
