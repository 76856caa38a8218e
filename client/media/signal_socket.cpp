// Beast over a plain or a TLS stream, chosen by the address; the TLS settings are the gateway's.
#include "gateway/beast_websocket.hpp"
// (first: the WebSocket headers with the project's random source)
#include "media/signal_socket.hpp"

#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <optional>

#include "api/address.hpp"
#include "api/url.hpp"
#include "gateway/secure_ws.hpp"
#include "gateway/tls_client.hpp"

namespace qm::media {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace ssl = asio::ssl;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;

namespace {

// Awaiting with this token yields the error code as the first tuple element instead of throwing,
// so each step below can turn a failure into a returned reason.
constexpr auto kTuple = asio::as_tuple(asio::use_awaitable);

using Plain = websocket::stream<beast::tcp_stream>;
using Secure = websocket::stream<beast::ssl_stream<beast::tcp_stream>>;

// Where to connect and what to call the server. The resolver takes the bare host, while the HTTP
// Host header needs the brackets of an IPv6 address: "::1" with port "7880" goes with the header
// "[::1]:7880".
struct Endpoint {
  std::string host;  // without brackets
  std::string port;
  std::string host_header;
  bool host_is_address = false;
  gateway::TrustedRoots roots;
};

// Picks the rules by scheme: wss takes its host, port and extra roots from the gateway's settings,
// ws passes only for a loopback host, and any other scheme is refused. The refused text goes
// through printable because it ends up in a message.
std::expected<Endpoint, std::string> endpoint_of(const std::string& text, const std::filesystem::path& base_folder) {
  auto refused = [&] { return std::unexpected("not a media room address: " + printable(text)); };
  auto url = api::Url::parse(text);
  if (!url || !url->has_host()) return refused();
  if (url->scheme == "wss") {
    auto settings = gateway::secure_ws_settings(text, base_folder);
    if (!settings) return refused();
    return Endpoint{settings->host, std::to_string(settings->port),
                    settings->host + ":" + std::to_string(settings->port), settings->host_is_address,
                    std::move(settings->extra_roots)};
  }
  if (url->scheme != "ws") return refused();
  // the token would cross the network in the clear
  if (!api::is_loopback_host(*url)) return std::unexpected("an external media server needs a wss:// address");
  std::string host = url->host;
  // Drops the first and last character: "[::1]" has size 5, so substr(1, 3) leaves "::1".
  if (host.starts_with('[')) host = host.substr(1, host.size() - 2);
  std::string port = std::to_string(url->port_or_known_default().value_or(80));
  return Endpoint{host, port, url->host + ":" + port, true, {}};
}

// Why the server's certificate was refused, as OpenSSL found it.
std::string certificate_refusal(SSL* ssl, const std::string& host) {
  // OpenSSL keeps the verification result on the connection after a failed handshake. A wrong name
  // gets its own wording, since the chain itself may be in order.
  long result = SSL_get_verify_result(ssl);
  if (result == X509_V_ERR_HOSTNAME_MISMATCH || result == X509_V_ERR_IP_ADDRESS_MISMATCH)
    return "the media server's certificate is not for " + host;
  return std::string("the media server's certificate is not trusted: ") + X509_verify_cert_error_string(result);
}

}  // namespace

std::string printable(std::string_view text) {
  std::string out;
  // The cut to 200 bytes comes first, then each control byte becomes one space: "no\nroom" gives
  // "no room". The cast keeps the bytes of UTF-8 text, which are negative where char is signed,
  // from counting as control characters.
  for (char c : text.substr(0, 200)) out += (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) ? ' ' : c;
  return out;
}

// Holds one of the two streams; open fills it before a SignalSocket is made from it, and every
// later method relies on that. Members are destroyed in reverse order, so the context has to stay
// declared above the streams.
struct SignalSocket::Impl {
  std::shared_ptr<ssl::context> tls;  // outlives the stream that uses it
  std::optional<Plain> plain;
  std::optional<Secure> secure;

  // Calls `fn` with whichever stream this is.
  template <class Fn>
  decltype(auto) with(Fn&& fn) {
    // Both calls must give the same type, so a callable passed here returns something common to
    // the two streams, such as the TCP layer or an awaitable.
    return plain ? fn(*plain) : fn(*secure);
  }
};

SignalSocket::SignalSocket(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
// Defined here because unique_ptr needs the complete Impl to delete it.
SignalSocket::~SignalSocket() = default;

runtime::Task<std::expected<std::unique_ptr<SignalSocket>, std::string>> SignalSocket::open(
    std::string url, std::string target, std::filesystem::path base_folder, std::chrono::seconds limit,
    std::size_t max_message) {
  auto endpoint = endpoint_of(url, base_folder);
  if (!endpoint) co_return std::unexpected(endpoint.error());
  auto ex = co_await asio::this_coro::executor;
  auto impl = std::make_unique<Impl>();
  if (url.starts_with("wss:")) {
    impl->tls = gateway::client_tls(endpoint->roots);
    if (!impl->tls) co_return std::unexpected("a trusted certificate does not load");
    impl->secure.emplace(ex, *impl->tls);
    // Has to precede the TLS handshake, which is where the server's name is checked against its
    // certificate.
    if (!gateway::expect_server(impl->secure->next_layer(), endpoint->host, endpoint->host_is_address))
      co_return std::unexpected("cannot name the media server in the TLS handshake");
  } else {
    impl->plain.emplace(ex);
  }
  // The TCP layer is common to both streams and carries the deadline and the connect. The
  // reference stays valid because Impl lives on the heap.
  auto& stream = impl->with([](auto& ws) -> beast::tcp_stream& { return beast::get_lowest_layer(ws); });
  tcp::resolver resolver(ex);
  auto [rec, found] = co_await resolver.async_resolve(endpoint->host, endpoint->port, kTuple);
  if (rec) co_return std::unexpected("cannot reach the media server: " + rec.message());
  // One deadline rather than one per step: the connect, the TLS handshake and the upgrade share
  // it, until settle lifts it.
  stream.expires_after(limit);
  auto [cec, connected] = co_await stream.async_connect(found, kTuple);
  if (cec) co_return std::unexpected("cannot reach the media server: " + cec.message());
  if (impl->secure) {
    auto [tec] = co_await impl->secure->next_layer().async_handshake(ssl::stream_base::client, kTuple);
    SSL* ssl = impl->secure->next_layer().native_handle();
    // A refused certificate and a broken connection both arrive as an error here; only the
    // verification result tells them apart. If the handshake broke before any check, the result is
    // still X509_V_OK and the next line reports the network's error.
    if (tec && SSL_get_verify_result(ssl) != X509_V_OK)
      co_return std::unexpected(certificate_refusal(ssl, endpoint->host));
    if (tec) co_return std::unexpected("cannot reach the media server: " + tec.message());
  }
  websocket::response_type response;
  auto handshake = impl->with([&](auto& ws) {
    // Set before the first read, so that a longer message ends that read with message_too_big,
    // which read reports as TooLarge.
    ws.read_message_max(max_message);
    return ws.async_handshake(response, endpoint->host_header, target, kTuple);
  });
  auto [hec] = co_await std::move(handshake);
  if (hec) {
    // An HTTP answer other than 101 is the server's refusal: status 401 with the body "bad token"
    // reads "the media server refused the join: bad token (HTTP 401)".
    if (response.result_int() != 0 && response.result() != beast::http::status::switching_protocols) {
      std::string why = printable(response.body());
      co_return std::unexpected("the media server refused the join" + (why.empty() ? "" : ": " + why) + " (HTTP " +
                                std::to_string(response.result_int()) + ")");
    }
    co_return std::unexpected("cannot reach the media server: " + hec.message());
  }
  // Applies to outgoing messages only; incoming ones keep their own type, which read passes on.
  impl->with([](auto& ws) { ws.binary(true); });
  co_return std::make_unique<SignalSocket>(std::move(impl));
}

// The TCP deadline from open must go first, or it would still expire and end a running session.
// The WebSocket's own timeouts then take over, and they also bound the closing handshake.
void SignalSocket::settle() {
  impl_->with([](auto& ws) {
    beast::get_lowest_layer(ws).expires_never();
    ws.set_option(websocket::stream_base::timeout::suggested(beast::role_type::client));
  });
}

// Collects one whole message in a buffer of its own, so nothing carries over between calls. Errors
// come back as a kind, never as an exception from the read; a kind left untouched stays Failed.
runtime::Task<SignalSocket::Received> SignalSocket::read() {
  beast::flat_buffer buffer;
  auto reading = impl_->with([&](auto& ws) { return ws.async_read(buffer, kTuple); });
  auto [ec, n] = co_await std::move(reading);
  Received out;
  if (ec == websocket::error::message_too_big) {
    out.kind = Received::Kind::TooLarge;
  } else if (ec == websocket::error::closed) {
    out.kind = Received::Kind::Closed;
    out.data = impl_->with([](auto& ws) { return std::string(ws.reason().reason.c_str()); });
  } else if (ec) {
    out.data = ec.message();
  } else {
    // got_binary speaks of the message just read, so it is asked before another read starts.
    out.kind = impl_->with([](auto& ws) { return ws.got_binary(); }) ? Received::Kind::Binary : Received::Kind::Text;
    auto data = buffer.cdata();
    out.data.assign(static_cast<const char*>(data.data()), data.size());
  }
  co_return out;
}

// Sends the frame as one message without copying it: the caller keeps the string alive and
// unchanged until the task ends.
runtime::Task<std::expected<void, std::string>> SignalSocket::write(const std::string& frame) {
  auto writing = impl_->with([&](auto& ws) { return ws.async_write(asio::buffer(frame), kTuple); });
  auto [ec, n] = co_await std::move(writing);
  if (ec) co_return std::unexpected(ec.message());
  co_return std::expected<void, std::string>{};
}

// The handshake's result is ignored on purpose: whether or not the server answers, the socket is
// closed afterwards.
runtime::Task<> SignalSocket::close() {
  auto closing = impl_->with([](auto& ws) { return ws.async_close(websocket::close_code::normal, kTuple); });
  co_await std::move(closing);
  cut();
}

// Closes the TCP socket beneath TLS and WebSocket, with no goodbye. Errors are dropped, so a
// second call, or close after a cut, does no harm.
void SignalSocket::cut() {
  impl_->with([](auto& ws) {
    beast::error_code ignored;
    beast::get_lowest_layer(ws).socket().close(ignored);
  });
}

}  // namespace qm::media
