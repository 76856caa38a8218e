// The signalling side of the test media server: one thread runs the listener, every
// connection and the rooms. A connection reads one HTTP request: "/rtc" with a valid
// "access_token" upgrades to the signalling WebSocket, "/rtc/validate" answers whether the
// token would be let in (what the media client library asks after a refused upgrade, to show
// the reason), "/rtc/v1" is not served, so the library falls back to "/rtc" with its two peer
// connections.
#include "gateway/beast_websocket.hpp"
// (first: the WebSocket headers with the project's random source)
#include "testserver/media/media_server.hpp"

#include <atomic>
#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <deque>
#include <future>
#include <iostream>
#include <map>
#include <optional>
#include <thread>
#include <variant>

#include "media_protocol/signal.hpp"
#include "testserver/media/sfu.hpp"
#include "testserver/test_server.hpp"

namespace qm::testserver::media {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;
using namespace asio::experimental::awaitable_operators;

namespace {

constexpr auto kTuple = asio::as_tuple(asio::use_awaitable);

void note(std::string_view what) { std::cerr << "media: " << what << "\n"; }

// How long a token the server hands out to replace the one of a join stays valid.
constexpr auto kRefreshedLifetime = std::chrono::hours(1);

std::string path_of(std::string_view target) { return std::string(target.substr(0, target.find('?'))); }

// One signalling connection's outgoing messages, written in order by its writer.
struct Outbox {
  explicit Outbox(asio::any_io_executor executor) : wake(executor, asio::steady_timer::time_point::max()) {}
  std::deque<std::string> frames;
  bool closing = false;
  asio::steady_timer wake;
  void push(std::string frame) {
    frames.push_back(std::move(frame));
    wake.cancel();
  }
  void close() {
    closing = true;
    wake.cancel();
  }
};

}  // namespace

struct MediaServer::Impl {
  asio::io_context io;
  tcp::acceptor acceptor{io};
  std::uint16_t port = 0;
  TokenKey key = TokenKey::random();
  std::unique_ptr<Sfu> sfu;
  std::atomic<std::size_t> refused{0};
  bool stopping = false;
  std::optional<asio::executor_work_guard<asio::io_context::executor_type>> work;
  std::thread thread;
  // How to cut each open connection, for the server's stop.
  std::map<std::size_t, std::function<void()>> open;
  std::size_t next_open = 0;

  // Registers `socket` for the stop while the returned holder lives.
  auto hold(tcp::socket& socket) {
    std::size_t id = next_open++;
    open[id] = [&socket] {
      beast::error_code ignored;
      socket.close(ignored);
    };
    auto release = [this, id](void*) { open.erase(id); };
    return std::unique_ptr<void, decltype(release)>(this, release);
  }

  asio::awaitable<void> speaker_loop() {
    asio::steady_timer timer(io);
    for (;;) {
      timer.expires_after(kSpeakerCheck);
      if (auto [ec] = co_await timer.async_wait(kTuple); ec || stopping) co_return;
      sfu->check_speakers();
    }
  }

  asio::awaitable<void> accept_loop() {
    for (;;) {
      auto [ec, socket] = co_await acceptor.async_accept(kTuple);
      if (ec) co_return;
      asio::co_spawn(io, serve(std::move(socket)), asio::detached);
    }
  }

  asio::awaitable<void> reply(beast::tcp_stream& stream, const http::request<http::string_body>& request,
                              http::status status, std::string_view body) {
    http::response<http::string_body> res{status, request.version()};
    res.set(http::field::content_type, "text/plain; charset=utf-8");
    res.set(http::field::access_control_allow_origin, "*");
    res.body() = std::string(body);
    res.keep_alive(false);
    res.prepare_payload();
    co_await http::async_write(stream, res, kTuple);
    beast::error_code ignored;
    stream.socket().shutdown(tcp::socket::shutdown_both, ignored);
  }

  asio::awaitable<void> serve(tcp::socket socket) {
    beast::tcp_stream stream(std::move(socket));
    auto held = hold(stream.socket());
    beast::flat_buffer buffer;
    http::request_parser<http::string_body> parser;
    parser.header_limit(16 * 1024);
    parser.body_limit(0);
    stream.expires_after(std::chrono::seconds(10));
    auto [ec, n] = co_await http::async_read(stream, buffer, parser, kTuple);
    if (ec) co_return;
    const auto& request = parser.get();
    std::string target(request.target());
    std::string path = path_of(target);
    // the query holds the token: neither is ever written to the log
    auto grant = key.check(query_value(target, "access_token"), std::chrono::system_clock::now());
    if (path == "/rtc/validate") {
      // a named body: g++ 12 destroys a temporary made inside a co_await expression twice
      std::string body = grant ? "success" : grant.error();
      co_await reply(stream, request, grant ? http::status::ok : http::status::unauthorized, body);
      co_return;
    }
    if (path != "/rtc" || !websocket::is_upgrade(request)) {
      co_await reply(stream, request, http::status::not_found, "not found");
      co_return;
    }
    if (!grant) {
      note("join refused: " + grant.error());
      co_await reply(stream, request, http::status::unauthorized, grant.error());
      co_return;
    }
    co_await signalling(std::move(stream), request, *grant);
  }

  asio::awaitable<void> signalling(beast::tcp_stream stream, const http::request<http::string_body>& request,
                                   Grant grant) {
    stream.expires_never();
    websocket::stream<beast::tcp_stream> ws(std::move(stream));
    auto held = hold(beast::get_lowest_layer(ws).socket());
    ws.read_message_max(media_protocol::kMaxSignalBytes);
    ws.set_option(websocket::stream_base::timeout::suggested(beast::role_type::server));
    if (auto [ec] = co_await ws.async_accept(request, kTuple); ec) co_return;
    ws.binary(true);

    auto outbox = std::make_shared<Outbox>(io.get_executor());
    std::weak_ptr<Outbox> weak = outbox;
    std::string sid = sfu->join(grant, Link{.send =
                                                [weak](const livekit::SignalResponse& response) {
                                                  if (auto o = weak.lock()) o->push(media_protocol::write(response));
                                                },
                                            .close =
                                                [weak] {
                                                  if (auto o = weak.lock()) o->close();
                                                }});
    // the token to join again with, should the connection be lost
    livekit::SignalResponse refresh;
    grant.expires = std::chrono::system_clock::now() + kRefreshedLifetime;
    refresh.set_refresh_token(key.sign(grant));
    outbox->push(media_protocol::write(refresh));
    auto ended = co_await (read_loop(ws, sid) || write_loop(ws, *outbox));
    std::string why = std::visit([](std::string& s) { return std::move(s); }, ended);
    if (!why.empty()) {
      ++refused;
      note("signalling connection of " + grant.identity + " closed: " + why);
    }
    sfu->leave(sid);
    if (ws.is_open()) {
      auto code = why.empty()
                      ? websocket::close_code::normal
                      : (why == "too large" ? websocket::close_code::too_big : websocket::close_code::policy_error);
      co_await ws.async_close(code, kTuple);
    }
  }

  // Returns why the connection ends for bad input; empty when the page went or left.
  asio::awaitable<std::string> read_loop(websocket::stream<beast::tcp_stream>& ws, const std::string& sid) {
    for (;;) {
      beast::flat_buffer frame;
      auto [ec, n] = co_await ws.async_read(frame, kTuple);
      if (ec == websocket::error::message_too_big) co_return "too large";
      if (ec) co_return "";
      if (!ws.got_binary()) co_return "a text message";
      auto data = frame.cdata();
      auto message = media_protocol::read_request(std::string_view(static_cast<const char*>(data.data()), data.size()));
      if (!message) co_return message.error().reason;
      if (auto ok = sfu->request(sid, *message); !ok) co_return ok.error();
    }
  }

  asio::awaitable<std::string> write_loop(websocket::stream<beast::tcp_stream>& ws, Outbox& outbox) {
    for (;;) {
      while (!outbox.frames.empty()) {
        std::string frame = std::move(outbox.frames.front());
        outbox.frames.pop_front();
        if (auto [ec, n] = co_await ws.async_write(asio::buffer(frame), kTuple); ec) co_return "";
      }
      if (outbox.closing) {
        // the room ended the connection (a removal, a leave, the same identity again)
        co_await ws.async_close(websocket::close_code::normal, kTuple);
        co_return "";
      }
      outbox.wake.expires_at(asio::steady_timer::time_point::max());
      co_await outbox.wake.async_wait(kTuple);
    }
  }

  std::expected<void, std::string> make_sfu() {
    auto made = Sfu::create([this](std::function<void()> fn) { asio::post(io, std::move(fn)); });
    if (!made) return std::unexpected(made.error());
    sfu = std::move(*made);
    return {};
  }

  std::expected<void, std::string> listen(std::uint16_t at) {
    beast::error_code ec;
    tcp::endpoint endpoint(asio::ip::make_address("127.0.0.1"), at);
    acceptor.open(endpoint.protocol(), ec);
    if (!ec) acceptor.set_option(tcp::acceptor::reuse_address(true), ec);
    if (!ec) acceptor.bind(endpoint, ec);
    if (!ec) acceptor.listen(asio::socket_base::max_listen_connections, ec);
    if (ec) return std::unexpected("the media server cannot listen: " + ec.message());
    port = acceptor.local_endpoint().port();
    asio::co_spawn(io, accept_loop(), asio::detached);
    return {};
  }

  // Closes the listener and cuts every connection; each runs to its end on the thread.
  void cut_all() {
    beast::error_code ignored;
    acceptor.close(ignored);
    for (auto& [id, cut] : open) cut();
  }

  // Runs `fn` on the server's thread and waits for it.
  template <class Fn>
  auto on_thread(Fn fn) {
    std::promise<decltype(fn())> done;
    auto result = done.get_future();
    asio::post(io, [&] { done.set_value(fn()); });
    return result.get();
  }
};

std::expected<std::unique_ptr<MediaServer>, std::string> MediaServer::start(MediaOptions options) {
  auto impl = std::make_unique<Impl>();
  auto* raw = impl.get();
  if (auto made = impl->make_sfu(); !made) return std::unexpected(made.error());
  if (auto listening = impl->listen(options.port); !listening) return std::unexpected(listening.error());
  asio::co_spawn(impl->io, impl->speaker_loop(), asio::detached);
  impl->work.emplace(impl->io.get_executor());
  impl->thread = std::thread([raw] { raw->io.run(); });
  return std::unique_ptr<MediaServer>(new MediaServer(std::move(impl)));
}

MediaServer::MediaServer(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

// Every connection is cut and runs to its end, leaving its room, before the rooms go.
MediaServer::~MediaServer() {
  impl_->on_thread([this] {
    impl_->stopping = true;
    impl_->cut_all();
    return 0;
  });
  impl_->work.reset();
  impl_->thread.join();
  impl_->sfu.reset();
}

std::expected<void, std::string> MediaServer::restart() {
  impl_->on_thread([this] {
    impl_->cut_all();
    return 0;
  });
  // after the cut connections' handlers: what they still tell the rooms reaches the new ones,
  // which know none of them
  return impl_->on_thread([this]() -> std::expected<void, std::string> {
    impl_->sfu.reset();
    if (auto made = impl_->make_sfu(); !made) return made;
    return impl_->listen(impl_->port);
  });
}

std::uint16_t MediaServer::port() const { return impl_->port; }

std::string MediaServer::url() const { return "ws://127.0.0.1:" + std::to_string(impl_->port); }

std::string MediaServer::grant(std::string identity, std::string name, std::string room,
                               std::chrono::seconds lifetime) const {
  return impl_->key.sign(Grant{.identity = std::move(identity),
                               .name = std::move(name),
                               .room = std::move(room),
                               .expires = std::chrono::system_clock::now() + lifetime});
}

std::expected<void, std::string> MediaServer::add_tone(std::string identity, std::string name, std::string room,
                                                       double hz) {
  Grant grant{.identity = std::move(identity), .name = std::move(name), .room = std::move(room), .expires = {}};
  return impl_->on_thread([&] { return impl_->sfu->add_tone(grant, hz); });
}

std::expected<void, std::string> MediaServer::add_pattern(const std::string& identity, const std::string& room,
                                                          int width, int height, int fps) {
  return impl_->on_thread([&] { return impl_->sfu->add_pattern(identity, room, width, height, fps); });
}

void MediaServer::remove(const std::string& identity, const std::string& room) {
  impl_->on_thread([&] {
    impl_->sfu->remove(identity, room);
    return 0;
  });
}

std::size_t MediaServer::refused_messages() const { return impl_->refused.load(); }

}  // namespace qm::testserver::media
