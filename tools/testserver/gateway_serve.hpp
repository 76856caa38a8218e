#pragma once
// The hand-over from the test server's HTTP loop to its gateway (Beast types; included only
// by the server's own translation units).

#include <boost/asio/awaitable.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <string>

#include "testserver/gateway.hpp"

namespace qm::testserver {

using GatewayRequest = boost::beast::http::request<boost::beast::http::string_body>;

bool is_gateway_upgrade(const GatewayRequest& request);

boost::asio::awaitable<void> serve_gateway(boost::beast::ssl_stream<boost::beast::tcp_stream> stream,
                                           GatewayRequest request, Gateway& gateway, std::string token);

}  // namespace qm::testserver
