#include "p2p/relay.hpp"

#include <optional>

#include <boost/asio/bind_cancellation_slot.hpp>
#include <boost/asio/cancellation_signal.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "gateway/connection.hpp"
#include "gateway/secure_ws.hpp"
#include "runtime/log.hpp"

namespace qm::p2p {

namespace asio = boost::asio;
using namespace asio::experimental::awaitable_operators;
using gateway::Connection;

namespace {

constexpr std::string_view kLogTarget = "qm_client::p2p";

// At most this many opened frames wait in the inbox before the transfer is woken for them.
constexpr std::size_t kAnnounceEvery = 8;

// What the reader carries until the keys are agreed, and after.
struct ReaderState {
  std::optional<KeyPair> key_pair;
  Key32 own_public{};
  wire::Uuid salt;
  bool is_sender = false;
  std::optional<BoundedSender<RelayOut>> writer;  // until the sending key is handed over
  std::optional<DirectionKey> receiving;
};

// Seals and writes what the queue holds, taking each batch that waits at once.
runtime::Task<> relay_writer(std::shared_ptr<Connection> ws, BoundedReceiver<RelayOut> queue) {
  std::optional<DirectionKey> sending;
  for (auto batch = co_await queue.recv_all(); !batch.empty(); batch = co_await queue.recv_all()) {
    for (auto& item : batch) {
      std::vector<std::uint8_t>* bytes = nullptr;
      bool data = false;
      if (auto* plain = std::get_if<RelayOut::Plain>(&item.value)) {
        bytes = &plain->bytes;
      } else if (auto* key = std::get_if<RelayOut::Key>(&item.value)) {
        sending = key->key;
        continue;
      } else {
        auto& frame = std::get<RelayOut::Seal>(item.value).frame;
        data = !frame.empty() && frame[0] == static_cast<std::uint8_t>(FrameKind::Data);
        if (!sending || !seal_relay_frame(*sending, frame)) {
          co_await ws->close();
          co_return;
        }
        bytes = &frame;
      }
      if (!co_await ws->write_binary(*bytes)) {
        ws->close_now();
        co_return;
      }
      // The key message and control frames are small and answered: the peer waits for them.
      if (!data) ws->push_now();
    }
  }
  co_await ws->close();
}

// The pump's reads end once, when the transfer drops its inbox: one watch for the whole
// connection instead of a race set up around every read. The pump and its watch run on the
// socket's strand, which owns both signals.
struct PumpStop {
  asio::cancellation_signal pump;   // emitted by the watch once the transfer has left
  asio::cancellation_signal watch;  // emitted by the pump when it ends first
  bool pump_ended = false;
};

runtime::Task<> watch_departure(BoundedDeparture<PeerEvent> departure, std::shared_ptr<PumpStop> stop) {
  try {
    co_await departure.gone();
  } catch (const boost::system::system_error&) {
    co_return;  // the pump ended first
  }
  if (!stop->pump_ended) stop->pump.emit(asio::cancellation_type::terminal);
}

// Reads until the connection, the keys or the transfer end. A read cancelled by the watch
// ends as a failed message.
runtime::Task<> pump_messages(Connection& ws, const BoundedSender<PeerEvent>& inbox, ReaderState& state) {
  using Kind = Connection::Message::Kind;
  std::size_t unannounced = 0;
  for (;;) {
    auto message = co_await ws.read();
    if (message.kind != Kind::Text && message.kind != Kind::Binary) break;
    auto& data = message.data;
    if (message.kind == Kind::Text) {
      std::string_view text(reinterpret_cast<const char*>(data.data()), data.size());
      if (text != kPairingMessage || state.receiving || !state.writer) break;
      // Arguments of a co_await are named: g++ 12 destroys temporaries of the expression twice.
      RelayOut key{RelayOut::Plain{key_message(state.own_public)}};
      if (!co_await state.writer->send(std::move(key))) break;
      continue;
    }
    if (!state.receiving) {
      if (!state.key_pair) break;
      KeyPair pair = std::move(*state.key_pair);
      state.key_pair.reset();
      auto keys = relay_agree_keys(std::move(pair), data, state.salt, state.is_sender);
      if (!keys) {
        runtime::log(runtime::LogLevel::Warn, kLogTarget, "p2p relay: key exchange failed");
        break;
      }
      state.receiving = keys->receiving;
      RelayOut install{RelayOut::Key{keys->sending}};
      bool handed = state.writer && co_await state.writer->send(std::move(install));
      state.writer.reset();
      if (!handed) break;
      PeerEvent open = PeerEvent::of(PeerEvent::Kind::Open);
      if (!co_await inbox.send(std::move(open))) break;
      continue;
    }
    auto opened = open_relay_frame(*state.receiving, data);
    if (!opened) {
      runtime::log(runtime::LogLevel::Warn, kLogTarget, "p2p relay: a frame failed to decrypt; stopping");
      break;
    }
    auto kind = opened->kind == FrameKind::Control ? PeerEvent::Kind::Control : PeerEvent::Kind::Data;
    std::size_t offset = static_cast<std::size_t>(opened->payload.data() - data.data());
    std::size_t length = opened->payload.size();
    PeerEvent event{kind, std::move(data), offset, length};
    // While more input waits the frame goes in quietly: the transfer is woken once for a few
    // frames instead of for each, and at once before a read that may wait for the network.
    const bool quietly = ++unannounced < kAnnounceEvery && ws.input_waiting();
    if (!quietly) unannounced = 0;
    bool queued = false;
    if (quietly)
      queued = co_await inbox.send_quietly(std::move(event));
    else
      queued = co_await inbox.send(std::move(event));
    if (!queued) break;
  }
}

runtime::Task<> relay_pump(std::shared_ptr<Connection> ws, BoundedSender<PeerEvent> inbox, ReaderState state,
                           std::shared_ptr<PumpStop> stop) {
  try {
    co_await pump_messages(*ws, inbox, state);
  } catch (const boost::system::system_error&) {
    // A wait the watch cancelled: the transfer has left.
  }
  co_await asio::this_coro::reset_cancellation_state();
  stop->pump_ended = true;
  stop->watch.emit(asio::cancellation_type::terminal);
  state.writer.reset();
  PeerEvent closed = PeerEvent::of(PeerEvent::Kind::Closed);
  co_await inbox.send(std::move(closed));
}

// A strand of its own for the relay's socket, beside the calling task's: its reads, writes,
// sealing and opening then run in parallel with the transfer's loop instead of taking turns
// with it on one strand.
asio::any_io_executor own_strand(const asio::any_io_executor& ex) {
  using Strand = asio::strand<asio::io_context::executor_type>;
  if (const auto* strand = ex.target<Strand>()) return asio::make_strand(strand->get_inner_executor());
  return ex;
}

std::string_view side_text(RelaySide side) { return side == RelaySide::Sender ? "sender" : "receiver"; }

}  // namespace

std::string relay_address(const RelayEndpoint& endpoint, const wire::Uuid& transfer_id, RelaySide side) {
  return endpoint.url + "/" + transfer_id.to_string() + "?side=" + std::string(side_text(side));
}

std::string relay_refusal_text(unsigned status) {
  switch (status) {
    case 403:
      return "서버 경유 전송이 꺼져 있습니다 (관리자 설정).";
    case 404:
      return "전송 세션이 만료되었습니다. 다시 받아 보세요.";
    case 413:
      return "파일이 서버 경유 전송 한도보다 커서 서버를 거쳐 보낼 수 없습니다 (관리자 설정).";
    case 503:
      return "서버가 처리 중인 중계 전송이 많습니다. 잠시 후 다시 시도하세요.";
    default:
      return "서버 중계에 연결하지 못했습니다 (HTTP " + std::to_string(status) + ").";
  }
}

runtime::Task<std::expected<RelayLink, std::string>> connect_relay(wire::Uuid transfer_id, RelaySide side,
                                                                   RelayEndpoint endpoint,
                                                                   std::filesystem::path base_folder,
                                                                   std::chrono::milliseconds limit) {
  auto key_pair = KeyPair::generate();
  if (!key_pair) co_return std::unexpected(std::string("암호화 키를 만들지 못했습니다."));
  const bool is_sender = side == RelaySide::Sender;
  if (!gateway::valid_authorization(endpoint.authorization))
    co_return std::unexpected(std::string("로그인 정보가 잘못되었습니다."));
  // The base address decides the TLS settings, before any traffic.
  if (auto checked = gateway::secure_ws_settings(endpoint.url, base_folder); !checked)
    co_return std::unexpected(checked.error().display());

  std::string address = relay_address(endpoint, transfer_id, side);
  // The socket belongs to the executor it is opened on.
  auto socket_ex = own_strand(co_await asio::this_coro::executor);
  auto connect = [](std::string address, std::string authorization, std::filesystem::path base_folder,
                    std::chrono::milliseconds limit)
      -> runtime::Task<std::variant<std::expected<gateway::Opened, gateway::ConnectFailure>, std::monostate>> {
    co_return co_await (gateway::connect_websocket(std::move(address), std::move(authorization), std::move(base_folder),
                                                   limit, false) ||
                        runtime::sleep_for(limit));
  };
  auto opened = co_await asio::co_spawn(
      socket_ex, connect(std::move(address), std::move(endpoint.authorization), std::move(base_folder), limit),
      asio::use_awaitable);
  if (opened.index() == 1) co_return std::unexpected(std::string("서버 중계에 연결하지 못했습니다 (시간 초과)."));
  auto result = std::get<0>(std::move(opened));
  if (!result) {
    const auto& f = result.error();
    if (f.timed_out) co_return std::unexpected(std::string("서버 중계에 연결하지 못했습니다 (시간 초과)."));
    if (f.http_status) co_return std::unexpected(relay_refusal_text(*f.http_status));
    co_return std::unexpected("서버 중계에 연결하지 못했습니다: " + f.text);
  }

  auto [writer_tx, writer_rx] = make_bounded<RelayOut>(RELAY_WRITER_QUEUE);
  auto [inbox_tx, inbox_rx] = make_bounded<PeerEvent>(RELAY_INBOX_QUEUE);
  ReaderState state;
  state.own_public = key_pair->public_key();
  state.key_pair.emplace(std::move(*key_pair));
  state.salt = transfer_id;
  state.is_sender = is_sender;
  state.writer.emplace(writer_tx);
  // Both tasks share the socket, so they run on its strand.
  auto ws = std::move(result->connection);
  ws->fit_writes_to(kRelayChunk + kFrameOverhead);
  asio::co_spawn(socket_ex, relay_writer(ws, std::move(writer_rx)), asio::detached);
  // The watch parks before the pump's first read: the strand runs them in this order.
  auto stop = std::make_shared<PumpStop>();
  asio::co_spawn(socket_ex, watch_departure(inbox_tx.departure(), stop),
                 asio::bind_cancellation_slot(stop->watch.slot(), [stop](std::exception_ptr) {}));
  asio::co_spawn(socket_ex, relay_pump(ws, std::move(inbox_tx), std::move(state), stop),
                 asio::bind_cancellation_slot(stop->pump.slot(), [stop](std::exception_ptr) {}));
  co_return RelayLink{PeerLink{PeerLink::Relay{std::move(writer_tx)}}, std::move(inbox_rx)};
}

}  // namespace qm::p2p
