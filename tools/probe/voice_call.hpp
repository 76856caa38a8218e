#pragma once
// qm-probe voice's part in a one-to-one call, taken as the window takes it: the user's gateway
// brings the call's records, the same requests ring, accept, join its room and end it. What the
// run waits for meanwhile arrives in its inbox from other threads.

#include <chrono>
#include <condition_variable>
#include <deque>
#include <expected>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>

#include "api/api_client.hpp"
#include "gateway/handle.hpp"
#include "model/events.hpp"
#include "runtime/runtime.hpp"
#include "wire/uuid.hpp"

namespace qm::probe {

using Clock = std::chrono::steady_clock;

// What the run waits for: a stop signal, the gateway's news (the signed-in user once it is
// ready, the records of calls) and the room's (who else is in it, whether it has ended).
struct Inbox {
  std::mutex mutex;
  std::condition_variable changed;
  unsigned version = 0;  // counts what was told
  bool stopped = false;
  std::optional<wire::Uuid> me;
  std::deque<model::events::DmCall> calls;
  std::set<std::string> present;  // the others in the room, by identity
  bool room_ended = false;

  // Changes what the inbox holds under its lock and wakes the waiter.
  void tell(const std::function<void(Inbox&)>& change);
  // Waits, holding the lock while `ready` is asked, until it answers true (true), or until
  // `deadline` or a stop signal (false).
  bool wait(Clock::time_point deadline, const std::function<bool()>& ready);
  // Waits for the deadline; false when a stop signal came first.
  bool sleep_until(Clock::time_point deadline);
};

// The room's address and token as a join answers them.
struct RoomGrant {
  std::string url, token;
  bool muted = false;
};

// The room of a channel's voice join, asked with the client's session as the window asks it,
// with `query` (the call it is for) when given.
std::expected<RoomGrant, std::string> ask_voice_join(const api::ApiClient& client, const std::string& channel,
                                                     const std::optional<wire::Value>& query);

class CallSide {
 public:
  // Signs in to the server's gateway with the session; each call record it brings is printed
  // as {"event":"call","call":{...}} by `print`.
  static std::expected<std::unique_ptr<CallSide>, std::string> start(runtime::Runtime& rt, const std::string& server,
                                                                     const std::string& session, Inbox& inbox,
                                                                     std::function<void(const std::string&)> print);
  ~CallSide();

  // Waits until `end` for a call ringing to this user (one ringing already included, as the
  // window asks once its gateway is ready) and accepts it.
  std::expected<void, std::string> answer(Clock::time_point end);
  // Opens the direct message with `user`, rings them and waits for the answer (at most a
  // minute, as the window's prompt does; the call is withdrawn after that).
  std::expected<void, std::string> ring(const wire::Uuid& user);
  // The room of the accepted call.
  std::expected<RoomGrant, std::string> room() const;
  // Waits in the joined room until the call is over: its record ends, the room ends, the other
  // person leaves and is not back within a second, or never comes within 35 seconds; or
  // until `end` or a stop signal. Answers why.
  std::string until_over(Clock::time_point end);
  // Ends the call on the server, as leaving a call does.
  void hang_up() const;

 private:
  CallSide(api::ApiClient client, Inbox& inbox, std::function<void(const std::string&)> print);
  // The next record of a call that `wanted` accepts, until `deadline`; none at the deadline or
  // a stop signal.
  std::optional<model::events::DmCall> next_call(Clock::time_point deadline,
                                                 const std::function<bool(const model::events::DmCall&)>& wanted);
  // The call's record read again from the server into the inbox.
  void read_again() const;
  std::string path() const;

  api::ApiClient client_;
  Inbox& inbox_;
  std::function<void(const std::string&)> print_;
  std::optional<gateway::GatewayHandle> gateway_;
  std::optional<model::events::DmCall> call_;
};

}  // namespace qm::probe
