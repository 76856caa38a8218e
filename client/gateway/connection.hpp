#pragma once
// One open gateway WebSocket connection over TLS, and the handshake that opens it. The
// WebSocket library stays inside connection.cpp; this header shows what the loop needs.
//
// The handshake sends the standard upgrade request with "x-vantrel-seal: v1" and the
// authorisation value, and returns the request's generated "sec-websocket-key" as the
// connection key that names the frame sealers. The server's certificate is verified against
// the trusted roots and the host name.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/runtime.hpp"

namespace qm::gateway {

struct ConnectFailure {
  // The server's answer to the upgrade when it was not 101.
  std::optional<unsigned> http_status;
  // What went wrong, for logs; never holds the authorisation value.
  std::string text;
  // The attempt ran into its own time limit.
  bool timed_out = false;
};

// The largest message the gateway accepts, sealing included; a longer one ends the session.
inline constexpr std::size_t kMaxMessageSize = 16u * 1024 * 1024;

// Every byte a visible ASCII character or a horizontal tab.
bool valid_authorization(std::string_view value);

class Connection {
 public:
  struct Message {
    // Closed: a close frame arrived (whatever happened to the transport after it); TooLarge:
    // a message longer than kMaxMessageSize; Failed: a read error or the stream's end.
    enum class Kind { Text, Binary, Closed, TooLarge, Failed } kind = Kind::Failed;
    std::vector<std::uint8_t> data;
    // For Closed: the close code, none when the close frame carried none.
    std::optional<std::uint16_t> close_code;
    // For Failed: what went wrong, for logs.
    std::string error;
  };

  struct Impl;
  explicit Connection(std::unique_ptr<Impl> impl);
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  // The next message; pings and pongs are answered and skipped inside. One read at a time.
  runtime::Task<Message> read();
  // One binary message, written whole; the error's text when the connection failed. One
  // write at a time (a read may be outstanding meanwhile).
  runtime::Task<std::expected<void, std::string>> write_binary(std::span<const std::uint8_t> bytes);
  // A binary message of `size` bytes goes out in as few pieces as one of a whole number of the
  // library's 4 KiB write buffers: each piece is one masked frame, TLS record and send, so a
  // message a little past that number would cost a whole extra piece.
  void fit_writes_to(std::size_t size);
  // Sends what the last writes left in the socket at once: a small message is otherwise held
  // back while an earlier one is not yet acknowledged (Nagle's algorithm, which stays on for
  // the writes that follow, so that a stream of pieces still goes out coalesced).
  void push_now();
  // Whether more of the peer's bytes wait already (decrypted or on the socket), so that the
  // next read is likely to go on without waiting for the network.
  bool input_waiting() const;
  // Closes the socket at once; outstanding operations end with an error.
  void close_now();
  // Sends a close message, waits for the closing handshake (bounded by the handshake time-out)
  // and closes the socket.
  runtime::Task<> close();

 private:
  std::unique_ptr<Impl> impl_;
};

struct Opened {
  std::shared_ptr<Connection> connection;
  std::string connection_key;
};

// `limit` bounds the whole attempt (it is also enforced by the caller's own timer). Without
// `sealed_exchange` the request carries only the authorisation value beyond the standard
// upgrade headers (the relay, whose frames are protected end to end).
runtime::Task<std::expected<Opened, ConnectFailure>> connect_websocket(std::string address, std::string authorization,
                                                                       std::filesystem::path base_folder,
                                                                       std::chrono::milliseconds limit,
                                                                       bool sealed_exchange = true);

}  // namespace qm::gateway
