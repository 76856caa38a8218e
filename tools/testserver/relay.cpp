// The relay side of the test server: Beast WebSocket over the server's TLS streams, every
// connection on the server's one thread.

#include "testserver/relay.hpp"

// Before any other Beast header.
#include "gateway/beast_websocket.hpp"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/steady_timer.hpp>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <set>

#include "testserver/gateway_serve.hpp"
#include "testserver/seen_log.hpp"

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif

namespace qm::testserver {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;

namespace {

// serve_relay cuts this many characters off the path without a check of its own; that holds
// because serve passes it just the requests is_relay_upgrade matched against this prefix.
constexpr std::string_view kRelayPrefix = "/api/v1/p2p/relay/";
// A side's messages waiting to go out before its partner's reading pauses.
constexpr std::size_t kWindow = 8;

using Socket = websocket::stream<TlsStream>;

struct Out {
  bool text = false;
  std::string bytes;
};

// One joined side: its socket, and what its writer still has to send to it.
struct Side {
  // Members are set up in declaration order, so ws has to stay above the two timers: they take
  // their executor from it, after s has been moved from.
  explicit Side(Socket s) : ws(std::move(s)), wake(ws.get_executor()), room(ws.get_executor()) {}
  Socket ws;
  asio::steady_timer wake;  // the writer waits here for work
  asio::steady_timer room;  // a forwarder waits here for the queue to shrink
  std::deque<Out> out;
  std::size_t index = 0;  // in the seen list
  bool is_sender = false;
  // Weak, so that two paired sides do not keep each other alive.
  std::weak_ptr<Side> partner;  // set when paired
  bool ended = false;

  // Neither waits nor looks at the queue's length; forward does that after pushing.
  void push(Out o) {
    out.push_back(std::move(o));
    wake.cancel();
  }
  // The flag is set before the timers are cancelled, so the coroutines they wake find it true and
  // leave. Closing the TCP socket makes a pending read or write fail; no WebSocket close frame is
  // sent. Calling it again changes nothing.
  void end() {
    ended = true;
    wake.cancel();
    room.cancel();
    boost::system::error_code ignored;
    beast::get_lowest_layer(ws).socket().close(ignored);
  }
};

// The timer is used as a signal: it never expires by itself, and cancel() ends the wait. Waking up
// does not say why, so callers test their condition again in a loop. With one thread, no cancel
// can slip in between that test and the wait.
asio::awaitable<void> wait_on(asio::steady_timer& timer) {
  timer.expires_at(asio::steady_timer::time_point::max());
  co_await timer.async_wait(kTuple);
}

// The one place that sends messages on this socket, as Beast allows a single write at a time. The
// shared pointer keeps the side alive while a write is pending. Messages still queued when the
// side ends are dropped.
asio::awaitable<void> write_loop(std::shared_ptr<Side> side) {
  for (;;) {
    while (side->out.empty() && !side->ended) co_await wait_on(side->wake);
    if (side->ended) co_return;
    // The local owns the bytes until the write completes, and a message being sent no longer
    // counts towards kWindow.
    Out o = std::move(side->out.front());
    side->out.pop_front();
    side->ws.text(o.text);
    auto [ec, n] = co_await side->ws.async_write(asio::buffer(o.bytes), kTuple);
    // Wakes a forwarder after a failed write too; it then finds the side ended.
    side->room.cancel();
    if (ec) {
      side->end();
      co_return;
    }
  }
}

// Gives the first match as it stands, without percent-decoding: "side" in "/x?a=1&side=sender"
// gives "sender". A missing key, a key without "=" and an empty value all give an empty string.
std::string query_value(std::string_view target, std::string_view key) {
  auto q = target.find('?');
  if (q == std::string_view::npos) return {};
  std::string_view query = target.substr(q + 1);
  while (!query.empty()) {
    auto amp = query.find('&');
    std::string_view pair = query.substr(0, amp);
    auto eq = pair.find('=');
    if (pair.substr(0, eq) == key)
      return eq == std::string_view::npos ? std::string() : std::string(pair.substr(eq + 1));
    if (amp == std::string_view::npos) break;
    query.remove_prefix(amp + 1);
  }
  return {};
}

struct Pair {
  std::shared_ptr<Side> sender;
  std::shared_ptr<Side> receiver;
};

}  // namespace

const std::string* RelaySeen::header(std::string_view name) const { return find_header(headers, name); }

struct Relay::State {
  mutable std::mutex mutex;  // for the faults and the routed ids
  RelayFaults faults;
  std::set<std::string> routed;
  SeenLog<RelaySeen> seen;
  std::map<std::string, Pair> pairs;  // by transfer id; touched on the server's thread only
};

Relay::Relay() : state_(std::make_unique<State>()) {}
Relay::~Relay() = default;

void Relay::set_faults(RelayFaults faults) {
  std::lock_guard lock(state_->mutex);
  state_->faults = std::move(faults);
}

void Relay::route(const std::string& transfer_id) {
  std::lock_guard lock(state_->mutex);
  state_->routed.insert(transfer_id);
}

std::vector<RelaySeen> Relay::connections() const { return state_->seen.all(); }

bool Relay::wait_for(const std::function<bool(const std::vector<RelaySeen>&)>& done,
                     std::chrono::milliseconds limit) const {
  return state_->seen.wait_for(done, limit);
}

bool is_relay_upgrade(const GatewayRequest& request) {
  std::string_view target = request.target();
  return websocket::is_upgrade(request) && target.starts_with(kRelayPrefix);
}

namespace {

// Reads what `from` sends and, once paired, forwards its binary messages to the partner,
// applying the damage switch. Nothing a side sends before pairing goes anywhere.
asio::awaitable<void> forward(Relay::State& state, std::shared_ptr<Side> from, RelayFaults faults) {
  beast::flat_buffer buffer;
  std::size_t count = 0;
  // The side's role does not change, so this is settled once; the message number is compared
  // below.
  const bool damaged_side = faults.from_side == (from->is_sender ? "sender" : "receiver");
  for (;;) {
    auto [ec, n] = co_await from->ws.async_read(buffer, kTuple);
    if (ec || from->ended) break;
    auto to = from->partner.lock();
    if (from->ws.got_text() || !to) {
      buffer.clear();
      continue;
    }
    auto data = buffer.data();
    std::string bytes(static_cast<const char*>(data.data()), data.size());
    buffer.clear();
    // Counts binary messages read after pairing, so text and early messages do not shift `nth`.
    ++count;
    std::size_t copies = 1;
    if (damaged_side && count == faults.nth) {
      using Damage = RelayFaults::Damage;
      // A 5-byte message has byte 2 changed, for example from 0x41 to 0x45; the length stays the
      // same.
      if (faults.damage == Damage::Flip && !bytes.empty()) bytes[bytes.size() / 2] ^= 0x04;
      if (faults.damage == Damage::Drop) copies = 0;
      if (faults.damage == Damage::Replay) copies = 2;
      if (faults.damage == Damage::Cut) {
        to->end();
        break;
      }
    }
    auto& target = faults.echo_key && count == 1 ? from : to;
    // Counted once per message from its sender, whether it is then dropped, sent twice or echoed.
    state.seen.update(from->index, [&](RelaySeen& s) { s.forwarded += bytes.size(); });
    // Pushing first and waiting afterwards lets the queue reach nine; this side is then not read
    // again until the writer has taken one, which slows its client down through TCP.
    for (std::size_t i = 0; i < copies; ++i) target->push(Out{false, bytes});
    while (target->out.size() > kWindow && !target->ended) co_await wait_on(target->room);
    if (target->ended) break;
  }
  // One side going ends its partner too.
  if (auto to = from->partner.lock()) to->end();
  // Also releases this side's write_loop, which would otherwise go on waiting for work.
  from->end();
}

}  // namespace

asio::awaitable<void> serve_relay(TlsStream stream, GatewayRequest request, Relay& relay, CallerLookup callers) {
  Relay::State& state = relay.state();
  // A copy taken under the lock: the mutex is not held across a co_await, and switches changed
  // later affect later connections only.
  RelayFaults faults;
  {
    std::lock_guard lock(state.mutex);
    faults = state.faults;
  }
  RelaySeen seen;
  note_request(request, seen);
  std::string_view target = seen.target;
  std::string_view path = target.substr(0, target.find('?'));
  seen.transfer_id = std::string(path.substr(kRelayPrefix.size()));
  seen.side = query_value(target, "side");
  bool routed = false;
  {
    std::lock_guard lock(state.mutex);
    routed = state.routed.contains(seen.transfer_id);
  }
  auto& pair = state.pairs[seen.transfer_id];
  // Any side other than "sender" lands on the receiver slot, so the 400 test below has to come
  // before the 409 one.
  auto& slot = seen.side == "sender" ? pair.sender : pair.receiver;
  // The first test that applies decides: an unknown caller with a bad side gets 401, not 400. A
  // slot whose side has ended can be taken again, so a client may reconnect.
  unsigned status = 101;
  if (faults.refuse)
    status = *faults.refuse;
  else if (!callers(seen.header("Authorization")))
    status = 401;
  else if (seen.side != "sender" && seen.side != "receiver")
    status = 400;
  else if (!routed)
    status = 404;
  else if (slot && !slot->ended)
    status = 409;
  seen.status = faults.hang ? 0 : status;
  // Logged before anything is answered, so a test can wait for a connection that hangs or is
  // refused.
  std::size_t index = state.seen.record(seen);
  auto mark_ended = [&] { state.seen.update(index, [](RelaySeen& s) { s.ended = true; }); };

  if (faults.hang) {
    // Held until the client gives up.
    beast::get_lowest_layer(stream).expires_never();
    char sink[64];
    for (;;) {
      auto [ec, n] = co_await stream.async_read_some(asio::buffer(sink), kTuple);
      if (ec) break;
    }
    mark_ended();
    co_return;
  }
  if (status != 101) {
    co_await refuse_upgrade(stream, request, status, "relay refused");
    mark_ended();
    co_return;
  }

  auto side = std::make_shared<Side>(Socket(std::move(stream)));
  side->index = index;
  side->is_sender = seen.side == "sender";
  if (!co_await accept_upgrade(side->ws, request)) {
    mark_ended();
    co_return;
  }
  // Zero lifts Beast's limit on the size of a message.
  side->ws.read_message_max(0);
  // Started before pairing, since the pairing text already goes out through the queue.
  asio::co_spawn(side->ws.get_executor(), write_loop(side), asio::detached);
  // The map may have changed while this side accepted: look the pair up again.
  auto& joined = state.pairs[seen.transfer_id];
  (side->is_sender ? joined.sender : joined.receiver) = side;
  auto partner = side->is_sender ? joined.receiver : joined.sender;
  if (partner && !partner->ended && !faults.never_pair) {
    // The second side to join links both. There is no co_await between the links and the pushes,
    // so a client that answers the pairing text at once already has a partner to be forwarded to.
    side->partner = partner;
    partner->partner = side;
    side->push(Out{true, faults.pairing_text});
    partner->push(Out{true, faults.pairing_text});
  }
  co_await forward(state, side, faults);
  mark_ended();
}

}  // namespace qm::testserver
