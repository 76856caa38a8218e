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
#include <boost/asio/ssl.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <deque>
#include <future>
#include <iostream>
#include <map>
#include <optional>
#include <thread>
#include <variant>

#include "media_protocol/signal.hpp"
#include "testserver/certificate.hpp"
#include "testserver/media/sfu.hpp"
#include "testserver/test_server.hpp"

namespace qm::testserver::media {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace ssl = asio::ssl;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;
using TlsStream = beast::ssl_stream<beast::tcp_stream>;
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

// Where the room's messages for one participant go: the outbox of their signalling
// connection, or while that is lost, a hold for the connection that resumes it.
struct Line {
  std::string identity, room;
  std::shared_ptr<Outbox> outbox;  // none while away
  std::deque<std::string> held;
  bool closed = false;                       // the room ended the participant's connection: not to be resumed
  bool losing = false;                       // what the connection brings is dropped unread (lose_requests)
  std::function<void()> cut;                 // cuts the connection as a lost network would
  std::optional<asio::steady_timer> expiry;  // while away: the end of the wait for a resume
  static constexpr std::size_t kHeldLimit = 4096;

  void send(std::string frame) {
    if (outbox)
      outbox->push(std::move(frame));
    else if (held.size() < kHeldLimit)
      held.push_back(std::move(frame));
    else
      closed = true;  // too much missed to catch up on: the participant joins from the start
  }
  void close() {
    closed = true;
    if (outbox) outbox->close();
  }
};

}  // namespace

struct MediaServer::Impl {
  asio::io_context io;
  tcp::acceptor acceptor{io};
  std::uint16_t port = 0;
  std::optional<ssl::context> tls;         // with TLS: the server's certificate and key
  std::filesystem::path certificate_path;  // where the clients find the certificate
  TokenKey key = TokenKey::random();
  std::unique_ptr<Sfu> sfu;
  std::atomic<std::size_t> refused{0};
  bool stopping = false;
  std::optional<asio::executor_work_guard<asio::io_context::executor_type>> work;
  std::thread thread;
  // How to cut each open connection, for the server's stop.
  std::map<std::size_t, std::function<void()>> open;
  std::size_t next_open = 0;
  std::chrono::milliseconds resume_window{0};
  // participant sid → their line: while connected, and while away within the resume window
  std::map<std::string, std::shared_ptr<Line>> connected, away;
  std::function<void(const std::string&, const std::string&)> left;  // MediaServer::on_left

  // Takes the participant of `line` out of the room and tells whoever asked, unless the same
  // identity is back in the room on another line.
  void leave(const std::string& sid, const Line& line) {
    sfu->leave(sid);
    for (const auto* lines : {&connected, &away})
      for (const auto& [other, l] : *lines)
        if (l->identity == line.identity && l->room == line.room) return;
    if (left) left(line.identity, line.room);
  }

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
      if (tls)
        asio::co_spawn(io, serve_tls(std::move(socket)), asio::detached);
      else
        asio::co_spawn(io, serve(beast::tcp_stream(std::move(socket))), asio::detached);
    }
  }

  asio::awaitable<void> serve_tls(tcp::socket socket) {
    TlsStream stream(std::move(socket), *tls);
    auto held = hold(beast::get_lowest_layer(stream).socket());
    beast::get_lowest_layer(stream).expires_after(std::chrono::seconds(10));
    if (auto [ec] = co_await stream.async_handshake(ssl::stream_base::server, kTuple); ec) {
      note("TLS handshake failed: " + ec.message());
      co_return;
    }
    held.reset();
    co_await serve(std::move(stream));
  }

  template <class Stream>
  asio::awaitable<void> reply(Stream& stream, const http::request<http::string_body>& request, http::status status,
                              std::string_view body) {
    http::response<http::string_body> res{status, request.version()};
    res.set(http::field::content_type, "text/plain; charset=utf-8");
    res.set(http::field::access_control_allow_origin, "*");
    res.body() = std::string(body);
    res.keep_alive(false);
    res.prepare_payload();
    co_await http::async_write(stream, res, kTuple);
    beast::error_code ignored;
    beast::get_lowest_layer(stream).socket().shutdown(tcp::socket::shutdown_both, ignored);
  }

  template <class Stream>
  asio::awaitable<void> serve(Stream stream) {
    auto held = hold(beast::get_lowest_layer(stream).socket());
    beast::flat_buffer buffer;
    http::request_parser<http::string_body> parser;
    parser.header_limit(16 * 1024);
    parser.body_limit(0);
    beast::get_lowest_layer(stream).expires_after(std::chrono::seconds(10));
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

  template <class Stream>
  asio::awaitable<void> signalling(Stream stream, const http::request<http::string_body>& request, Grant grant) {
    beast::get_lowest_layer(stream).expires_never();
    websocket::stream<Stream> ws(std::move(stream));
    auto held = hold(beast::get_lowest_layer(ws).socket());
    ws.read_message_max(media_protocol::kMaxSignalBytes);
    ws.set_option(websocket::stream_base::timeout::suggested(beast::role_type::server));
    if (auto [ec] = co_await ws.async_accept(request, kTuple); ec) co_return;
    ws.binary(true);

    auto outbox = std::make_shared<Outbox>(io.get_executor());
    std::string target(request.target());
    std::string sid;
    std::shared_ptr<Line> line;
    if (query_value(target, "reconnect") == "1") {
      sid = query_value(target, "sid");
      line = resumed(sid, grant);
      if (!line) {
        // unknown here (gone, or the server restarted): the client is to join from the start
        note("resume of " + grant.identity + " refused");
        livekit::SignalResponse leave;
        leave.mutable_leave()->set_can_reconnect(true);
        leave.mutable_leave()->set_reason(livekit::STATE_MISMATCH);
        leave.mutable_leave()->set_action(livekit::LeaveRequest::RECONNECT);
        std::string frame = media_protocol::write(leave);
        co_await ws.async_write(asio::buffer(frame), kTuple);
        co_await ws.async_close(websocket::close_code::normal, kTuple);
        co_return;
      }
      livekit::SignalResponse answer;
      answer.mutable_reconnect()->mutable_server_info()->set_version("1.9.0");
      answer.mutable_reconnect()->mutable_server_info()->set_protocol(16);
      outbox->push(media_protocol::write(answer));
      // what the old connection had not written yet, then what was held while away
      if (line->outbox) {
        for (auto& frame : line->outbox->frames) outbox->push(std::move(frame));
        line->outbox->frames.clear();
      }
      for (auto& frame : line->held) outbox->push(std::move(frame));
      line->held.clear();
      line->outbox = outbox;
      line->losing = false;
    } else {
      line = std::make_shared<Line>();
      line->identity = grant.identity;
      line->room = grant.room;
      line->outbox = outbox;
      sid = sfu->join(
          grant,
          Link{.send = [line](const livekit::SignalResponse& response) { line->send(media_protocol::write(response)); },
               .close = [line] { line->close(); }});
    }
    line->cut = [&ws] {
      beast::error_code ignored;
      beast::get_lowest_layer(ws).socket().close(ignored);
    };
    connected[sid] = line;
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
    // a connection whose line a resume took over leaves the participant to it
    if (line->outbox == outbox) {
      connected.erase(sid);
      line->outbox.reset();
      line->cut = nullptr;
      if (stopping)
        sfu->leave(sid);
      else if (!why.empty() || line->closed || !park(sid, line))
        leave(sid, *line);
    }
    if (ws.is_open()) {
      auto code = why.empty()
                      ? websocket::close_code::normal
                      : (why == "too large" ? websocket::close_code::too_big : websocket::close_code::policy_error);
      co_await ws.async_close(code, kTuple);
    }
  }

  // Keeps a participant whose connection was lost in the room for the resume window; false
  // when there is none.
  bool park(const std::string& sid, const std::shared_ptr<Line>& line) {
    if (resume_window <= std::chrono::milliseconds(0)) return false;
    line->expiry.emplace(io, resume_window);
    line->expiry->async_wait([this, sid, weak = std::weak_ptr<Line>(line)](boost::system::error_code ec) {
      auto it = away.find(sid);
      if (ec || it == away.end() || it->second != weak.lock()) return;
      auto line = std::move(it->second);
      away.erase(it);
      leave(sid, *line);
    });
    away[sid] = line;
    return true;
  }

  // The line of the participant whom `grant` may resume: away, taken out of the wait, or still
  // connected as far as the server knows (the client gave the connection up first), cut; none
  // when there is no such one.
  std::shared_ptr<Line> resumed(const std::string& sid, const Grant& grant) {
    auto it = away.find(sid);
    auto still = connected.find(sid);
    std::shared_ptr<Line> line = it != away.end() ? it->second : still != connected.end() ? still->second : nullptr;
    if (!line || line->closed || line->identity != grant.identity || line->room != grant.room || !sfu->has(sid))
      return nullptr;
    if (it != away.end()) {
      away.erase(it);
      line->expiry.reset();
    } else if (line->cut) {
      line->cut();
      line->cut = nullptr;
    }
    return line;
  }

  // Ends every wait for a resume (the rooms are going).
  void forget_away() {
    for (auto& [sid, line] : away) line->expiry.reset();
    away.clear();
  }

  // Returns why the connection ends for bad input; empty when the page went or left.
  template <class Stream>
  asio::awaitable<std::string> read_loop(websocket::stream<Stream>& ws, const std::string& sid) {
    for (;;) {
      beast::flat_buffer frame;
      auto [ec, n] = co_await ws.async_read(frame, kTuple);
      if (ec == websocket::error::message_too_big) co_return "too large";
      if (ec) co_return "";
      if (!ws.got_binary()) co_return "a text message";
      auto data = frame.cdata();
      auto message = media_protocol::read_request(std::string_view(static_cast<const char*>(data.data()), data.size()));
      if (!message) co_return message.error().reason;
      // Once the room has ended the participant's connection (a removal), what the client still
      // sends is no fault of theirs: it is dropped, so that the room's last word and the close
      // go out as written rather than cut short.
      if (auto line = connected.find(sid); line != connected.end() && (line->second->losing || line->second->closed))
        continue;
      if (auto ok = sfu->request(sid, *message); !ok) co_return ok.error();
    }
  }

  template <class Stream>
  asio::awaitable<std::string> write_loop(websocket::stream<Stream>& ws, Outbox& outbox) {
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
  impl->resume_window = options.resume_window;
  std::optional<Credentials> credentials;
  if (options.tls) {
    auto made = make_throwaway_certificate(options.tls->names);
    if (!made) return std::unexpected(made.error());
    credentials = std::move(*made);
    boost::system::error_code ec;
    impl->tls.emplace(ssl::context::tls_server);
    impl->tls->use_certificate(asio::buffer(credentials->certificate), ssl::context::asn1, ec);
    if (!ec) impl->tls->use_private_key(asio::buffer(credentials->private_key), ssl::context::asn1, ec);
    if (ec) return std::unexpected("the media server's certificate does not load: " + ec.message());
  }
  if (auto made = impl->make_sfu(); !made) return std::unexpected(made.error());
  if (auto listening = impl->listen(options.port); !listening) return std::unexpected(listening.error());
  if (credentials) {
    impl->certificate_path = dev_certificate_path(options.tls->base_folder, impl->port);
    if (!write_certificate(impl->certificate_path, credentials->certificate))
      return std::unexpected("cannot write " + impl->certificate_path.string());
  }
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
    impl_->forget_away();
    return 0;
  });
  impl_->work.reset();
  impl_->thread.join();
  impl_->sfu.reset();
  std::error_code ignored;
  if (!impl_->certificate_path.empty()) std::filesystem::remove(impl_->certificate_path, ignored);
}

std::expected<void, std::string> MediaServer::restart() {
  impl_->on_thread([this] {
    impl_->cut_all();
    return 0;
  });
  // after the cut connections' handlers: what they still tell the rooms reaches the new ones,
  // which know none of them
  return impl_->on_thread([this]() -> std::expected<void, std::string> {
    impl_->forget_away();
    impl_->sfu.reset();
    if (auto made = impl_->make_sfu(); !made) return made;
    return impl_->listen(impl_->port);
  });
}

std::uint16_t MediaServer::port() const { return impl_->port; }

std::string MediaServer::url() const {
  return (impl_->tls ? "wss://127.0.0.1:" : "ws://127.0.0.1:") + std::to_string(impl_->port);
}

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

bool MediaServer::drop_signalling(const std::string& identity, const std::string& room) {
  return impl_->on_thread([&] {
    for (auto& [sid, line] : impl_->connected)
      if (line->identity == identity && line->room == room && line->cut) {
        line->cut();
        return true;
      }
    return false;
  });
}

bool MediaServer::cut_media(const std::string& identity, const std::string& room) {
  return impl_->on_thread([&] { return impl_->sfu->cut_media(identity, room); });
}

bool MediaServer::lose_requests(const std::string& identity, const std::string& room) {
  return impl_->on_thread([&] {
    for (auto& [sid, line] : impl_->connected)
      if (line->identity == identity && line->room == room && line->outbox) {
        line->losing = true;
        return true;
      }
    return false;
  });
}

void MediaServer::on_left(std::function<void(const std::string&, const std::string&)> fn) {
  impl_->on_thread([&] {
    impl_->left = std::move(fn);
    return 0;
  });
}

std::size_t MediaServer::refused_messages() const { return impl_->refused.load(); }

}  // namespace qm::testserver::media
