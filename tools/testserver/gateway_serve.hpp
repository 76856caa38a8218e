#pragma once
// The hand-over from the test server's HTTP loop to its gateway and relay (Beast types; included only
// by the server's own translation units).

#include <boost/asio/awaitable.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <functional>
#include <optional>
#include <string>

#include "testserver/gateway.hpp"
#include "testserver/relay.hpp"

namespace qm::testserver {

using GatewayRequest = boost::beast::http::request<boost::beast::http::string_body>;

bool is_gateway_upgrade(const GatewayRequest& request);

// Who an authorization value signs in: the token its frames are sealed with and the user id
// (empty for the main token); none when it names no one.
struct GatewayCaller {
  std::string token;
  std::string user_id;
};
using CallerLookup = std::function<std::optional<GatewayCaller>(const std::string* authorization)>;

boost::asio::awaitable<void> serve_gateway(boost::beast::ssl_stream<boost::beast::tcp_stream> stream,
                                           GatewayRequest request, Gateway& gateway, CallerLookup callers);

bool is_relay_upgrade(const GatewayRequest& request);

boost::asio::awaitable<void> serve_relay(boost::beast::ssl_stream<boost::beast::tcp_stream> stream,
                                         GatewayRequest request, Relay& relay, CallerLookup callers);

}  // namespace qm::testserver
