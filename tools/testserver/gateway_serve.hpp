#pragma once
// The hand-over from the test server's HTTP loop to its gateway and relay, and the steps of
// serving an upgrade that both take (Beast types; included only by the server's own
// translation units).

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "testserver/gateway.hpp"
#include "testserver/relay.hpp"

namespace qm::testserver {

using GatewayRequest = boost::beast::http::request<boost::beast::http::string_body>;
using TlsStream = boost::beast::ssl_stream<boost::beast::tcp_stream>;

inline constexpr auto kTuple = boost::asio::as_tuple(boost::asio::use_awaitable);

// What a seen connection keeps of its upgrade request: the target and every header.
template <class Seen>
void note_request(const GatewayRequest& request, Seen& seen) {
  seen.target = std::string(request.target());
  for (const auto& field : request)
    seen.headers.emplace_back(std::string(field.name_string()), std::string(field.value()));
}

// Answers an upgrade with `status` and a JSON error of code "refused", then closes.
inline boost::asio::awaitable<void> refuse_upgrade(TlsStream& stream, const GatewayRequest& request, unsigned status,
                                                   std::string_view message) {
  namespace http = boost::beast::http;
  http::response<http::string_body> res{static_cast<http::status>(status), request.version()};
  res.set(http::field::content_type, "application/json");
  res.body() = R"({"code":"refused","message":")" + std::string(message) + R"("})";
  res.keep_alive(false);
  res.prepare_payload();
  co_await http::async_write(stream, res, kTuple);
  boost::beast::get_lowest_layer(stream).close();
}

// Accepts the upgrade on `ws` (a WebSocket over the TLS stream) with no time limit on the
// connection from then on; false when the handshake fails.
template <class WebSocket>
boost::asio::awaitable<bool> accept_upgrade(WebSocket& ws, const GatewayRequest& request) {
  boost::beast::get_lowest_layer(ws).expires_never();
  auto [ec] = co_await ws.async_accept(request, kTuple);
  co_return !ec;
}

bool is_gateway_upgrade(const GatewayRequest& request);

// Who an authorization value signs in: the token its frames are sealed with and the user id
// (empty for the main token); none when it names no one.
struct GatewayCaller {
  std::string token;
  std::string user_id;
};
using CallerLookup = std::function<std::optional<GatewayCaller>(const std::string* authorization)>;

boost::asio::awaitable<void> serve_gateway(TlsStream stream, GatewayRequest request, Gateway& gateway,
                                           CallerLookup callers);

bool is_relay_upgrade(const GatewayRequest& request);

boost::asio::awaitable<void> serve_relay(TlsStream stream, GatewayRequest request, Relay& relay, CallerLookup callers);

}  // namespace qm::testserver
