#pragma once
// What the test server answers, apart from the network: routes, the sealing of requests and
// replies, and the fault switches.

#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "testserver/test_server.hpp"

namespace qm::testserver {

struct Incoming {
  std::string method;
  std::string target;
  HeaderList headers;
  std::string body;
};

struct Outgoing {
  bool drop = false;  // close the connection without a reply
  std::chrono::milliseconds delay{0};
  unsigned status = 200;
  HeaderList headers;
  std::string body;
  Framing framing = Framing::Length;
  std::size_t cut = 0;
};

class Service {
 public:
  explicit Service(std::string token) : token_(std::move(token)) {}

  const std::string& token() const { return token_; }
  void route(std::string method, std::string path, Handler handler, bool sealed);
  std::vector<std::string> routes() const;
  void set_fault(FaultSwitch fault);
  void revoke_token(bool revoked) { revoked_ = revoked; }
  bool token_revoked() const { return revoked_; }
  // Another signed-in user with a token of its own; returns the token.
  std::string add_user(std::string user_id);
  // The token and user id behind an authorization value ("Bearer " and a known token); none
  // when it names no one or the main token is revoked. The main token's user id is empty.
  struct Caller {
    std::string token;
    std::string user_id;
  };
  std::optional<Caller> caller(const std::string* authorization) const;
  // Where a token that is neither the main one nor an added user's is looked up: a session a
  // server keeps itself (the demo's), or none. A signed-out session's requests are refused with
  // a 401 sealed under its own token, as the client can read it.
  void set_session_lookup(SessionLookup lookup);
  std::vector<SeenRequest> seen() const;

  Outgoing respond(Incoming in);

 private:
  std::optional<Session> session(const std::string* authorization) const;

  struct Route {
    std::string method;
    std::vector<std::string> segments;
    Handler handler;
    bool sealed;
  };
  const Route* find(std::string_view method, std::string_view path, std::vector<std::string>& params) const;
  Outgoing seal(const Reply& reply, const std::string& token, const std::string& context,
                const FaultSwitch& fault) const;

  const std::string token_;
  std::atomic<bool> revoked_{false};
  mutable std::mutex mutex_;
  std::vector<Route> routes_;
  FaultSwitch fault_;
  std::vector<SeenRequest> seen_;
  std::map<std::string, std::string> users_;  // token -> user id, guarded by mutex_
  SessionLookup sessions_;                    // guarded by mutex_
};

}  // namespace qm::testserver
