// The WebSocket side of the gateway client: Beast over OpenSSL. Beast costs a lot of compile
// time and memory, so only this file and the media rooms' signalling socket include it.

#include "gateway/connection.hpp"

// g++ 12 takes Asio's sized delete of a coroutine frame for a mismatch with its allocation.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif

// Before any other Beast header.
#include "gateway/beast_websocket.hpp"

#include <algorithm>
#include <boost/asio/as_tuple.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/ssl.hpp>
#include <cstdio>
#include <cstdlib>

#include "gateway/secure_ws.hpp"
#include "gateway/tls_client.hpp"

namespace qm::gateway {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace ssl = asio::ssl;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;

namespace {

constexpr auto kTuple = asio::as_tuple(asio::use_awaitable);

[[noreturn]] void broken(const char* what) {
  std::fprintf(stderr, "%s\n", what);
  std::abort();
}

ConnectFailure failure(std::string_view stage, const boost::system::error_code& ec) {
  ConnectFailure f;
  f.timed_out = ec == beast::error::timeout;
  f.text = std::string(stage) + ": " + ec.message();
  return f;
}

}  // namespace

bool valid_authorization(std::string_view value) {
  for (unsigned char c : value)
    if (c != '\t' && (c < 0x20 || c > 0x7e)) return false;
  return true;
}

struct Connection::Impl {
  Impl(const asio::any_io_executor& ex, std::shared_ptr<ssl::context> settings)
      : tls(std::move(settings)), ws(ex, *tls) {
    // The library answers a close frame and then ends the TLS session; the server may drop
    // the connection during either step. The close frame that arrived decides all the same.
    ws.control_callback([this](websocket::frame_type kind, beast::string_view) {
      if (kind == websocket::frame_type::close) close_received = true;
    });
  }
  std::shared_ptr<ssl::context> tls;
  websocket::stream<beast::ssl_stream<beast::tcp_stream>> ws;
  beast::flat_buffer buffer;
  bool close_received = false;
};

Connection::Connection(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Connection::~Connection() = default;

runtime::Task<Connection::Message> Connection::read() {
  Message out;
  impl_->buffer.clear();
  // The size is checked here rather than by the library, whose own refusal ends in a closing
  // handshake that can fail and hide why: reading stops one byte past the largest size.
  boost::system::error_code ec;
  do {
    std::size_t room = kMaxMessageSize + 1 - impl_->buffer.size();
    std::tie(ec, std::ignore) = co_await impl_->ws.async_read_some(impl_->buffer, room, kTuple);
    if (!ec && impl_->buffer.size() > kMaxMessageSize) {
      out.kind = Message::Kind::TooLarge;
      co_return out;
    }
  } while (!ec && !impl_->ws.is_message_done());
  if (ec && impl_->close_received) {
    out.kind = Message::Kind::Closed;
    auto code = impl_->ws.reason().code;
    if (code != websocket::close_code::none) out.close_code = static_cast<std::uint16_t>(code);
    co_return out;
  }
  if (ec) {
    out.error = ec.message();
    co_return out;  // Failed
  }
  out.kind = impl_->ws.got_text() ? Message::Kind::Text : Message::Kind::Binary;
  auto data = impl_->buffer.data();
  const auto* begin = static_cast<const std::uint8_t*>(data.data());
  out.data.assign(begin, begin + data.size());
  impl_->buffer.clear();
  co_return out;
}

runtime::Task<std::expected<void, std::string>> Connection::write_binary(std::span<const std::uint8_t> bytes) {
  auto [ec, n] = co_await impl_->ws.async_write(asio::buffer(bytes.data(), bytes.size()), kTuple);
  if (ec) co_return std::unexpected(ec.message());
  co_return std::expected<void, std::string>{};
}

void Connection::fit_writes_to(std::size_t size) {
  constexpr std::size_t piece = 4096;
  const std::size_t pieces = std::max<std::size_t>(1, size / piece);
  impl_->ws.write_buffer_bytes((size + pieces - 1) / pieces);
}

void Connection::push_now() {
  // Turning the option on sends what waits; turning it off again keeps later writes coalesced.
  auto& socket = beast::get_lowest_layer(impl_->ws).socket();
  boost::system::error_code ignored;
  socket.set_option(tcp::no_delay(true), ignored);
  socket.set_option(tcp::no_delay(false), ignored);
}

bool Connection::input_waiting() const {
  auto& tls = impl_->ws.next_layer();
  if (SSL_pending(tls.native_handle()) > 0) return true;
  boost::system::error_code ec;
  return beast::get_lowest_layer(impl_->ws).socket().available(ec) > 0 && !ec;
}

void Connection::close_now() { beast::get_lowest_layer(impl_->ws).close(); }

runtime::Task<> Connection::close() {
  // Bounded by the stream's handshake time-out.
  co_await impl_->ws.async_close(websocket::close_code::normal, kTuple);
  close_now();
}

runtime::Task<std::expected<Opened, ConnectFailure>> connect_websocket(std::string address, std::string authorization,
                                                                       std::filesystem::path base_folder,
                                                                       std::chrono::milliseconds limit,
                                                                       bool sealed_exchange) {
  // Both checks come before any traffic.
  if (!valid_authorization(authorization)) co_return std::unexpected(ConnectFailure{std::nullopt, "invalid token"});
  auto settings = secure_ws_settings(address, base_folder);
  if (!settings) co_return std::unexpected(ConnectFailure{std::nullopt, settings.error().display()});

  auto tls = client_tls(settings->extra_roots);
  if (!tls) co_return std::unexpected(ConnectFailure{std::nullopt, "tls: a trusted certificate does not load"});
  auto ex = co_await asio::this_coro::executor;
  auto impl = std::make_unique<Connection::Impl>(ex, std::move(tls));
  auto& tls_stream = impl->ws.next_layer();
  if (!expect_server(tls_stream, settings->host, settings->host_is_address))
    co_return std::unexpected(ConnectFailure{std::nullopt, "tls: cannot set the server name"});

  auto& tcp_layer = beast::get_lowest_layer(impl->ws);
  tcp_layer.expires_after(limit);
  tcp::resolver resolver(ex);
  auto [rec, endpoints] = co_await resolver.async_resolve(settings->host, std::to_string(settings->port), kTuple);
  if (rec) co_return std::unexpected(failure("resolve", rec));
  auto [cec, endpoint] = co_await tcp_layer.async_connect(endpoints, kTuple);
  if (cec) co_return std::unexpected(failure("connect", cec));
  // The handshakes are exchanges of small records, each waiting for the last: with Nagle's
  // algorithm a record that follows another unacknowledged one waits for the peer's delayed
  // acknowledgement (40 ms on Linux). The messages after them go out coalesced again.
  boost::system::error_code option_ec;
  tcp_layer.socket().set_option(tcp::no_delay(true), option_ec);
  auto [hec] = co_await tls_stream.async_handshake(ssl::stream_base::client, kTuple);
  if (hec) co_return std::unexpected(failure("tls", hec));

  std::string key;
  bool key_ok = false;
  impl->ws.set_option(websocket::stream_base::decorator([&](websocket::request_type& req) {
    if (sealed_exchange) req.set("x-vantrel-seal", "v1");
    auto generated = req[http::field::sec_websocket_key];
    if (generated.empty()) broken("generated websocket key missing");
    for (unsigned char c : generated)
      if (c != '\t' && (c < 0x20 || c > 0x7e)) broken("generated websocket key");
    key.assign(generated.data(), generated.size());
    key_ok = true;
    req.set(http::field::authorization, authorization);
  }));
  websocket::response_type response;
  auto [wec] = co_await impl->ws.async_handshake(response, settings->host_header, settings->target, kTuple);
  // The decorator refers to this frame; the stream keeps no other use for it.
  impl->ws.set_option(websocket::stream_base::decorator([](websocket::request_type&) {}));
  if (wec == websocket::error::upgrade_declined) {
    ConnectFailure f;
    f.http_status = response.result_int();
    f.text = "the server answered the upgrade with " + std::to_string(response.result_int());
    co_return std::unexpected(std::move(f));
  }
  if (wec) co_return std::unexpected(failure("websocket", wec));
  if (!key_ok) broken("generated websocket key missing");

  tcp_layer.expires_never();
  tcp_layer.socket().set_option(tcp::no_delay(false), option_ec);
  impl->ws.set_option(websocket::stream_base::timeout::suggested(beast::role_type::client));
  impl->ws.binary(true);
  impl->ws.read_message_max(0);  // read() enforces kMaxMessageSize
  co_return Opened{std::make_shared<Connection>(std::move(impl)), std::move(key)};
}

}  // namespace qm::gateway
