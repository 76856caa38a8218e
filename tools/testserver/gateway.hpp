#pragma once
// The test server's gateway: WebSocket upgrades at "/api/v1/gateway", answered as planned
// (101, or a refusal with 401, 403, 500, ...), frames sealed both ways under the numbered
// contexts of the connection, and scripted frames, close codes, silence and dropped
// connections. It records every upgrade request and the opened plaintext of every frame the
// client sent. Operation "signal" goes to the newest open connection of its `to` as event
// "signal" with `from` the signed-in sender; a signal to oneself, from the main token or to
// someone offline is answered to the sender as a reject from `to`. A server built on it (the
// demo) sends events to every open connection or to those of some users, builds each
// connection's first frames itself and hears every opened client frame and every close.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "testserver/test_server.hpp"

namespace qm::testserver {

// One thing the gateway does on a connection.
struct GatewayAction {
  enum class Kind {
    Sealed,                // `bytes` sealed under the next server-direction number
    Unsealed,              // `bytes` as a plain text message
    SkipNumber,            // `bytes` sealed under the number after the next one
    OtherContext,          // `bytes` sealed under the client direction's context
    Close,                 // a close frame with `close_code`
    CloseNoCode,           // a close frame without a code
    Drop,                  // the TCP connection closed without a close frame
    Raw,                   // `bytes` as one binary message, unchanged (a record sealed elsewhere)
    CloseThenDrop,         // a close frame with `close_code`, then the TCP connection closed at once
    CloseThenDropOnReply,  // the same, but closed when the client's close reply arrives, without
                           // a TLS close_notify
  };
  Kind kind = Kind::Sealed;
  std::string bytes;
  std::uint16_t close_code = 1000;

  static GatewayAction sealed(std::string plaintext) { return {Kind::Sealed, std::move(plaintext)}; }
  static GatewayAction unsealed(std::string text) { return {Kind::Unsealed, std::move(text)}; }
  static GatewayAction skip_number(std::string plaintext) { return {Kind::SkipNumber, std::move(plaintext)}; }
  static GatewayAction other_context(std::string plaintext) { return {Kind::OtherContext, std::move(plaintext)}; }
  static GatewayAction close(std::uint16_t code) { return {Kind::Close, {}, code}; }
  static GatewayAction close_without_code() { return {Kind::CloseNoCode, {}}; }
  static GatewayAction drop() { return {Kind::Drop, {}}; }
  static GatewayAction raw(std::string bytes) { return {Kind::Raw, std::move(bytes)}; }
  static GatewayAction close_then_drop(std::uint16_t code) { return {Kind::CloseThenDrop, {}, code}; }
  static GatewayAction close_then_drop_on_reply(std::uint16_t code) { return {Kind::CloseThenDropOnReply, {}, code}; }
};

// How the gateway answers one upgrade.
struct GatewayPlan {
  unsigned status = 101;  // anything else refuses the upgrade with that status
  std::vector<GatewayAction> on_open;
  bool ack_heartbeats = false;  // answer each heartbeat with {"t":"heartbeat_ack"}
};

// One upgrade request and what followed it.
struct GatewayConnection {
  std::string target;
  HeaderList headers;
  std::string key;  // the request's sec-websocket-key
  unsigned status = 0;
  std::string user_id;                // who signed in; empty for the main token
  std::vector<std::string> received;  // opened client frames, in order
  std::vector<std::chrono::steady_clock::time_point> received_at;
  bool unopened_frame = false;  // a client frame that did not open
  bool ended = false;

  const std::string* header(std::string_view name) const;
};

class Gateway {
 public:
  Gateway();
  ~Gateway();
  Gateway(const Gateway&) = delete;
  Gateway& operator=(const Gateway&) = delete;

  // Plans for the next upgrades, one each, in order; with none left an upgrade with the
  // right credentials is accepted and nothing is sent.
  void plan(GatewayPlan plan);
  // How an upgrade is answered when no plan is queued (by default: accepted, nothing sent).
  void set_default_plan(GatewayPlan plan);
  // Done in order on the newest connection that is still open.
  void act(std::vector<GatewayAction> actions);
  // `plaintext` sealed to every open connection whose user `to` accepts (all without `to`),
  // in the order of the calls. The main token's connections have the empty user id.
  void send(std::string plaintext, std::function<bool(const std::string& user_id)> to = {});
  // The user ids of the open connections (one per connection).
  std::vector<std::string> open_users() const;
  // Frames sealed to each accepted connection after the plan's own, made when it opens.
  void on_open(std::function<std::vector<std::string>(const std::string& user_id)> opening);
  // Called with every opened client frame (on the server's thread), and when a connection ends.
  void on_frame(std::function<void(const std::string& user_id, const std::string& plaintext)> observer);
  void on_close(std::function<void(const std::string& user_id)> observer);
  std::vector<GatewayConnection> connections() const;
  // How many upgrade requests arrived so far.
  std::size_t upgrades() const;
  // Called with the transfer id of every signal routed between two users.
  void on_routed_signal(std::function<void(const std::string& transfer_id)> observer);
  // Waits until `done` holds for the connections, at most `limit`; whether it held.
  bool wait_for(const std::function<bool(const std::vector<GatewayConnection>&)>& done,
                std::chrono::milliseconds limit = std::chrono::seconds(20)) const;

  struct State;
  State& state() { return *state_; }

 private:
  std::unique_ptr<State> state_;
};

}  // namespace qm::testserver
