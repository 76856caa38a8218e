/*
 * Keeps a gateway connection going across attempts and runs a session on each one that opens.
 * run_connection_loop races a connect against a time limit and a reconnect request, hands the open
 * connection to run_session, and backs off unless the server refused the credentials. Within a
 * session a separate reader coroutine fills the one-message Inbox, while the session loop empties
 * it, sends queued operations and sends heartbeats, one piece of work per turn. The two coroutines
 * share only the Inbox, under its mutex; the sealers, the held roster and the clock values belong
 * to the session loop.
 */
#include "gateway/loop.hpp"

#include <array>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/steady_timer.hpp>
#include <optional>
#include <random>

#include "gateway/frames.hpp"
#include "runtime/log.hpp"

namespace qm::gateway {

namespace asio = boost::asio;
using namespace asio::experimental::awaitable_operators;
using Clock = std::chrono::steady_clock;

namespace {

// Picks one of the ready sources; none has priority over another.
std::size_t pick(std::initializer_list<bool> ready) {
  // At least one source must be ready, since a count of zero would make `count - 1` wrap around;
  // the session loop waits instead of calling when nothing is. One generator per thread needs no
  // lock.
  thread_local std::minstd_rand random{std::random_device{}()};
  std::size_t count = 0;
  for (bool r : ready) count += r;
  std::size_t chosen = std::uniform_int_distribution<std::size_t>(0, count - 1)(random);
  std::size_t index = 0;
  for (bool r : ready) {
    // `chosen` goes down only at ready sources. With {true, false, true} and chosen 1, index 0
    // lowers it to 0, index 1 is skipped, and index 2 is returned.
    if (r && chosen-- == 0) return index;
    ++index;
  }
  return index;
}

// The receiving half: a reader task that keeps one message ready for the session. It holds
// the connection, so the connection lives until the reader's outstanding read is over.
struct Inbox {
  explicit Inbox(std::shared_ptr<Connection> c) : connection(std::move(c)) {}
  std::shared_ptr<Connection> connection;
  runtime::Waiters waiters;
  std::optional<Connection::Message> message;  // guarded by waiters.mutex()
  // Guarded by the same mutex as the message; once set it is never cleared.
  bool stopped = false;

  bool has_message() {
    std::lock_guard lock(waiters.mutex());
    return message.has_value();
  }
  // Call only while has_message() is true, because the slot is dereferenced unchecked. The session
  // loop is the sole taker, so a message it has seen is still there when it takes it.
  Connection::Message take() {
    Connection::Message m;
    {
      std::lock_guard lock(waiters.mutex());
      m = std::move(*message);
      // A moved-from optional still holds a value; without the reset the reader would go on
      // waiting for the slot to empty.
      message.reset();
    }
    waiters.wake_all();
    return m;
  }
  // The flag is set before the connection is closed, so a read that the closing ends finds it set
  // and the reader returns without storing anything.
  void stop() {
    {
      std::lock_guard lock(waiters.mutex());
      stopped = true;
      message.reset();
    }
    waiters.wake_all();
    connection->close_now();
  }
};

// Reads the next message only after the session has taken the last one, so a slow session holds
// back reading instead of piling up messages. The shared pointer keeps the inbox alive when the
// session ends first.
runtime::Task<> read_into(std::shared_ptr<Inbox> inbox) {
  for (;;) {
    Connection::Message m = co_await inbox->connection->read();
    // A close, an oversized message or a failure is still stored for the session, which ends on
    // it; nothing is read after it.
    bool last = m.kind != Connection::Message::Kind::Text && m.kind != Connection::Message::Kind::Binary;
    {
      std::lock_guard lock(inbox->waiters.mutex());
      if (inbox->stopped) co_return;
      inbox->message = std::move(m);
    }
    inbox->waiters.wake_all();
    if (last) co_return;
    bool stopped = false;
    // The flag is copied inside the condition, so the check after the wait does not have to take
    // the lock again.
    co_await inbox->waiters.wait([&] {
      stopped = inbox->stopped;
      return !inbox->message || stopped;
    });
    if (stopped) co_return;
  }
}

// Ends the reader and closes the connection however the session ends, an abort included.
struct StopOnExit {
  std::shared_ptr<Inbox> inbox;
  ~StopOnExit() { inbox->stop(); }
};

bool refused_code(std::optional<std::uint16_t> code) { return code && (*code == 4001 || *code == 4003); }

// Why a session ended: one log record each, naming the reason (and a detail that holds no
// frame content and no secret).
enum class EndReason { Silence, Unopened, BadFrame, Closed, TooLarge, ReadError, WriteError, OperationsClosed };

// Indexed by the numeric value of EndReason: both lists must keep the same order and length.
constexpr std::array<std::string_view, 8> kEndReasonNames{
    "silence",            // nothing arrived within the dead-connection limit
    "frame not opened",   // a sealed frame did not open under its number
    "bad frame",          // a message or an opened frame the client cannot read
    "close",              // the server's close frame
    "message too large",  // longer than kMaxMessageSize
    "read error",
    "write error",
    "operations closed",  // every sender of operations is gone
};

// `refused` is set only for a close frame with a refusing code; every other end leads to a
// reconnect.
struct SessionEnd {
  EndReason reason;
  std::string detail;
  bool refused = false;
};

void log_end(const SessionEnd& end) {
  std::string reason(kEndReasonNames[static_cast<std::size_t>(end.reason)]);
  if (end.detail.empty())
    runtime::log(runtime::LogLevel::Info, kLogTarget, "gateway session ended", {{"reason", std::move(reason)}});
  else
    runtime::log(runtime::LogLevel::Info, kLogTarget, "gateway session ended",
                 {{"reason", std::move(reason)}, {"detail", end.detail}});
}

// A view, not a copy: it is valid only as long as the bytes are.
std::string_view as_text(std::span<const std::uint8_t> bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

std::uint64_t whole_ms(std::chrono::milliseconds d) { return static_cast<std::uint64_t>(d.count()); }

// An aborted task may still see the attempt it raced come back with a result: it ends there.
runtime::Task<bool> aborted() {
  auto state = co_await asio::this_coro::cancellation_state;
  co_return state.cancelled() != asio::cancellation_type::none;
}

}  // namespace

// The session ends with a write error on either failure, so a frame that cannot be sealed costs
// the connection just as a failed write does.
runtime::Task<std::expected<void, std::string>> send_client_frame(Connection& connection, FrameSealer& sealer,
                                                                  const ClientOp& op) {
  std::vector<std::uint8_t> json = ClientOp::serialize(op);
  auto sealed = seal_client_frame(sealer, json);
  if (!sealed) co_return std::unexpected("the frame could not be sealed");  // like a closed connection
  co_return co_await connection.write_binary(*sealed);
}

namespace {

runtime::Task<SessionEnd> session_until_end(std::shared_ptr<Connection> connection, std::string connection_key,
                                            runtime::QueueReceiver<ClientOp>& ops, const EventSink& sink,
                                            std::span<const std::uint8_t> key, const Timing& timing) {
  auto ex = co_await asio::this_coro::executor;
  // One sealer per direction, both made from the same key and connection key, so received and sent
  // frames are numbered apart.
  FrameSealer from_server(key, connection_key, Direction::Server);
  FrameSealer to_server(key, connection_key, Direction::Client);
  auto inbox = std::make_shared<Inbox>(connection);
  StopOnExit stop_on_exit{inbox};
  // The reader is spawned on its own, so aborting the session does not cancel it directly;
  // stop_on_exit, declared before it starts, ends it on every way out.
  asio::co_spawn(ex, read_into(inbox), [](std::exception_ptr) {});

  asio::steady_timer ticker(ex);
  Clock::time_point next_tick = Clock::now() + timing.heartbeat;
  Clock::time_point last_receive = Clock::now();
  // A roster that arrived ahead of the ready event, kept until that event takes it over.
  std::optional<std::vector<model::Member>> held_roster;
  bool ready_seen = false;
  auto bad_frame = [](std::string what) { return SessionEnd{EndReason::BadFrame, std::move(what)}; };

  for (;;) {
    bool message_ready = inbox->has_message();
    bool op_ready = ops.ready();
    bool tick_ready = Clock::now() >= next_tick;
    if (!message_ready && !op_ready && !tick_ready) {
      // The first of the three waits to finish ends the others. Its result is not used: the loop
      // goes round and tests all sources anew, as the message stays in the slot and the operation
      // in the queue until taken.
      ticker.expires_at(next_tick);
      co_await (inbox->waiters.wait([&] { return inbox->message.has_value(); }) || ops.wait_ready() ||
                ticker.async_wait(asio::use_awaitable));
      continue;
    }

    // The indices match the cases below: 0 a message, 1 an operation, 2 a tick. A random choice
    // keeps a busy source from starving the heartbeat.
    switch (pick({message_ready, op_ready, tick_ready})) {
      case 0: {
        Connection::Message m = inbox->take();
        using Kind = Connection::Message::Kind;
        if (m.kind == Kind::Failed) co_return SessionEnd{EndReason::ReadError, std::move(m.error)};
        if (m.kind == Kind::TooLarge) co_return SessionEnd{EndReason::TooLarge, {}};
        // Any message that arrives counts as a sign of life, before it is known whether it opens
        // or decodes.
        last_receive = Clock::now();
        if (m.kind == Kind::Closed)
          co_return SessionEnd{EndReason::Closed, m.close_code ? "code " + std::to_string(*m.close_code) : "no code",
                               refused_code(m.close_code)};
        if (m.kind == Kind::Text) co_return bad_frame("unsealed text message");  // every frame comes sealed
        auto plaintext = open_server_frame(from_server, m.data);
        if (!plaintext) co_return SessionEnd{EndReason::Unopened, "frame " + std::to_string(from_server.counter())};
        switch (classify_frame(*plaintext)) {
          case FrameKind::Invalid:
            co_return bad_frame("neither a binary frame nor UTF-8");
          case FrameKind::Roster:
          case FrameKind::Presence:
            // Before ready, both binary kinds go to the roster decoder, so a presence batch ends
            // the session there unless a roster is already held, in which case it is skipped.
            // After ready, a roster is ignored and presence is delivered entry by entry.
            if (!ready_seen) {
              if (held_roster) break;  // the first roster of a connection wins
              held_roster = decode_roster_frame(*plaintext);
              if (!held_roster) co_return bad_frame("roster before ready does not decode");
            } else if (classify_frame(*plaintext) == FrameKind::Presence) {
              auto batch = decode_presence_batch(plaintext->subspan(kPresenceMagic.size()));
              if (!batch) co_return bad_frame("presence batch does not decode");
              for (const auto& entry : *batch) sink(GatewayEvent{presence_event(entry)});
            }
            break;
          case FrameKind::Text: {
            auto event = decode_server_event(as_text(*plaintext));
            // An event that does not decode is logged and skipped and the session goes on, unlike
            // a faulty binary frame, which ends it.
            if (!event) {
              runtime::log(runtime::LogLevel::Warn, kLogTarget, "unknown gateway event",
                           {{"error", event.error().text()}});
              break;
            }
            if (auto* ready = std::get_if<model::ServerEvent::Ready>(&event->value)) {
              // The held roster replaces the members in the ready event; without one the event
              // keeps its own.
              if (held_roster) {
                ready->value.members = std::move(*held_roster);
                held_roster.reset();
              }
              ready_seen = true;
            } else if (std::holds_alternative<model::ServerEvent::HeartbeatAck>(event->value)) {
              // The acknowledgement stays inside the session: its arrival has already renewed
              // last_receive.
              break;
            }
            sink(GatewayEvent{std::move(*event)});
            break;
          }
        }
        break;
      }
      case 1: {
        bool closed = false;
        auto op = ops.try_take(&closed);
        if (closed) co_return SessionEnd{EndReason::OperationsClosed, {}};
        if (!op) break;
        if (auto sent = co_await send_client_frame(*connection, to_server, *op); !sent)
          co_return SessionEnd{EndReason::WriteError, std::move(sent.error())};
        break;
      }
      default: {
        next_tick += timing.heartbeat;  // ticks that fell due meanwhile follow one by one
        // Checked only at ticks. With the default 30 s period and 60 s limit, a last message at 10
        // s passes the tick at 60 s (50 s of silence) and ends the session at the tick at 90 s (80
        // s).
        if (Clock::now() - last_receive > timing.dead_after) co_return SessionEnd{EndReason::Silence, {}};
        if (auto sent = co_await send_client_frame(*connection, to_server, ClientOp{ClientOp::Heartbeat{}}); !sent)
          co_return SessionEnd{EndReason::WriteError, std::move(sent.error())};
        break;
      }
    }
  }
}

}  // namespace

runtime::Task<bool> run_session(std::shared_ptr<Connection> connection, std::string connection_key,
                                runtime::QueueReceiver<ClientOp>& ops, const EventSink& sink,
                                std::span<const std::uint8_t> key, const Timing& timing) {
  SessionEnd end = co_await session_until_end(std::move(connection), std::move(connection_key), ops, sink, key, timing);
  log_end(end);
  co_return end.refused;
}

// The inputs are taken by value and live in the coroutine's frame, so the references to the
// timing, the sink, the key and the queue stay valid across every session.
runtime::Task<> run_connection_loop(LoopInputs in) {
  const Timing& timing = in.settings.timing;
  std::chrono::milliseconds backoff = timing.initial_backoff;
  std::uint32_t attempt = 0;
  auto status = [&](ConnectionStatus s) { in.sink(GatewayEvent{s}); };

  for (;;) {
    status(ConnectionStatus::Connecting);
    // The index of the outcome tells which finished first: 0 the connect, 1 the time limit, 2 a
    // reconnect request.
    auto outcome =
        co_await (connect_websocket(in.address, in.authorization, in.settings.base_folder, timing.connect_timeout) ||
                  runtime::sleep_for(timing.connect_timeout) || in.reconnect->wait());
    if (co_await aborted()) co_return;
    if (outcome.index() == 2) continue;  // start the attempt over; back-off and attempt stay

    if (outcome.index() == 1) {
      runtime::log(runtime::LogLevel::Debug, kLogTarget, "gateway connect timed out");
    } else if (auto& result = std::get<0>(outcome); !result) {
      if (result.error().http_status == 401u) {
        status(ConnectionStatus::Unauthorized);
        co_return;
      }
      if (result.error().timed_out)
        runtime::log(runtime::LogLevel::Debug, kLogTarget, "gateway connect timed out");
      else
        runtime::log(runtime::LogLevel::Debug, kLogTarget, "gateway connect failed", {{"error", result.error().text}});
    } else {
      // An opened connection clears the history of failures, so the first retry after a session is
      // attempt 1 with the initial wait.
      backoff = timing.initial_backoff;
      attempt = 0;
      status(ConnectionStatus::Connected);
      bool refused = co_await run_session(std::move(result->connection), std::move(result->connection_key), in.ops,
                                          in.sink, in.key, timing);
      if (refused) {
        status(ConnectionStatus::Unauthorized);
        co_return;
      }
    }

    status(ConnectionStatus::Disconnected);
    // Drops the operations still queued, so they are not replayed on a later connection. Those
    // queued during the wait below stay for the next attempt, and are dropped here if it fails.
    for (bool closed = false; !closed && in.ops.try_take(&closed);) {
    }
    ++attempt;
    in.sink(GatewayEvent{RetryInfo{attempt, whole_ms(backoff)}});
    auto waited = co_await (runtime::sleep_for(backoff) || in.reconnect->wait());
    if (co_await aborted()) co_return;
    // With the defaults the waits run 1, 2, 4, 8, 16 and then 30 s, as 32 is capped. A reconnect
    // request during the wait goes back to 1 s, while the attempt count keeps rising.
    backoff = waited.index() == 0 ? std::min(backoff * 2, timing.max_backoff) : timing.initial_backoff;
  }
}

}  // namespace qm::gateway
