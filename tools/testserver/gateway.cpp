// The gateway side of the test server: Beast WebSocket over the server's TLS streams.

#include "testserver/gateway.hpp"

// Before any other Beast header.
#include "gateway/beast_websocket.hpp"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>
#include <deque>

#include "protocol/sealed.hpp"
#include "testserver/gateway_serve.hpp"
#include "wire/text.hpp"

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif

namespace qm::testserver {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;

namespace {

constexpr auto kTuple = asio::as_tuple(asio::use_awaitable);
constexpr std::string_view kHeartbeat = R"({"op":"heartbeat"})";
constexpr std::string_view kHeartbeatAck = R"({"t":"heartbeat_ack"})";

using Socket = websocket::stream<beast::ssl_stream<beast::tcp_stream>>;

// One open connection, owned by its serving task and the actions posted to it.
struct Live {
  explicit Live(Socket s) : ws(std::move(s)), wake(ws.get_executor()) {}
  Socket ws;
  asio::steady_timer wake;
  std::deque<GatewayAction> actions;
  std::string key;
  std::string token;
  std::uint64_t sent = 0;
  std::uint64_t received = 0;
  bool ended = false;
  bool drop_on_close_reply = false;

  void push(GatewayAction a) {
    actions.push_back(std::move(a));
    wake.cancel();
  }
};

}  // namespace

const std::string* GatewayConnection::header(std::string_view name) const {
  for (const auto& [k, v] : headers)
    if (wire::iequals(k, name)) return &v;
  return nullptr;
}

struct Gateway::State {
  mutable std::mutex mutex;
  mutable std::condition_variable changed;
  std::deque<GatewayPlan> plans;
  GatewayPlan default_plan;
  std::vector<GatewayConnection> seen;
  std::weak_ptr<Live> newest;

  std::size_t record(GatewayConnection c) {
    std::lock_guard lock(mutex);
    seen.push_back(std::move(c));
    changed.notify_all();
    return seen.size() - 1;
  }
  template <class F>
  void update(std::size_t index, F f) {
    std::lock_guard lock(mutex);
    f(seen[index]);
    changed.notify_all();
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
    live = state_->newest.lock();
  }
  if (!live) return;
  asio::post(live->ws.get_executor(), [live, actions = std::move(actions)]() mutable {
    for (auto& a : actions) live->push(std::move(a));
  });
}

std::vector<GatewayConnection> Gateway::connections() const {
  std::lock_guard lock(state_->mutex);
  return state_->seen;
}

std::size_t Gateway::upgrades() const {
  std::lock_guard lock(state_->mutex);
  return state_->seen.size();
}

bool Gateway::wait_for(const std::function<bool(const std::vector<GatewayConnection>&)>& done,
                       std::chrono::milliseconds limit) const {
  std::unique_lock lock(state_->mutex);
  return state_->changed.wait_for(lock, limit, [&] { return done(state_->seen); });
}

bool is_gateway_upgrade(const GatewayRequest& request) {
  std::string_view target = request.target();
  return websocket::is_upgrade(request) && target.substr(0, target.find('?')) == "/api/v1/gateway";
}

namespace {

std::optional<protocol::Bytes> seal(const Live& live, std::string_view direction, std::uint64_t number,
                                    std::string_view plaintext) {
  std::string context = "ws/" + live.key + "/" + std::string(direction) + "/" + std::to_string(number);
  return protocol::seal_record(protocol::as_bytes(live.token), protocol::as_bytes(context),
                               protocol::as_bytes(plaintext));
}

asio::awaitable<void> perform(std::shared_ptr<Live> live) {
  for (;;) {
    while (live->actions.empty() && !live->ended) {
      live->wake.expires_at(asio::steady_timer::time_point::max());
      co_await live->wake.async_wait(kTuple);
    }
    if (live->ended) co_return;
    GatewayAction a = std::move(live->actions.front());
    live->actions.pop_front();
    using Kind = GatewayAction::Kind;
    boost::system::error_code ec;
    switch (a.kind) {
      case Kind::Sealed:
      case Kind::SkipNumber:
      case Kind::OtherContext: {
        std::uint64_t number = ++live->sent;
        if (a.kind == Kind::SkipNumber) number = ++live->sent;
        auto record = seal(*live, a.kind == Kind::OtherContext ? "client" : "server", number, a.bytes);
        if (!record) co_return;
        live->ws.binary(true);
        std::tie(ec, std::ignore) = co_await live->ws.async_write(asio::buffer(*record), kTuple);
        break;
      }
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
        live->drop_on_close_reply = a.kind == Kind::CloseThenDropOnReply;
        std::tie(ec, std::ignore) = co_await asio::async_write(live->ws.next_layer(), asio::buffer(frame), kTuple);
        if (a.kind == Kind::CloseThenDrop) {
          beast::get_lowest_layer(live->ws).close();
          co_return;
        }
        break;
      }
      case Kind::Unsealed:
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
        beast::get_lowest_layer(live->ws).close();
        co_return;
    }
    if (ec) co_return;
  }
}

}  // namespace

asio::awaitable<void> serve_gateway(beast::ssl_stream<beast::tcp_stream> stream, GatewayRequest request,
                                    Gateway& gateway, std::string token) {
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
  seen.target = std::string(request.target());
  for (const auto& field : request) seen.headers.emplace_back(std::string(field.name_string()), std::string(field.value()));
  seen.key = std::string(request[http::field::sec_websocket_key]);
  const std::string* authorization = seen.header("Authorization");
  const std::string* seal_mark = seen.header("x-vantrel-seal");
  unsigned status = plan.status;
  if (status == 101 && (!authorization || *authorization != "Bearer " + token || !seal_mark || *seal_mark != "v1"))
    status = 401;
  seen.status = status;
  std::size_t index = state.record(seen);

  if (status != 101) {
    http::response<http::string_body> res{static_cast<http::status>(status), request.version()};
    res.set(http::field::content_type, "application/json");
    res.body() = R"({"code":"refused","message":"upgrade refused"})";
    res.keep_alive(false);
    res.prepare_payload();
    co_await http::async_write(stream, res, kTuple);
    beast::get_lowest_layer(stream).close();
    state.update(index, [](GatewayConnection& c) { c.ended = true; });
    co_return;
  }

  auto live = std::make_shared<Live>(Socket(std::move(stream)));
  live->key = seen.key;
  live->token = token;
  // The connection takes actions from before its 101 goes out: the client may report itself
  // connected, and a test act on that, before this task resumes after the accept. They are
  // performed once it is open, after the plan's own.
  for (auto& a : plan.on_open) live->actions.push_back(std::move(a));
  {
    std::lock_guard lock(state.mutex);
    state.newest = live;
  }
  beast::get_lowest_layer(live->ws).expires_never();
  auto [aec] = co_await live->ws.async_accept(request, kTuple);
  if (aec) {
    state.update(index, [](GatewayConnection& c) { c.ended = true; });
    co_return;
  }
  live->ws.control_callback([raw = live.get()](websocket::frame_type kind, beast::string_view) {
    if (kind == websocket::frame_type::close && raw->drop_on_close_reply) beast::get_lowest_layer(raw->ws).close();
  });
  asio::co_spawn(live->ws.get_executor(), perform(live), [](std::exception_ptr) {});

  beast::flat_buffer buffer;
  for (;;) {
    auto [ec, n] = co_await live->ws.async_read(buffer, kTuple);
    if (ec) break;
    auto data = buffer.data();
    protocol::Bytes record(static_cast<const std::uint8_t*>(data.data()),
                           static_cast<const std::uint8_t*>(data.data()) + data.size());
    buffer.clear();
    std::string context = "ws/" + live->key + "/client/" + std::to_string(++live->received);
    auto opened = protocol::open_record(protocol::as_bytes(token), protocol::as_bytes(context), record);
    std::string plaintext = opened ? std::string(opened->begin(), opened->end()) : std::string();
    auto now = std::chrono::steady_clock::now();
    state.update(index, [&](GatewayConnection& c) {
      if (!opened) c.unopened_frame = true;
      else {
        c.received.push_back(plaintext);
        c.received_at.push_back(now);
      }
    });
    if (opened && plan.ack_heartbeats && plaintext == kHeartbeat) live->push(GatewayAction::sealed(std::string(kHeartbeatAck)));
  }
  live->ended = true;
  live->wake.cancel();
  beast::get_lowest_layer(live->ws).close();
  state.update(index, [](GatewayConnection& c) { c.ended = true; });
}

}  // namespace qm::testserver
