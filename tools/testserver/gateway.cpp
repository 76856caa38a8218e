// The gateway side of the test server: Beast WebSocket over the server's TLS streams.

#include "testserver/gateway.hpp"

// Before any other Beast header.
#include "gateway/beast_websocket.hpp"

#include <atomic>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/write.hpp>
#include <deque>
#include <map>

#include "gateway/client_op.hpp"
#include "model/events.hpp"
#include "wire/json.hpp"

#include "protocol/sealed.hpp"
#include "testserver/gateway_serve.hpp"
#include "testserver/seen_log.hpp"

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif

namespace qm::testserver {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;

namespace {

// A heartbeat is recognised by comparing the whole plaintext with this, so the same operation
// spelled with other spacing gets no acknowledgement.
constexpr std::string_view kHeartbeat = R"({"op":"heartbeat"})";
constexpr std::string_view kHeartbeatAck = R"({"t":"heartbeat_ack"})";

using Socket = websocket::stream<TlsStream>;

// One open connection, owned by its serving task and the actions posted to it.
struct Live {
  // The timer takes its executor from the stream member, so ws has to stay declared before wake.
  explicit Live(Socket s) : ws(std::move(s)), wake(ws.get_executor()) {}
  Socket ws;
  asio::steady_timer wake;
  // Has no lock: it is filled before the connection is published, and after that by work running
  // on the connection's executor. Other threads post there instead of pushing.
  std::deque<GatewayAction> actions;
  // The client's Sec-WebSocket-Key, which is part of every record's context and so ties the
  // records to this connection.
  std::string key;
  std::string token;
  std::string user_id;
  // Number of the last record sealed for the client; the first one sent is 1. The count below does
  // the same for the client's frames.
  std::uint64_t sent = 0;
  std::uint64_t received = 0;
  std::atomic<bool> ended = false;  // read by senders on other threads
  // Set by perform and read by the control callback in serve_gateway, which does the dropping.
  bool drop_on_close_reply = false;

  void push(GatewayAction a) {
    actions.push_back(std::move(a));
    // Cancelling ends the wait in perform, which then looks at the queue again. When perform is
    // busy writing, this has no effect and the action is found on the next round.
    wake.cancel();
  }
};

}  // namespace

const std::string* GatewayConnection::header(std::string_view name) const { return find_header(headers, name); }

struct Gateway::State {
  mutable std::mutex mutex;  // for the plans and the open connections
  // Each upgrade request takes one from the front, a refused one too; the default plan serves when
  // the queue is empty.
  std::deque<GatewayPlan> plans;
  GatewayPlan default_plan;
  // Weak, like the other references here: the tasks of a connection own it, and this state must
  // not keep it alive after they end.
  std::weak_ptr<Live> newest;
  std::map<std::string, std::weak_ptr<Live>> by_user;  // the newest connection of each user
  std::function<void(const std::string&)> routed;
  std::vector<std::weak_ptr<Live>> open;  // accepted connections, pruned as they end
  std::function<std::vector<std::string>(const std::string&)> opening;
  std::function<void(const std::string&, const std::string&)> frame_observer;
  std::function<void(const std::string&)> close_observer;
  SeenLog<GatewayConnection> seen;

  // An accepted connection is the newest before it is seen, so a test that waits for it can
  // act on it at once.
  std::size_t record(GatewayConnection c, const std::shared_ptr<Live>& live = nullptr) {
    // Refused upgrades come without a Live and are entered in the log alone.
    if (live) {
      std::lock_guard lock(mutex);
      newest = live;
      if (!live->user_id.empty()) by_user[live->user_id] = live;
      // Pruning happens when a connection is accepted, so ended ones can linger in between; those
      // who walk the list check for that themselves.
      std::erase_if(open, [](const std::weak_ptr<Live>& w) {
        auto l = w.lock();
        return !l || l->ended;
      });
      open.push_back(live);
    }
    // The returned index is what update() needs to change this entry later.
    return seen.record(std::move(c));
  }
  template <class F>
  void update(std::size_t index, F f) {
    seen.update(index, std::move(f));
  }
};

Gateway::Gateway() : state_(std::make_unique<State>()) {}
Gateway::~Gateway() = default;

void Gateway::plan(GatewayPlan plan) {
  std::lock_guard lock(state_->mutex);
  state_->plans.push_back(std::move(plan));
}

void Gateway::set_default_plan(GatewayPlan plan) {
  std::lock_guard lock(state_->mutex);
  state_->default_plan = std::move(plan);
}

void Gateway::act(std::vector<GatewayAction> actions) {
  std::shared_ptr<Live> live;
  {
    std::lock_guard lock(state_->mutex);
    // Only the reference is taken under the lock. Without an open connection the actions are
    // dropped.
    live = state_->newest.lock();
  }
  if (!live) return;
  // Posted as one piece, so the actions enter the queue together and in their order.
  asio::post(live->ws.get_executor(), [live, actions = std::move(actions)]() mutable {
    for (auto& a : actions) live->push(std::move(a));
  });
}

void Gateway::send(std::string plaintext, std::function<bool(const std::string&)> to) {
  // Posted under the lock, so that two senders' events reach every connection in one order.
  std::lock_guard lock(state_->mutex);
  for (const auto& weak : state_->open) {
    auto live = weak.lock();
    // The filter runs with the mutex held, so it must not call back into a Gateway method that
    // takes the same mutex.
    if (!live || (to && !to(live->user_id))) continue;
    asio::post(live->ws.get_executor(), [live, plaintext]() mutable {
      // Checked again on the connection's executor, since it may have ended after the event was
      // posted.
      if (!live->ended) live->push(GatewayAction::sealed(std::move(plaintext)));
    });
  }
}

// One entry per open connection, so a user connected twice appears twice.
std::vector<std::string> Gateway::open_users() const {
  std::lock_guard lock(state_->mutex);
  std::vector<std::string> out;
  for (const auto& weak : state_->open)
    if (auto live = weak.lock(); live && !live->ended) out.push_back(live->user_id);
  return out;
}

// A connection copies this callback and the frame and close observers when it is set up; replacing
// one affects later connections.
void Gateway::on_open(std::function<std::vector<std::string>(const std::string&)> opening) {
  std::lock_guard lock(state_->mutex);
  state_->opening = std::move(opening);
}

void Gateway::on_frame(std::function<void(const std::string&, const std::string&)> observer) {
  std::lock_guard lock(state_->mutex);
  state_->frame_observer = std::move(observer);
}

void Gateway::on_close(std::function<void(const std::string&)> observer) {
  std::lock_guard lock(state_->mutex);
  state_->close_observer = std::move(observer);
}

std::vector<GatewayConnection> Gateway::connections() const { return state_->seen.all(); }

// Read anew for each signal, so a change also reaches connections already open.
void Gateway::on_routed_signal(std::function<void(const std::string&)> observer) {
  std::lock_guard lock(state_->mutex);
  state_->routed = std::move(observer);
}

// Counts refused upgrades as well, since they are recorded too.
std::size_t Gateway::upgrades() const { return state_->seen.size(); }

bool Gateway::wait_for(const std::function<bool(const std::vector<GatewayConnection>&)>& done,
                       std::chrono::milliseconds limit) const {
  return state_->seen.wait_for(done, limit);
}

bool is_gateway_upgrade(const GatewayRequest& request) {
  std::string_view target = request.target();
  // The query is cut off before comparing: "/api/v1/gateway?a=b" matches, "/api/v1/gateway/x" does
  // not.
  return websocket::is_upgrade(request) && target.substr(0, target.find('?')) == "/api/v1/gateway";
}

namespace {

// The third record to the client has the context "ws/<key>/server/3". The other end builds the
// same text from its own count, so a record that is skipped, repeated or turned around does not
// open.
std::optional<protocol::Bytes> seal(const Live& live, std::string_view direction, std::uint64_t number,
                                    std::string_view plaintext) {
  std::string context = "ws/" + live.key + "/" + std::string(direction) + "/" + std::to_string(number);
  return protocol::seal_record(protocol::as_bytes(live.token), protocol::as_bytes(context),
                               protocol::as_bytes(plaintext));
}

// Carries out a connection's actions one after another, waiting for each write, because Beast
// allows one write at a time on a stream.
asio::awaitable<void> perform(std::shared_ptr<Live> live) {
  for (;;) {
    while (live->actions.empty() && !live->ended) {
      // The timer is set to the far end of time and serves as a signal: push() and the end of the
      // connection cancel it.
      live->wake.expires_at(asio::steady_timer::time_point::max());
      co_await live->wake.async_wait(kTuple);
    }
    if (live->ended) co_return;
    // Taken out of the queue before the write is awaited, as push() may change the deque in the
    // meantime.
    GatewayAction a = std::move(live->actions.front());
    live->actions.pop_front();
    using Kind = GatewayAction::Kind;
    boost::system::error_code ec;
    switch (a.kind) {
      case Kind::Sealed:
      case Kind::SkipNumber:
      case Kind::OtherContext: {
        std::uint64_t number = ++live->sent;
        // After record 4 a plain Sealed uses 5, while this uses 6, which a client counting one by
        // one cannot open.
        if (a.kind == Kind::SkipNumber) number = ++live->sent;
        // OtherContext seals a server record as if it came from the client, with the right number,
        // so that the direction alone makes it fail to open.
        auto record = seal(*live, a.kind == Kind::OtherContext ? "client" : "server", number, a.bytes);
        if (!record) co_return;
        live->ws.binary(true);
        std::tie(ec, std::ignore) = co_await live->ws.async_write(asio::buffer(*record), kTuple);
        break;
      }
      // Goes out as it is in a binary frame and leaves the record count alone.
      case Kind::Raw:
        live->ws.binary(true);
        std::tie(ec, std::ignore) = co_await live->ws.async_write(asio::buffer(a.bytes), kTuple);
        break;
      case Kind::CloseThenDrop:
      case Kind::CloseThenDropOnReply: {
        // Written below the WebSocket layer, which would otherwise wait for the reply and end
        // the TLS session properly.
        const std::uint8_t frame[] = {0x88, 0x02, static_cast<std::uint8_t>(a.close_code >> 8),
                                      static_cast<std::uint8_t>(a.close_code & 0xff)};
        // Set before the write, so a reply that arrives while it completes already finds the flag.
        live->drop_on_close_reply = a.kind == Kind::CloseThenDropOnReply;
        std::tie(ec, std::ignore) = co_await asio::async_write(live->ws.next_layer(), asio::buffer(frame), kTuple);
        if (a.kind == Kind::CloseThenDrop) {
          beast::get_lowest_layer(live->ws).close();
          co_return;
        }
        break;
      }
      case Kind::Unsealed:
        // A text frame, where sealed records travel as binary ones.
        live->ws.text(true);
        std::tie(ec, std::ignore) = co_await live->ws.async_write(asio::buffer(a.bytes), kTuple);
        break;
      case Kind::Close:
        std::tie(ec) = co_await live->ws.async_close(
            websocket::close_reason(static_cast<websocket::close_code>(a.close_code)), kTuple);
        break;
      case Kind::CloseNoCode:
        std::tie(ec) = co_await live->ws.async_close(websocket::close_reason(), kTuple);
        break;
      case Kind::Drop:
        // Closes the TCP socket under both layers, so the client gets neither a close frame nor a
        // TLS shutdown.
        beast::get_lowest_layer(live->ws).close();
        co_return;
    }
    // A failed write ends this task; marking the connection ended is left to the read loop in
    // serve_gateway.
    if (ec) co_return;
  }
}

// `from` is the user the recipient sees as the other party: the sender of a delivered signal, or
// the intended target of a rejected one.
std::string signal_event(const wire::Uuid& from, const wire::Uuid& transfer_id, model::RtcSignal signal) {
  model::ServerEvent event{model::ServerEvent::Signal{from, transfer_id, std::move(signal)}};
  return wire::to_json(event);
}

// Delivers an operation "signal" of `sender`; anything else is left alone.
void route_signal(Gateway::State& state, const std::shared_ptr<Live>& sender, const std::string& plaintext) {
  auto op = wire::from_text<gateway::ClientOp>(plaintext);
  if (!op) return;
  auto* signal = std::get_if<gateway::ClientOp::Signal>(&op->value);
  if (!signal) return;
  std::shared_ptr<Live> target;
  std::function<void(const std::string&)> routed;
  // Fails for a connection whose user id is no UUID, an empty one included; its signals are
  // answered as forbidden.
  auto from = wire::Uuid::parse(sender->user_id);
  std::string to = signal->to.to_string();
  {
    std::lock_guard lock(state.mutex);
    // The newest connection of the user gets the signal. One that is already gone locks to null
    // and counts as offline.
    if (auto found = state.by_user.find(to); found != state.by_user.end()) target = found->second.lock();
    // Copied so that it is called after the lock is released.
    routed = state.routed;
  }
  auto answer = [&](model::RejectReason reason) {
    model::RtcSignal reject{model::RtcSignal::Reject{reason}};
    // Pushed directly, without a post, because this runs in the sender's own serving task.
    sender->push(GatewayAction::sealed(signal_event(signal->to, signal->transfer_id, std::move(reject))));
  };
  // Tested before the offline case, so a signal to oneself is forbidden although one is connected.
  if (!from || to == sender->user_id) return answer(model::RejectReason::Forbidden);
  if (!target || target->ended) return answer(model::RejectReason::Offline);
  // Told of signals that are passed on, not of those answered with a rejection.
  if (routed) routed(signal->transfer_id.to_string());
  auto event = signal_event(*from, signal->transfer_id, std::move(signal->signal));
  // The target's queue belongs to its own executor, so the event is posted there.
  asio::post(target->ws.get_executor(),
             [target, event = std::move(event)]() mutable { target->push(GatewayAction::sealed(std::move(event))); });
}

}  // namespace

// Runs one connection from its upgrade request to its end: picks the plan, checks the caller, then
// either refuses or publishes the connection, starts perform for the writing and stays in the read
// loop itself.
asio::awaitable<void> serve_gateway(TlsStream stream, GatewayRequest request, Gateway& gateway, CallerLookup callers) {
  Gateway::State& state = gateway.state();
  GatewayPlan plan;
  {
    std::lock_guard lock(state.mutex);
    plan = state.default_plan;
    if (!state.plans.empty()) {
      plan = std::move(state.plans.front());
      state.plans.pop_front();
    }
  }
  GatewayConnection seen;
  note_request(request, seen);
  seen.key = std::string(request[http::field::sec_websocket_key]);
  const std::string* seal_mark = seen.header("x-vantrel-seal");
  auto caller = callers(seen.header("Authorization"));
  unsigned status = plan.status;
  // A plan's own refusal keeps its status. A planned 101 becomes 401 when the caller is unknown or
  // the seal header is not "v1".
  if (status == 101 && (!caller || !seal_mark || *seal_mark != "v1")) status = 401;
  seen.status = status;
  std::string token = caller ? caller->token : std::string();
  if (caller) seen.user_id = caller->user_id;

  if (status != 101) {
    std::size_t index = state.record(seen);
    co_await refuse_upgrade(stream, request, status, "upgrade refused");
    state.update(index, [](GatewayConnection& c) { c.ended = true; });
    co_return;
  }

  // The stream has moved into the Live; from here on it is reached through live->ws.
  auto live = std::make_shared<Live>(Socket(std::move(stream)));
  live->key = seen.key;
  live->token = token;
  live->user_id = seen.user_id;
  // The connection takes actions from before its 101 goes out: the client may report itself
  // connected, and a test act on that, before this task resumes after the accept. They are
  // performed once it is open, after the plan's own.
  for (auto& a : plan.on_open) live->actions.push_back(std::move(a));
  std::function<std::vector<std::string>(const std::string&)> opening;
  std::function<void(const std::string&, const std::string&)> frame_observer;
  std::function<void(const std::string&)> close_observer;
  {
    std::lock_guard lock(state.mutex);
    opening = state.opening;
    frame_observer = state.frame_observer;
    close_observer = state.close_observer;
  }
  // Called without the lock and before the connection is recorded, so open_users() does not list
  // it yet. Its frames queue behind the plan's own actions.
  if (opening)
    for (auto& frame : opening(live->user_id)) live->actions.push_back(GatewayAction::sealed(std::move(frame)));
  std::size_t index = state.record(seen, live);
  if (!co_await accept_upgrade(live->ws, request)) {
    // Marked as ended so that senders pass it over. The close observer is not called for a
    // handshake that failed.
    live->ended = true;
    state.update(index, [](GatewayConnection& c) { c.ended = true; });
    co_return;
  }
  // A raw pointer, because the callback is kept inside live->ws: a shared one would make the Live
  // own itself and never be freed.
  live->ws.control_callback([raw = live.get()](websocket::frame_type kind, beast::string_view) {
    if (kind == websocket::frame_type::close && raw->drop_on_close_reply) beast::get_lowest_layer(raw->ws).close();
  });
  // Started after the accept, which is what holds the queued actions back until the connection is
  // open. The task has its own share of the Live.
  asio::co_spawn(live->ws.get_executor(), perform(live), [](std::exception_ptr) {});

  beast::flat_buffer buffer;
  for (;;) {
    auto [ec, n] = co_await live->ws.async_read(buffer, kTuple);
    if (ec) break;
    auto data = buffer.data();
    // Copied out before the buffer is cleared for the next read.
    protocol::Bytes record(static_cast<const std::uint8_t*>(data.data()),
                           static_cast<const std::uint8_t*>(data.data()) + data.size());
    buffer.clear();
    // The number advances even when the record does not open: if frame 2 fails, the next is still
    // tried as 3.
    std::string context = "ws/" + live->key + "/client/" + std::to_string(++live->received);
    auto opened = protocol::open_record(protocol::as_bytes(token), protocol::as_bytes(context), record);
    std::string plaintext = opened ? std::string(opened->begin(), opened->end()) : std::string();
    auto now = std::chrono::steady_clock::now();
    state.update(index, [&](GatewayConnection& c) {
      if (!opened)
        c.unopened_frame = true;
      else {
        c.received.push_back(plaintext);
        c.received_at.push_back(now);
      }
    });
    if (opened && plan.ack_heartbeats && plaintext == kHeartbeat)
      live->push(GatewayAction::sealed(std::string(kHeartbeatAck)));
    // The frame is recorded before it is routed or observed, so whoever reacts to either finds it
    // in the log.
    if (opened) route_signal(state, live, plaintext);
    // Called in line, so the next read waits until the observer returns.
    if (opened && frame_observer) frame_observer(live->user_id, plaintext);
  }
  // Set before the observer is called, so open_users() no longer lists this connection when the
  // observer asks.
  live->ended = true;
  if (close_observer) close_observer(live->user_id);
  // Wakes perform, which sees the ended mark, returns and gives up its share of the Live.
  live->wake.cancel();
  beast::get_lowest_layer(live->ws).close();
  state.update(index, [](GatewayConnection& c) { c.ended = true; });
}

}  // namespace qm::testserver
