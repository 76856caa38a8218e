/*
 * Turns the callbacks of the WebRTC stack into coroutines and queue events, so that a transfer
 * task can drive its peer connection step by step. Commands to the stack go through await_stack,
 * which resumes the task with the stack's answer; state changes and data channels come back
 * through the path's event queue. The DirectPath record is the shared state: the other functions
 * take it by reference, and most act only once make_peer_connection has stored a connection in it.
 * Closing empties that slot again, after which the waits ignore leftover events. Keep-alive,
 * progress reports and user-facing texts complete the set.
 */
#include "p2p/path.hpp"

#include <random>

#include <boost/asio/experimental/awaitable_operators.hpp>

#include "p2p/rtc_await.hpp"
#include "runtime/log.hpp"

namespace qm::p2p {

using namespace boost::asio::experimental::awaitable_operators;

namespace {

constexpr std::string_view kLogTarget = "qm_client::p2p";
constexpr auto kGatheringWait = std::chrono::milliseconds(300);

// A candidate the stack refuses is logged and dropped rather than returned as an error, so one bad
// candidate does not end the transfer.
runtime::Task<> add_candidate_now(PeerConnection& pc, IceCandidate candidate) {
  // Arguments of a co_await are named: g++ 12 destroys temporaries of the expression twice.
  auto start = [&pc, candidate = std::move(candidate)](RtcDone<> done) mutable {
    pc.add_remote_candidate(std::move(candidate), std::move(done));
  };
  auto result = co_await await_stack<RtcResult<>>(std::move(start));
  if (!result)
    runtime::log(runtime::LogLevel::Debug, kLogTarget, "ignoring bad ICE candidate", {{"error", result.error()}});
}

}  // namespace

// Delegates so that make_queue runs once and both ends of the same queue reach the private
// constructor, which splits the pair into `events` and `event_queue`.
DirectPath::DirectPath(std::shared_ptr<P2pHub> h, Uuid id, Uuid p)
    : DirectPath(std::move(h), id, p, runtime::make_queue<RtcEvent>()) {}

DirectPath::DirectPath(std::shared_ptr<P2pHub> h, Uuid id, Uuid p, RtcQueue queue)
    : hub(std::move(h)),
      transfer_id(id),
      peer(p),
      events(std::move(queue.first)),
      event_queue(std::move(queue.second)) {}

std::string fallback_note(const HubConfig& config, std::uint64_t size) {
  std::string note = "상대와 직접 연결하지 못했습니다.";
  // The size text is chosen only when the relay is on, has a limit and the file exceeds it; a file
  // of exactly the limit gets the general text. The shift by 20 turns bytes into whole megabytes,
  // rounding down: 104857600 is shown as 100.
  if (config.relay_mode != RelayMode::Off && config.relay_limit && size > *config.relay_limit)
    return note + " 이 파일은 서버 경유 전송 한도(" + std::to_string(*config.relay_limit >> 20) +
           " MB)보다 커서 서버를 거쳐 보낼 수 없습니다.";
  return note + " 컴퓨터 사이 연결이 막힌 네트워크에서는 관리자가 서버 경유 전송을 켜야 합니다.";
}

std::string reject_text(model::RejectReason reason) {
  using R = model::RejectReason;
  switch (reason) {
    case R::Offline:
      return "보낸 사람이 오프라인입니다. 상대가 접속해 있을 때 다시 시도하세요.";
    case R::Unavailable:
      return "보낸 사람이 더 이상 이 파일을 공유하지 않습니다.";
    case R::Forbidden:
      return "이 파일을 받을 권한이 없습니다.";
    case R::Busy:
      return "보낸 사람이 다른 전송을 처리 중입니다. 잠시 후 다시 시도하세요.";
    case R::NoConnection:
      return "보낸 사람 PC에서 연결을 열지 못했습니다. 상대의 네트워크 설정을 확인하세요.";
  }
  // Reached only for a value outside the cases above; the caller then gets an empty text.
  return {};
}

runtime::Task<RtcResult<>> make_peer_connection(DirectPath& path, std::optional<std::size_t> send_buffer_limit) {
  HubConfig config = path.hub->config();
  PeerSettings settings;
  for (const auto& s : config.ice_servers)
    settings.ice_servers.push_back({s.urls, s.username.value_or(""), s.credential ? s.credential->reveal() : ""});
  settings.first_bind_addresses = config.first_bind_addresses;
  settings.second_bind_addresses = config.second_bind_addresses;
  settings.send_buffer_limit = send_buffer_limit;

  // Made before the connection, so a gathering callback that fires while the stack is still
  // setting up is not lost. Each connection gets its own flag, which an older connection cannot
  // set.
  auto gathered = std::make_shared<std::atomic<bool>>(false);
  PeerCallbacks callbacks;
  // The callbacks own copies of the hub pointer, the ids and the queue sender, and none refers to
  // `path`: a late call from the stack therefore cannot touch a DirectPath that is gone.
  callbacks.local_candidate = [hub = path.hub, peer = path.peer, id = path.transfer_id](IceCandidate c) {
    hub->send_signal(peer, id,
                     {model::RtcSignal::Candidate{std::move(c.candidate), std::move(c.sdp_mid), c.sdp_mline_index}});
  };
  callbacks.gathering = [gathered](bool complete) { gathered->store(complete); };
  callbacks.state = [events = path.events](ConnectionState s) { events.send(RtcEvent{s}); };
  callbacks.data_channel = [events = path.events](std::shared_ptr<DataChannel> c) {
    events.send(RtcEvent{std::move(c)});
  };

  // `path` changes only after this succeeds, so on failure it keeps the connection and flag it
  // had.
  auto made = path.hub->peers().make(settings, std::move(callbacks));
  if (!made) co_return std::unexpected("WebRTC 초기화 실패: " + made.error());
  path.gathered = std::move(gathered);
  path.connection = std::move(*made);
  co_return RtcResult<>{};
}

runtime::Task<> add_remote_candidate(DirectPath& path, IceCandidate candidate) {
  // Before the remote description is applied the candidate is parked in `pending`, even when no
  // connection exists yet; apply_remote_description hands the parked ones over.
  if (!path.connection || !path.remote_applied) {
    path.pending.push_back(std::move(candidate));
    co_return;
  }
  co_await add_candidate_now(*path.connection, std::move(candidate));
}

runtime::Task<RtcResult<>> apply_remote_description(DirectPath& path, SdpType type, std::string sdp) {
  if (!path.connection) co_return std::unexpected(std::string("internal: no peer connection"));
  // This copy of the pointer keeps the connection alive while the coroutine is suspended, whatever
  // happens to path.connection.
  auto pc = path.connection;
  auto start = [pc, type, sdp = std::move(sdp)](RtcDone<> done) mutable {
    pc->set_remote_description(type, std::move(sdp), std::move(done));
  };
  auto set = co_await await_stack<RtcResult<>>(std::move(start));
  // On failure `remote_applied` stays false and the candidates stay parked.
  if (!set) co_return set;
  path.remote_applied = true;
  // The list is emptied before the loop suspends, so the iteration runs over a local vector that
  // add_remote_candidate cannot grow.
  auto pending = std::exchange(path.pending, {});
  for (auto& c : pending) co_await add_candidate_now(*pc, std::move(c));
  co_return RtcResult<>{};
}

runtime::Task<RtcResult<>> create_local_description(DirectPath& path, SdpType type) {
  if (!path.connection) co_return std::unexpected(std::string("internal: no peer connection"));
  auto pc = path.connection;
  auto start = [pc, type](RtcDone<> done) mutable { pc->create_local_description(type, std::move(done)); };
  co_return co_await await_stack<RtcResult<>>(std::move(start));
}

// Waits at most about 300 ms, looking every 20 ms, then returns whatever description the stack
// has, complete or not. Candidates found later still reach the peer, each as its own signal from
// the local_candidate callback.
runtime::Task<std::optional<std::string>> local_description_after_gathering(DirectPath& path) {
  if (!path.connection) co_return std::nullopt;
  // Polled: the flag is set on the stack's thread, and the wait is short.
  auto until = std::chrono::steady_clock::now() + kGatheringWait;
  while (!path.gathered->load() && std::chrono::steady_clock::now() < until)
    co_await runtime::sleep_for(std::chrono::milliseconds(20));
  co_return path.connection->local_description();
}

runtime::Task<> close_peer_connection(DirectPath& path) {
  // Emptying the slot first makes a second call a no-op, so cleanup code may call this without
  // checking. The local pointer holds the connection until the stack reports the close.
  auto pc = std::exchange(path.connection, nullptr);
  if (!pc) co_return;
  auto start = [pc](std::function<void(bool)> done) { pc->close([done] { done(true); }); };
  co_await await_stack<bool>(std::move(start));
}

namespace {

// A source that is absent never becomes ready. The wait is a timer of the task's own runtime,
// so it ends with the runtime: nothing parked outlives it.
runtime::Task<> never() {
  boost::asio::steady_timer forever(co_await boost::asio::this_coro::executor,
                                    boost::asio::steady_timer::time_point::max());
  co_await forever.async_wait(boost::asio::use_awaitable);
}

// Lets an optional source take part in a fixed `||` expression: a null pointer becomes a wait that
// cannot win the race.
template <class Source>
runtime::Task<> ready_or_never(Source* source) {
  return source ? source->wait_ready() : never();
}

}  // namespace

// Tells the caller only that it is worth looking, not which source is ready: nothing is taken from
// a queue here, and after a plain timeout all may be empty.
runtime::Task<> wait_sources(DirectPath& path, Commands& commands, PeerInbox* inbox,
                             std::chrono::steady_clock::duration tick, runtime::QueueReceiver<StreamOutcome>* outcome) {
  if (tick <= std::chrono::steady_clock::duration::zero()) co_return;
  // Without a connection the event queue is left out. receive_loop does not read it then either,
  // so a leftover event would otherwise end each wait at once and make that loop spin.
  auto* rtc = path.connection ? &path.event_queue : nullptr;
  // While data flows something is nearly always ready: no race to set up then.
  if (commands.ready() || (rtc && rtc->ready()) || (inbox && inbox->ready()) || (outcome && outcome->ready()))
    co_return;
  // The first wait to finish cancels the others, so `tick` bounds the whole expression.
  co_await (commands.wait_ready() || ready_or_never(rtc) || ready_or_never(inbox) || ready_or_never(outcome) ||
            runtime::sleep_for(tick));
}

// Returns 0 to n - 1, so `n` must be at least 1. With n = 4 and a start of 3, a caller that wraps
// around looks at 3, 0, 1, 2; a busy source thus cannot always be served first.
std::size_t fair_start(std::size_t n) {
  // One generator per thread, so no lock is needed.
  thread_local std::minstd_rand random{std::random_device{}()};
  return std::uniform_int_distribution<std::size_t>(0, n - 1)(random);
}

namespace {

// How often a direct link's keep-alive looks at the time.
constexpr auto kKeepAliveTick = std::chrono::milliseconds(200);

runtime::Task<> run_keep_alive(std::shared_ptr<DataChannel> channel, std::shared_ptr<Hearing> hearing, LinkSide side,
                               TransferClock clock, runtime::QueueSender<RtcEvent> events) {
  KeepAlive keep_alive(side, hearing);
  for (;;) {
    auto step =
        keep_alive.at(std::chrono::steady_clock::now(), clock.real(kKeepAliveInterval), clock.real(kSilenceLimit));
    // The result of the send is ignored; the loop gives up only when `step.gone` is set.
    if (step.say) channel->send_text(std::string(kKeepAlive), [](RtcResult<>) {});
    if (step.gone) {
      runtime::log(runtime::LogLevel::Debug, kLogTarget, "direct link: the peer has gone silent");
      // Sent as the same event the state callback uses, so the transfer task handles silence and a
      // lost connection in one place.
      events.send(RtcEvent{ConnectionState::Failed});
      co_return;
    }
    // The peer's first keep-alive is answered at once rather than on the next tick, so that a
    // sender's answer reaches the receiver early in the transfer.
    if (hearing->keeps_alive())
      co_await runtime::sleep_for(clock.real(kKeepAliveTick));
    else
      co_await (hearing->first_keep_alive() || runtime::sleep_for(clock.real(kKeepAliveTick)));
  }
}

}  // namespace

runtime::TaskHandle keep_alive(DirectPath& path, std::shared_ptr<DataChannel> channel, std::shared_ptr<Hearing> hearing,
                               LinkSide side) {
  // The task gets shared pointers, a clock and a queue sender of its own, with no reference to
  // `path`.
  return path.hub->runtime().spawn(
      run_keep_alive(std::move(channel), std::move(hearing), side, path.hub->clock(), path.events));
}

void emit_progress(DirectPath& path, std::uint64_t bytes) {
  // Only an equal count is skipped. The receiver calls this directly with the full size once the
  // file is renamed, the one count report_progress holds back.
  if (bytes == path.last_reported) return;
  path.last_reported = bytes;
  path.hub->emit({TransferEvent::Progress{path.transfer_id, bytes, path.total}});
}

runtime::Task<> report_progress(DirectPath& path, std::uint64_t received, const PeerLink* link, bool tell_sender) {
  // The last byte is withheld until the file is verified: with a total of 1000 and 1000 received,
  // 999 is reported. A total of 0 is handled apart because 0 - 1 would wrap to the largest value;
  // the cap of 0 then reports nothing.
  std::uint64_t cap = path.total == 0 ? 0 : path.total - 1;
  std::uint64_t reported = std::min(received, cap);
  if (reported <= path.last_reported) co_return;
  emit_progress(path, reported);
  const Control progress{Control::Progress{reported}};
  if (link && tell_sender) co_await send_control(*link, progress);
}

}  // namespace qm::p2p
