// The network side of the test server: Beast over TLS on 127.0.0.1, one coroutine per
// connection, all on one thread of its own.

#include "testserver/test_server.hpp"

#include <array>
#include <atomic>
#include <boost/asio.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <fstream>
#include <sstream>
#include <thread>

#include "protocol/exchange.hpp"
#include "testserver/certificate.hpp"
#include "testserver/gateway_serve.hpp"
#include "testserver/service.hpp"
#include "wire/random.hpp"
#include "wire/text.hpp"

namespace qm::testserver {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace ssl = asio::ssl;
using tcp = asio::ip::tcp;

// io is declared first so that it is destroyed after the acceptor and the timer, which refer to
// it. The connection coroutines use this object through plain pointers and references, so it must
// outlive the running thread.
struct TestServer::Impl {
  explicit Impl(std::string token) : service(std::move(token)) {}

  // The hint of 1 tells Asio that a single thread runs this context.
  asio::io_context io{1};
  ssl::context tls{ssl::context::tls_server};
  tcp::acceptor acceptor{io};
  asio::steady_timer lifetime{io};
  Service service;
  Gateway gateway;
  Relay relay;
  std::uint16_t port = 0;
  // Atomic because connections() may read it from another thread while the server counts.
  std::atomic<std::size_t> accepted{0};
  std::filesystem::path certificate_path;
  std::thread thread;

  asio::awaitable<void> serve(beast::ssl_stream<beast::tcp_stream> stream);
  asio::awaitable<void> accept_loop();
};

namespace {

std::string random_token() {
  std::array<std::uint8_t, 24> raw{};
  wire::fill_random(raw);
  return "qm-test-" + wire::to_hex(raw);
}

// A reply a whole-message writer cannot give: no length, a cut-off body, a stall. The
// connection ends with it.
template <class Stream>
asio::awaitable<void> write_framed(Stream& stream, const Outgoing& out) {
  // The reason phrase is left empty, but the space after the status still has to be there.
  std::string head = "HTTP/1.1 " + std::to_string(out.status) + " \r\n";
  for (const auto& [name, value] : out.headers) head += name + ": " + value + "\r\n";
  // The full body size is announced even if less is sent: with a 100-byte body and a cut of 40,
  // the client is promised 100 bytes and gets 40.
  head += out.framing == Framing::Chunked ? "Transfer-Encoding: chunked\r\n"
                                          : "Content-Length: " + std::to_string(out.body.size()) + "\r\n";
  head += "Connection: close\r\n\r\n";
  co_await asio::async_write(stream, asio::buffer(head), asio::use_awaitable);
  std::string_view body = out.body;
  if (out.framing == Framing::Chunked) {
    constexpr std::size_t kPiece = 16 * 1024;
    // 40000 bytes go out as pieces of 16384, 16384 and 7232, with the sizes written in hex as
    // 4000, 4000 and 1c40. An empty body skips the loop, since a chunk of size zero would already
    // mean the end.
    for (std::size_t at = 0; at < body.size(); at += kPiece) {
      std::string_view piece = body.substr(at, kPiece);
      std::string size = (std::stringstream() << std::hex << piece.size()).str() + "\r\n";
      // These buffers only point at size and piece, which live in the coroutine's frame until the
      // write is done.
      std::array<asio::const_buffer, 3> chunk{asio::buffer(size), asio::buffer(piece), asio::buffer("\r\n", 2)};
      co_await asio::async_write(stream, chunk, asio::use_awaitable);
    }
    co_await asio::async_write(stream, asio::buffer("0\r\n\r\n", 5), asio::use_awaitable);
    co_return;
  }
  co_await asio::async_write(stream, asio::buffer(body.substr(0, std::min(out.cut, body.size()))), asio::use_awaitable);
  if (out.framing == Framing::Stalled) {
    // Held open until the client gives up (or the lowest layer's time-out ends it).
    beast::get_lowest_layer(stream).expires_after(std::chrono::seconds(60));
    char sink[64];
    // The loop has no exit of its own: the read that fails throws, and the catch in serve ends the
    // connection. The time limit is set once, so data from the client does not extend it.
    for (;;) co_await stream.async_read_some(asio::buffer(sink), asio::use_awaitable);
  }
}

}  // namespace

// Handles the requests of one connection in turn until the client wants it closed, a fault ends
// it, or an upgrade hands the stream to the gateway or relay for good.
asio::awaitable<void> TestServer::Impl::serve(beast::ssl_stream<beast::tcp_stream> stream) {
  try {
    beast::get_lowest_layer(stream).expires_after(std::chrono::seconds(30));
    co_await stream.async_handshake(ssl::stream_base::server, asio::use_awaitable);
    // Kept across requests, because a read may already have taken in the start of the next one.
    beast::flat_buffer buffer;
    for (;;) {
      // A parser is good for one message, so each request gets a new one.
      http::request_parser<http::string_body> parser;
      // Raises Beast's default limit of 1 MiB for a request body. A larger body makes the read
      // throw, which ends the connection without a reply.
      parser.body_limit(64 * 1024 * 1024);
      // Set afresh for each request; it goes on counting while the reply is made and written.
      beast::get_lowest_layer(stream).expires_after(std::chrono::seconds(30));
      co_await http::async_read(stream, buffer, parser, asio::use_awaitable);
      if (is_gateway_upgrade(parser.get()) || is_relay_upgrade(parser.get())) {
        // A revoked main token matches no credentials. (Named: g++ 12 destroys temporaries of
        // a co_await expression twice.)
        CallerLookup callers = [this](const std::string* authorization) -> std::optional<GatewayCaller> {
          auto c = service.caller(authorization);
          if (!c) return std::nullopt;
          return GatewayCaller{c->token, c->user_id};
        };
        if (is_relay_upgrade(parser.get()))
          co_await serve_relay(std::move(stream), parser.release(), relay, std::move(callers));
        else
          co_await serve_gateway(std::move(stream), parser.release(), gateway, std::move(callers));
        // The stream has been moved away, so it cannot be read from or shut down here any more.
        co_return;
      }
      auto& req = parser.get();
      Incoming in{std::string(req.method_string()), std::string(req.target()), {}, std::move(req.body())};
      for (const auto& field : req)
        in.headers.emplace_back(std::string(field.name_string()), std::string(field.value()));
      // Read before the request goes out of scope at the end of the round, and needed both for the
      // reply and for the decision to go on.
      bool keep_alive = req.keep_alive();

      Outgoing out = service.respond(std::move(in));
      if (out.drop) co_return;
      if (out.delay.count() > 0) {
        // Waiting on a timer suspends this connection alone; the others go on.
        asio::steady_timer wait(co_await asio::this_coro::executor, out.delay);
        co_await wait.async_wait(asio::use_awaitable);
      }
      if (out.framing != Framing::Length) {
        co_await write_framed(stream, out);
        // These replies announce "Connection: close" or break off, so the connection is not used
        // again.
        co_return;
      }
      http::response<http::string_body> res{static_cast<http::status>(out.status), 11};
      for (auto& [name, value] : out.headers) res.set(name, value);
      res.keep_alive(keep_alive);
      // A 204 must have neither a body nor a Content-Length, which prepare_payload could add.
      if (out.status != 204) {
        res.body() = std::move(out.body);
        res.prepare_payload();
      }
      co_await http::async_write(stream, res, asio::use_awaitable);
      if (!keep_alive) break;
    }
    // A client need not answer the TLS close, so the wait for it is kept short.
    beast::get_lowest_layer(stream).expires_after(std::chrono::seconds(2));
    co_await stream.async_shutdown(asio::use_awaitable);
  } catch (const std::exception&) {
    // A client that went away, a time-out or a truncated close ends only this connection.
  }
}

asio::awaitable<void> TestServer::Impl::accept_loop() {
  for (;;) {
    auto [ec, socket] = co_await acceptor.async_accept(asio::as_tuple(asio::use_awaitable));
    if (ec) co_return;
    ++accepted;
    // Replies and forwarded messages go out at once: with Nagle's algorithm a short one that
    // follows another waits for the client's delayed acknowledgement (40 ms).
    socket.set_option(tcp::no_delay(true), ec);
    // Each connection runs detached, so a slow one does not keep the next from being accepted.
    asio::co_spawn(io, serve(beast::ssl_stream<beast::tcp_stream>(std::move(socket), tls)), asio::detached);
  }
}

// Everything that can fail with an error is done before the thread starts, so an early return only
// has to destroy impl. Each step runs only if the one before left ec clear, which keeps the first
// error for the message.
std::expected<std::unique_ptr<TestServer>, std::string> TestServer::start(Options options) {
  auto credentials = make_throwaway_certificate();
  if (!credentials) return std::unexpected(credentials.error());
  auto impl = std::make_unique<Impl>(options.token.empty() ? random_token() : options.token);
  boost::system::error_code ec;
  impl->tls.use_certificate(asio::buffer(credentials->certificate), ssl::context::asn1, ec);
  if (!ec) impl->tls.use_private_key(asio::buffer(credentials->private_key), ssl::context::asn1, ec);
  if (ec) return std::unexpected("tls: " + ec.message());

  tcp::endpoint endpoint(asio::ip::make_address_v4("127.0.0.1"), options.port);
  impl->acceptor.open(endpoint.protocol(), ec);
  // Lets a new server bind the port while old connections on it are still in TIME_WAIT.
  if (!ec) impl->acceptor.set_option(tcp::acceptor::reuse_address(true), ec);
  if (!ec) impl->acceptor.bind(endpoint, ec);
  if (!ec) impl->acceptor.listen(asio::socket_base::max_listen_connections, ec);
  if (ec) return std::unexpected("listen: " + ec.message());
  // With port 0 the system picks a free one, so the real number is read back. The certificate path
  // below is built from it, which is why binding comes first.
  impl->port = impl->acceptor.local_endpoint().port();

  if (!options.base_folder.empty()) {
    impl->certificate_path = dev_certificate_path(options.base_folder, impl->port);
    if (!write_certificate(impl->certificate_path, credentials->certificate))
      return std::unexpected("cannot write " + impl->certificate_path.string());
  }

  // The pointer stays good when impl is moved into the TestServer, as the object itself stays
  // where it is.
  Impl* raw = impl.get();
  // Lets a transfer id join the relay once its signal has been routed; before that, the relay
  // answers 404.
  raw->gateway.on_routed_signal([raw](const std::string& transfer_id) { raw->relay.route(transfer_id); });
  asio::co_spawn(raw->io, raw->accept_loop(), asio::detached);
  raw->lifetime.expires_after(options.lifetime);
  // Ends a server that was left running. An error means the wait was cancelled, which must not
  // stop io. The thread then finishes by itself, but stop() still has to join it.
  raw->lifetime.async_wait([raw](const boost::system::error_code& e) {
    if (!e) raw->io.stop();
  });
  // The coroutine and the timer are set up before this, so nothing touches io from two threads
  // during start.
  raw->thread = std::thread([raw] { raw->io.run(); });
  return std::unique_ptr<TestServer>(new TestServer(std::move(impl)));
}

TestServer::TestServer(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

TestServer::~TestServer() { stop(); }

// A second call returns at once, because the thread is no longer joinable. The acceptor is closed
// after the join, when the server's thread can no longer be using it. Must not be called from a
// handler: that runs on the server's own thread, which cannot join itself.
void TestServer::stop() {
  if (!impl_ || !impl_->thread.joinable()) return;
  impl_->io.stop();
  impl_->thread.join();
  boost::system::error_code closed;
  impl_->acceptor.close(closed);
  std::error_code ec;
  // The error-code form does not throw if the file is already gone, which matters because the
  // destructor comes through here.
  if (!impl_->certificate_path.empty()) std::filesystem::remove(impl_->certificate_path, ec);
}

std::uint16_t TestServer::port() const { return impl_->port; }
std::string TestServer::base_url() const { return "https://127.0.0.1:" + std::to_string(impl_->port); }
const std::string& TestServer::token() const { return impl_->service.token(); }
const std::filesystem::path& TestServer::certificate_path() const { return impl_->certificate_path; }
Gateway& TestServer::gateway() { return impl_->gateway; }
Relay& TestServer::relay() { return impl_->relay; }
std::string TestServer::add_user(std::string user_id) { return impl_->service.add_user(std::move(user_id)); }

// The main token is a known caller but has an empty user id, so it does not count as a user.
bool TestServer::is_user(const std::string* authorization) const {
  auto caller = impl_->service.caller(authorization);
  return caller && !caller->user_id.empty();
}

void TestServer::set_session_lookup(SessionLookup lookup) { impl_->service.set_session_lookup(std::move(lookup)); }

// Can be called while the server runs, as the service locks its routes. The handler runs on the
// server's one thread, so a handler that blocks holds up the other connections.
void TestServer::route(std::string method, std::string path, Handler handler, bool sealed) {
  impl_->service.route(std::move(method), std::move(path), std::move(handler), sealed);
}
std::vector<std::string> TestServer::routes() const { return impl_->service.routes(); }
void TestServer::set_fault(FaultSwitch fault) { impl_->service.set_fault(std::move(fault)); }
void TestServer::revoke_token(bool revoked) { impl_->service.revoke_token(revoked); }
std::vector<SeenRequest> TestServer::seen() const { return impl_->service.seen(); }
std::size_t TestServer::connections() const { return impl_->accepted.load(); }

}  // namespace qm::testserver
