// The sending side of one transfer: check the shared file, decide the route, try the direct
// path, stream the file over whichever path opens, and wait for the receiver's verdict.

#include <sys/stat.h>

#include "p2p/path.hpp"
#include "p2p/relay.hpp"

namespace qm::p2p {

using std::chrono::steady_clock;

namespace {

constexpr auto SEND_TICK = std::chrono::milliseconds(200);
constexpr auto DIRECT_EXTRA = std::chrono::seconds(4);
constexpr auto LONE_PATH_WAIT = std::chrono::seconds(30);
constexpr auto STALL_LIMIT = std::chrono::seconds(60);

// How a send loop ended: an outcome, or a request for the relay.
struct LoopEnd {
  std::optional<TransferOutcome> outcome;
  // True when this side chose the relay and must tell the receiver; false when the receiver's own
  // Relay signal asked for it.
  bool send_relay_signal = false;
};

// Drives one path, direct or relay, until `ending` is set. The handlers only change state or set
// `ending`; step() feeds them one event at a time, so they need no locking among themselves. The
// reference members must outlive the loop.
struct SendLoop {
  DirectPath& path;
  Commands& commands;
  const SharedFile& share;
  PeerLink link;
  PeerInbox inbox;
  // True only for a direct attempt that may still move to the relay; the relay run itself passes
  // false.
  bool fallback;
  // Limits the wait for the path to open; on_tick ignores it once streaming has started.
  steady_clock::time_point deadline;
  // Must stay above last_progress and next_tick, whose initializers read it.
  const TransferClock& clock;

  // Shared with the streaming task, so the count lives until the last of the two lets go of it.
  std::shared_ptr<std::atomic<std::uint64_t>> sent = std::make_shared<std::atomic<std::uint64_t>>(0);
  std::optional<steady_clock::time_point> failure_time;
  std::uint64_t last_counter = 0;
  steady_clock::time_point last_progress = clock.now();
  // Empty until the path opens; the handlers use that as the test for whether streaming has begun.
  runtime::TaskHandle streaming;
  std::optional<runtime::QueueReceiver<StreamOutcome>> outcome;
  bool inbox_open = true;
  bool all_sent = false;
  bool ok_received = false;
  steady_clock::time_point next_tick = clock.now() + SEND_TICK;
  std::optional<LoopEnd> ending;

  void end(TransferOutcome o) { ending = LoopEnd{std::move(o), false}; }
  void fail(std::string text) { end(TransferOutcome::failed(std::move(text))); }
  void ask_relay(bool send_signal) { ending = LoopEnd{std::nullopt, send_signal}; }
  // Keeps the first failure's time, so later failures do not prolong the grace period in on_tick.
  void record_failure() {
    if (!failure_time) failure_time = clock.now();
  }

  void on_command(TransferCommand command) {
    if (std::holds_alternative<TransferCommand::Cancel>(command.value))
      return end({TransferOutcome::Kind::Cancelled, {}});
    auto& signal = std::get<model::RtcSignal>(command.value).value;
    if (std::holds_alternative<model::RtcSignal::Cancel>(signal)) return end({TransferOutcome::Kind::Cancelled, {}});
    // Without a fallback the signal falls through to on_stack_signal, which ignores it.
    if (std::holds_alternative<model::RtcSignal::Relay>(signal) && fallback) return ask_relay(false);
    pending_signal = std::move(signal);
  }
  // Answer and candidate signals need the stack's waits: handled outside on_command.
  std::optional<decltype(model::RtcSignal::value)> pending_signal;

  runtime::Task<> on_stack_signal() {
    auto signal = std::move(*pending_signal);
    pending_signal.reset();
    if (auto* answer = std::get_if<model::RtcSignal::Answer>(&signal)) {
      // Skips an answer that comes when there is no connection, as in a relay-only send, and a
      // repeated one.
      if (!path.connection || path.remote_applied) co_return;
      auto applied = co_await apply_remote_description(path, SdpType::Answer, answer->sdp);
      if (!applied) fail("잘못된 SDP answer: " + applied.error());
    } else if (auto* c = std::get_if<model::RtcSignal::Candidate>(&signal)) {
      // Arguments of a co_await are named: g++ 12 destroys temporaries of the expression twice.
      IceCandidate candidate{c->candidate, c->sdp_mid, c->sdp_mline_index};
      co_await add_remote_candidate(path, std::move(candidate));
    }
  }

  // Acts on a failed connection only. With a relay to fall back on, a path that has not opened
  // moves there at once, while one already streaming gets the grace period, during which the
  // receiver can still ask for the relay.
  void on_rtc(RtcEvent event) {
    auto* state = std::get_if<ConnectionState>(&event.value);
    if (!state || *state != ConnectionState::Failed) return;
    if (!fallback) return fail("받는 사람과 연결하지 못했습니다.");
    if (streaming.empty()) return ask_relay(true);
    record_failure();
  }

  void start_streaming() {
    auto [tx, rx] = runtime::make_queue<StreamOutcome>();
    outcome.emplace(std::move(rx));
    auto& rt = path.hub->runtime();
    // The lambda captures nothing and takes its state as parameters, which are kept in the
    // coroutine's frame; captures would die with the temporary lambda while the task still runs.
    streaming = rt.spawn([](runtime::Runtime& rt, SharedFile share, PeerLink link,
                            std::shared_ptr<std::atomic<std::uint64_t>> sent,
                            runtime::QueueSender<StreamOutcome> tx) -> runtime::Task<> {
      auto outcome = co_await stream_file(rt, std::move(share.path), std::move(share.filename), share.size,
                                          std::move(link), std::move(sent));
      tx.send(std::move(outcome));
    }(rt, share, link, sent, std::move(tx)));
  }

  void on_inbox(std::optional<PeerEvent> event) {
    // An empty event means the inbox queue has closed and counts the same as a Closed event.
    if (!event || event->kind == PeerEvent::Kind::Closed) {
      if (link.is_relay() && streaming.empty()) return fail("받는 사람이 서버 중계에 연결하지 못했습니다.");
      // Not an immediate end: if Ok came before the closure, a Sent outcome still on its way can
      // complete the transfer.
      record_failure();
      inbox_open = false;
      return;
    }
    if (event->kind == PeerEvent::Kind::Open) {
      // A second Open must not start a second stream of the file.
      if (!streaming.empty()) return;
      path.hub->emit(
          {TransferEvent::Route{path.transfer_id, link.is_relay() ? TransferRoute::Relay : TransferRoute::Direct}});
      return start_streaming();
    }
    if (event->kind != PeerEvent::Kind::Control) return;
    auto control = Control::deserialize_json_bytes(event->payload());
    if (!control) return;
    if (auto* p = std::get_if<Control::Progress>(&control->value)) {
      // Reports must rise and stay within what was sent. With total 1000, last_reported 300 and
      // 600 sent, 500 passes while 300 and 700 are dropped. The full total is withheld until
      // step() has both the outcome and the Ok.
      if (p->bytes > path.last_reported && p->bytes < path.total && p->bytes <= sent->load()) {
        last_progress = clock.now();
        emit_progress(path, p->bytes);
      }
    } else if (std::holds_alternative<Control::Ok>(control->value)) {
      // The count alone is not enough: for an empty file 0 equals 0 before the path has even
      // opened.
      if (!streaming.empty() && sent->load() == path.total) ok_received = true;
    } else if (auto* e = std::get_if<Control::Error>(&control->value)) {
      fail("받는 쪽 오류: " + e->message);
    }
  }

  void on_outcome(StreamOutcome o) {
    switch (o.kind) {
      case StreamOutcome::Kind::Sent:
        all_sent = true;
        break;
      case StreamOutcome::Kind::LocalFailed:
        fail(std::move(o.text));
        break;
      case StreamOutcome::Kind::LinkFailed:
        // With a fallback the receiver may still send a Relay signal within the grace period;
        // without one there is nothing to wait for.
        if (fallback)
          record_failure();
        else
          fail(std::move(o.text));
        break;
    }
  }

  void on_tick() {
    next_tick = clock.now() + SEND_TICK;
    auto now = clock.now();
    // Bytes sent and accepted Progress reports both push the stall limit back.
    if (auto counter = sent->load(); counter != last_counter) {
      last_counter = counter;
      last_progress = now;
    }
    // A recorded failure switches this check off and leaves the decision to the grace period
    // below.
    if (streaming.empty() && !failure_time && now > deadline) {
      if (fallback) return ask_relay(true);
      return fail(link.is_relay() ? "받는 사람이 서버 중계에 연결하지 않았습니다."
                                  : "받는 사람과 연결하지 못했습니다 (시간 초과).");
    }
    // The longer grace leaves the receiver time to ask for the relay. For example, a failure at 10
    // s ends the send on the first tick after 14 s with a fallback, or after 11 s without.
    if (failure_time && now - *failure_time > (fallback ? std::chrono::seconds(4) : std::chrono::seconds(1)))
      return fail("전송 중 연결이 끊어졌습니다.");
    // Also covers the wait for the Ok after the last byte: with neither counter nor reports
    // moving, the send fails after 60 s.
    if (!streaming.empty() && !failure_time && now - last_progress > STALL_LIMIT)
      fail("전송이 멈췄습니다 (응답 없음).");
  }

  // Waits for a source or the next tick, then handles at most one event, so `ending` and the
  // completion test are looked at after each.
  runtime::Task<> step() {
    co_await wait_sources(path, commands, inbox_open ? &inbox : nullptr, clock.real(next_tick - clock.now()),
                          outcome ? &*outcome : nullptr);
    // The sweep wraps around from `start`: 3 polls the sources in the order 3, 4, 0, 1, 2, so a
    // busy source need not always be asked first.
    const std::size_t start = fair_start(5);
    for (std::size_t i = 0; i < 5 && !ending; ++i) {
      bool handled = false;
      switch ((start + i) % 5) {
        case 0: {
          bool closed = false;
          auto command = commands.try_take(&closed);
          // Losing the command queue counts as a cancel.
          if (closed) {
            end({TransferOutcome::Kind::Cancelled, {}});
            handled = true;
          } else if (command) {
            on_command(std::move(*command));
            // Handled before another command is taken, since a second signal would overwrite
            // pending_signal.
            if (pending_signal) co_await on_stack_signal();
            handled = true;
          }
          break;
        }
        case 1:
          if (path.connection)
            if (auto e = path.event_queue.try_take()) {
              on_rtc(std::move(*e));
              handled = true;
            }
          break;
        case 2:
          if (inbox_open && inbox.ready()) {
            bool closed = false;
            auto e = inbox.try_take(&closed);
            // Closed without an event still has to reach on_inbox, which then clears inbox_open
            // and takes the inbox out of later waits.
            if (e || closed) {
              on_inbox(std::move(e));
              handled = true;
            }
          }
          break;
        case 3:
          if (outcome) {
            bool closed = false;
            if (auto o = outcome->try_take(&closed)) {
              on_outcome(std::move(*o));
              handled = true;
            } else if (closed) {
              // Leaves `handled` false, so the sweep goes on to the next source.
              outcome.reset();  // delivered, or the task is gone: nothing more comes
            }
          }
          break;
        case 4:
          if (clock.now() >= next_tick) {
            on_tick();
            handled = true;
          }
          break;
      }
      if (handled) break;
    }
    // The Sent outcome and the receiver's Ok come through different queues and can arrive in
    // either order; both are needed.
    if (!ending && all_sent && ok_received) {
      emit_progress(path, share.size);
      end({});
    }
  }

  runtime::Task<LoopEnd> run() {
    while (!ending) co_await step();
    // Runs for every ending, including one reached before streaming started.
    streaming.abort();
    co_return std::move(*ending);
  }
};

// The share's file, as it is now: a regular file of the shared size.
bool file_unchanged(const SharedFile& share) {
  // lstat does not follow links, so a symbolic link put in the file's place fails the regular-file
  // test.
  struct stat st {};
  return ::lstat(share.path.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
         static_cast<std::uint64_t>(st.st_size) == share.size;
}

// Keeps the loop in this coroutine's frame for the whole run; the caller must keep path, commands
// and share alive until it returns.
runtime::Task<LoopEnd> run_loop(DirectPath& path, Commands& commands, const SharedFile& share, PeerLink link,
                                PeerInbox inbox, bool fallback, steady_clock::time_point deadline) {
  SendLoop loop{path, commands, share, std::move(link), std::move(inbox), fallback, deadline, path.hub->clock()};
  co_return co_await loop.run();
}

// The direct attempt: the outcome, or none when the transfer moves to the relay.
runtime::Task<std::optional<TransferOutcome>> send_direct(DirectPath& path, Commands& commands, const SharedFile& share,
                                                          bool fallback, const HubConfig& config) {
  auto& hub = *path.hub;
  auto setup = [&]() -> runtime::Task<RtcResult<std::shared_ptr<DataChannel>>> {
    if (auto made = co_await make_peer_connection(path, kSenderBufferLimit); !made)
      co_return std::unexpected(made.error());
    // The channel has to exist before the offer is created, or the offer would not describe it.
    auto channel = path.connection->create_data_channel(std::string(kDataChannelLabel));
    if (!channel) co_return std::unexpected(channel.error());
    if (auto local = co_await create_local_description(path, SdpType::Offer); !local)
      co_return std::unexpected(local.error());
    auto sdp = co_await local_description_after_gathering(path);
    if (!sdp) co_return std::unexpected(std::string("SDP offer 생성 실패"));
    hub.send_signal(path.peer, path.transfer_id, {model::RtcSignal::Offer{std::move(*sdp)}});
    co_return std::move(*channel);
  };
  auto channel = co_await setup();
  // The receiver is told either way: Relay when the transfer goes on there, Reject when it ends
  // here.
  if (!channel) {
    co_await close_peer_connection(path);
    if (fallback) {
      hub.send_signal(path.peer, path.transfer_id, {model::RtcSignal::Relay{}});
      co_return std::nullopt;
    }
    hub.send_signal(path.peer, path.transfer_id, {model::RtcSignal::Reject{model::RejectReason::NoConnection}});
    co_return TransferOutcome::failed(channel.error());
  }
  // One object shared by the channel's pump and the keep-alive task.
  auto hearing = std::make_shared<Hearing>();
  auto inbox = pump_data_channel(*channel, hearing);
  auto alive = keep_alive(path, *channel, hearing, LinkSide::Sender);
  auto wait = fallback ? config.direct_connect_allowance + DIRECT_EXTRA : std::chrono::milliseconds(LONE_PATH_WAIT);
  PeerLink link{PeerLink::Direct{*channel}};
  auto end =
      co_await run_loop(path, commands, share, std::move(link), std::move(inbox), fallback, hub.clock().now() + wait);
  alive.abort();
  // Returns with the connection still open; send_file_task closes it after any Cancel signal has
  // gone out.
  if (end.outcome) co_return end.outcome;
  if (end.send_relay_signal) hub.send_signal(path.peer, path.transfer_id, {model::RtcSignal::Relay{}});
  co_await close_peer_connection(path);
  co_return std::nullopt;
}

runtime::Task<TransferOutcome> send_over_relay(DirectPath& path, Commands& commands, const SharedFile& share,
                                               const HubConfig& config) {
  if (!config.relay_endpoint) co_return TransferOutcome::failed(path.note);
  // The relay streams the file from its first byte, so progress starts over. If the direct path
  // had reported 300 of 1000, on_inbox would otherwise drop the relay's reports up to 300.
  if (path.last_reported != 0) {
    path.last_reported = 0;
    path.hub->emit({TransferEvent::Progress{path.transfer_id, 0, path.total}});
  }
  // Arguments of a co_await are named: g++ 12 destroys temporaries of the expression twice.
  auto endpoint = *config.relay_endpoint;
  auto folder = path.hub->base_folder();
  auto joined = co_await connect_relay(path.transfer_id, RelaySide::Sender, std::move(endpoint), std::move(folder));
  if (!joined) co_return TransferOutcome::failed(joined.error());
  auto end = co_await run_loop(path, commands, share, std::move(joined->link), std::move(joined->inbox), false,
                               path.hub->clock().now() + LONE_PATH_WAIT);
  // The loop asks for the relay only with a fallback, and this run has none, so this guards an
  // internal rule.
  if (!end.outcome) co_return TransferOutcome::failed("internal: relay requested twice");
  co_return std::move(*end.outcome);
}

}  // namespace

// Runs a whole send: file check, route choice, direct attempt, relay if that gives no outcome,
// then one finish_transfer. A file that fails the check leaves through forget_transfer instead,
// before Started is emitted.
runtime::Task<> send_file_task(std::shared_ptr<P2pHub> hub, Uuid transfer_id, Uuid requester, Commands commands,
                               SharedFile share, Uuid offer_id) {
  DirectPath path(hub, transfer_id, requester);
  auto check = [share] { return file_unchanged(share); };
  // The file system call goes through blocking() because it can stall, which would hold up this
  // task's executor.
  bool unchanged = co_await hub->runtime().blocking(std::move(check));
  if (!unchanged) {
    hub->send_signal(requester, transfer_id, {model::RtcSignal::Reject{model::RejectReason::Unavailable}});
    hub->forget_transfer(transfer_id);
    co_return;
  }
  path.total = share.size;
  hub->emit({TransferEvent::Started{transfer_id, SendMode::P2p, TransferDirection::Send, share.filename, share.size,
                                    requester, offer_id}});

  const HubConfig config = hub->config();
  // A file exactly as large as the limit still passes; no limit set means no size check.
  const bool relay_usable = config.relay_mode != RelayMode::Off && config.relay_endpoint &&
                            !(config.relay_limit && share.size > *config.relay_limit);
  path.note = fallback_note(config, share.size);

  std::optional<TransferOutcome> outcome;
  // With no outcome set here, the direct attempt is skipped and the relay run follows at once.
  if (relay_usable && config.relay_mode == RelayMode::Always) {
    hub->send_signal(requester, transfer_id, {model::RtcSignal::Relay{}});
  } else {
    outcome = co_await send_direct(path, commands, share, relay_usable, config);
  }
  if (!outcome) outcome = co_await send_over_relay(path, commands, share, config);

  if (outcome->kind == TransferOutcome::Kind::Cancelled)
    hub->send_signal(requester, transfer_id, {model::RtcSignal::Cancel{}});
  // Also reached when no connection was made or send_direct has already closed it, so the call has
  // to cope with both.
  co_await close_peer_connection(path);
  hub->finish_transfer(transfer_id, *outcome);
}

}  // namespace qm::p2p
