#pragma once
// A signalling client of the test media server for tests: the upgrade to "/rtc" with a token,
// then messages read and written one at a time, blocking.
#include "gateway/beast_websocket.hpp"
// (first: the WebSocket headers with the project's random source)

#include <gtest/gtest.h>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <chrono>
#include <string>

#include "media_protocol/signal.hpp"

namespace qm::testserver::media::testing {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;

struct MediaClient {
  asio::io_context io;
  websocket::stream<beast::tcp_stream> ws{io};

  // The upgrade to "/rtc" with `token` and `more` of the query; the HTTP status on a refusal.
  beast::error_code open(std::uint16_t port, const std::string& token, unsigned* status = nullptr,
                         const std::string& more = "") {
    tcp::resolver resolver(io);
    beast::get_lowest_layer(ws).connect(*resolver.resolve("127.0.0.1", std::to_string(port)).begin());
    beast::get_lowest_layer(ws).expires_after(std::chrono::seconds(20));
    websocket::response_type response;
    beast::error_code ec;
    ws.handshake(response, "127.0.0.1", "/rtc?access_token=" + token + "&auto_subscribe=0" + more, ec);
    if (status) *status = response.result_int();
    beast::get_lowest_layer(ws).expires_never();  // read() bounds its own wait
    ws.binary(true);
    return ec;
  }

  // The next message; a fresh token the server hands out is kept aside in `refreshed`, as a
  // client keeps it for joining again. None comes within `limit` (or the connection ends): a
  // failure, and an empty message.
  livekit::SignalResponse read(std::chrono::seconds limit = std::chrono::seconds(20)) {
    for (;;) {
      beast::flat_buffer buffer;
      beast::error_code ec = asio::error::timed_out;
      bool done = false;
      ws.async_read(buffer, [&](beast::error_code e, std::size_t) {
        ec = e;
        done = true;
      });
      io.restart();
      io.run_for(limit);
      if (!done) {
        beast::get_lowest_layer(ws).socket().cancel();
        io.restart();
        io.run();
        ec = asio::error::timed_out;
      }
      EXPECT_FALSE(ec) << "no message: " << ec.message();
      if (ec) return {};
      auto data = buffer.cdata();
      auto message =
          media_protocol::read_response(std::string_view(static_cast<const char*>(data.data()), data.size()));
      EXPECT_TRUE(message);
      if (!message) return {};
      if (!message->has_refresh_token()) return *message;
      refreshed = message->refresh_token();
    }
  }
  std::string refreshed;

  // Reads until the server closes; the close code it gave.
  websocket::close_code closed() {
    for (;;) {
      beast::flat_buffer buffer;
      beast::error_code ec;
      ws.read(buffer, ec);
      if (ec == websocket::error::closed) return static_cast<websocket::close_code>(ws.reason().code);
      if (ec) return websocket::close_code::none;
    }
  }

  void send(const livekit::SignalRequest& request) { ws.write(asio::buffer(media_protocol::write(request))); }
};

}  // namespace qm::testserver::media::testing
