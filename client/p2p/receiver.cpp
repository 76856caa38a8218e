// The receiving side of one transfer: ask the owner, answer its offer, run the receive loop
// over the direct path, fall back to the relay when allowed, and clean up.

#include <boost/asio/experimental/awaitable_operators.hpp>

#include "p2p/path.hpp"
#include "p2p/relay.hpp"

namespace qm::p2p {

using namespace boost::asio::experimental::awaitable_operators;

namespace {

// Covers the whole wait for an answer, not the gap between two commands.
constexpr auto OFFER_WAIT = std::chrono::seconds(20);
constexpr auto RELAY_HEADER_WAIT = std::chrono::seconds(30);

// None ignores the owner's relay signal. Fallback lets this side move to the relay by itself when
// the direct path fails. Only takes the relay when the owner signals it, and a failed answer to an
// offer then ends the transfer.
enum class RelayPlan { None, Fallback, Only };

RelayPlan relay_plan(const HubConfig& config, std::uint64_t size) {
  if (config.relay_mode == RelayMode::Off || !config.relay_endpoint) return RelayPlan::None;
  // The limit itself is still allowed: with a limit of 100 bytes, a file of 100 passes and one of
  // 101 gets None. Without a limit the size does not matter.
  if (config.relay_limit && size > *config.relay_limit) return RelayPlan::None;
  return config.relay_mode == RelayMode::Always ? RelayPlan::Only : RelayPlan::Fallback;
}

TransferOutcome cancelled() { return {TransferOutcome::Kind::Cancelled, {}}; }

// The wait for the owner's answer to the request: an offer, the relay, or an outcome.
struct OfferWait {
  std::optional<std::string> offer_sdp;
  bool relay = false;
  std::optional<TransferOutcome> outcome;
};

runtime::Task<OfferWait> wait_for_offer(DirectPath& path, Commands& commands, RelayPlan plan) {
  const auto& clock = path.hub->clock();
  const auto deadline = clock.now() + OFFER_WAIT;
  for (;;) {
    // Computed anew on each round against a fixed deadline, so a stream of candidates cannot
    // prolong the wait: after 15 seconds of them, 5 remain.
    auto left = deadline - clock.now();
    if (left <= std::chrono::steady_clock::duration::zero())
      co_return OfferWait{
          {},
          false,
          TransferOutcome::failed("보낸 사람의 응답이 없습니다. 상대 앱이 꺼져 있거나 공유가 중지되었을 수 있습니다.")};
    co_await (commands.wait_ready() || runtime::sleep_for(clock.real(left)));
    bool closed = false;
    auto command = commands.try_take(&closed);
    // A closed command queue means nobody can steer the transfer any more, and counts as a cancel.
    if (closed) co_return OfferWait{{}, false, cancelled()};
    // The timer won the race; the next round finds the deadline passed and returns the failure.
    if (!command) continue;
    if (std::holds_alternative<TransferCommand::Cancel>(command->value)) co_return OfferWait{{}, false, cancelled()};
    auto& signal = std::get<model::RtcSignal>(command->value).value;
    if (auto* offer = std::get_if<model::RtcSignal::Offer>(&signal)) co_return OfferWait{offer->sdp, false, {}};
    if (auto* c = std::get_if<model::RtcSignal::Candidate>(&signal)) {
      // Arguments of a co_await are named: g++ 12 destroys temporaries of the expression twice.
      IceCandidate candidate{c->candidate, c->sdp_mid, c->sdp_mline_index};
      // No connection exists at this point, so the candidate is parked in the path until
      // answer_offer has applied the offer.
      co_await add_remote_candidate(path, std::move(candidate));
    } else if (auto* r = std::get_if<model::RtcSignal::Reject>(&signal)) {
      co_return OfferWait{{}, false, TransferOutcome::failed(reject_text(r->reason))};
    } else if (std::holds_alternative<model::RtcSignal::Cancel>(signal)) {
      co_return OfferWait{{}, false, TransferOutcome::failed("보낸 사람이 전송을 취소했습니다.")};
    } else if (std::holds_alternative<model::RtcSignal::Relay>(signal) && plan != RelayPlan::None) {
      co_return OfferWait{{}, true, {}};
    }
  }
}

// Answers the owner's offer; the error is the failing step's text.
runtime::Task<RtcResult<>> answer_offer(DirectPath& path, std::string sdp) {
  if (auto made = co_await make_peer_connection(path, std::nullopt); !made) co_return made;
  if (auto applied = co_await apply_remote_description(path, SdpType::Offer, std::move(sdp)); !applied)
    co_return applied;
  if (auto local = co_await create_local_description(path, SdpType::Answer); !local) co_return local;
  auto answer = co_await local_description_after_gathering(path);
  if (!answer) co_return std::unexpected(std::string("SDP answer 생성 실패"));
  path.hub->send_signal(path.peer, path.transfer_id, {model::RtcSignal::Answer{std::move(*answer)}});
  co_return RtcResult<>{};
}

}  // namespace

// Runs the same receive loop as the direct path, with the link and inbox filled in beforehand
// instead of arriving with a data channel.
runtime::Task<TransferOutcome> receive_over_relay(DirectPath& path, const HubConfig& config, Commands& commands,
                                                  ReceiveRun run) {
  if (!config.relay_endpoint) co_return TransferOutcome::failed(path.note);
  auto endpoint = *config.relay_endpoint;
  auto folder = path.hub->base_folder();
  auto joined = co_await connect_relay(path.transfer_id, RelaySide::Receiver, std::move(endpoint), std::move(folder));
  if (!joined) co_return TransferOutcome::failed(joined.error());
  run.link.emplace(std::move(joined->link));
  run.inbox.emplace(std::move(joined->inbox));
  // Counted from the moment the relay is joined, so the time spent connecting does not shorten the
  // wait for the header.
  run.header_deadline = path.hub->clock().now() + RELAY_HEADER_WAIT;
  // The loop asks for a switch only while this is true, so from here it ends with an outcome; the
  // last return covers the variant's other alternative.
  run.relay_allowed = false;
  auto result = co_await receive_loop(path, commands, std::move(run));
  if (auto* outcome = std::get_if<TransferOutcome>(&result)) co_return std::move(*outcome);
  co_return TransferOutcome::failed("internal: relay requested twice");
}

runtime::Task<> receive_file_task(std::shared_ptr<P2pHub> hub, Uuid transfer_id, Uuid owner, Commands commands,
                                  model::P2pFile offer, std::filesystem::path final_path) {
  DirectPath path(hub, transfer_id, owner);
  path.total = offer.size;
  std::filesystem::path partial = final_path;
  // Appended to the full name, so "a.zip" becomes "a.zip.part". It stays in the target's folder,
  // which lets the final step be a plain rename.
  partial += ".part";
  // One snapshot serves the plan, the note and the relay attempt, so they agree even if the hub's
  // configuration changes during the transfer.
  const HubConfig config = hub->config();
  const RelayPlan plan = relay_plan(config, offer.size);
  path.note = fallback_note(config, offer.size);
  // Each attempt starts with no link, no inbox and no right to switch. The deadline is left at the
  // clock's epoch and must be set before receive_loop, or the first tick would find the header
  // overdue.
  auto fresh_run = [&] { return ReceiveRun{{}, {}, {}, false, offer.size, final_path, partial}; };

  hub->send_signal(owner, transfer_id, {model::RtcSignal::Request{offer.offer_id}});
  std::optional<TransferOutcome> outcome;
  bool to_relay = false;
  auto waited = co_await wait_for_offer(path, commands, plan);
  if (waited.outcome) {
    outcome = std::move(waited.outcome);
  } else if (waited.relay) {
    to_relay = true;
  } else if (auto answered = co_await answer_offer(path, std::move(*waited.offer_sdp)); !answered) {
    if (plan == RelayPlan::Fallback) {
      // Tells the owner to move to the relay as well, since this side is the one that gave up on
      // the direct path.
      hub->send_signal(owner, transfer_id, {model::RtcSignal::Relay{}});
      co_await close_peer_connection(path);
      to_relay = true;
    } else {
      // The owner must be told here: the outcome is a failure, and the cancel signal at the end
      // goes out only for a cancelled one.
      hub->send_signal(owner, transfer_id, {model::RtcSignal::Cancel{}});
      outcome = TransferOutcome::failed(answered.error());
    }
  } else {
    ReceiveRun direct = fresh_run();
    const bool fallback = plan == RelayPlan::Fallback;
    // With a fallback the direct path gets only the configured allowance to deliver a header;
    // without one it gets 30 seconds, as there is nothing to switch to.
    direct.header_deadline =
        hub->clock().now() + (fallback ? config.direct_connect_allowance : std::chrono::milliseconds(30'000));
    direct.relay_allowed = fallback;
    auto result = co_await receive_loop(path, commands, std::move(direct));
    if (auto* s = std::get_if<SwitchToRelay>(&result)) {
      // `announce` is false when the switch was the owner's own request, which needs no echo.
      if (s->announce) hub->send_signal(owner, transfer_id, {model::RtcSignal::Relay{}});
      // Closed before the relay run starts: with the slot empty, a late failure event of the old
      // connection is not read and cannot end the new attempt.
      co_await close_peer_connection(path);
      to_relay = true;
    } else {
      outcome = std::get<TransferOutcome>(std::move(result));
    }
  }
  // A switch happens only before a header was accepted, so no data is lost by starting over. Each
  // branch above sets either `outcome` or `to_relay`, so `outcome` holds a value from here on.
  if (to_relay) outcome = co_await receive_over_relay(path, config, commands, fresh_run());

  // A completed transfer has already renamed the partial file. Otherwise it is deleted on the
  // blocking pool, and an error is ignored because the outcome is already settled.
  if (outcome->kind != TransferOutcome::Kind::Completed) {
    auto remove = [partial] {
      std::error_code ignored;
      std::filesystem::remove(partial, ignored);
    };
    co_await hub->runtime().blocking(std::move(remove));
  }
  if (outcome->kind == TransferOutcome::Kind::Cancelled)
    hub->send_signal(owner, transfer_id, {model::RtcSignal::Cancel{}});
  // Does nothing if a switch to the relay has already closed the connection. The hub hears of the
  // end last, after the partial file and the connection are dealt with.
  co_await close_peer_connection(path);
  hub->finish_transfer(transfer_id, *outcome);
}

}  // namespace qm::p2p
