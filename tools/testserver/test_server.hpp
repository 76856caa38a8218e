#pragma once
// A loopback HTTPS server that speaks the sealed exchange, for integration tests and local
// runs. It listens on 127.0.0.1 only, writes a throw-away certificate where clients of its
// port trust a local development certificate, opens sealed requests with the token it issued
// and seals every reply, errors included. Fault switches make it misbehave on purpose. It
// stops when destroyed, or by itself when its lifetime is over.

#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qm::testserver {

class Gateway;
class Relay;

using HeaderList = std::vector<std::pair<std::string, std::string>>;

// The first header of that name, compared without regard to case.
const std::string* find_header(const HeaderList& headers, std::string_view name);

// The value of a query parameter of a target ("/x?a=1&b=%ED%95%9C"), decoded (percent and
// "+"); empty when absent.
std::string query_value(const std::string& target, std::string_view key);

// A path segment with its percent escapes decoded ("+" stays).
std::string path_decode(std::string_view segment);

// A request as a route handler sees it: the body is the opened plaintext of a sealed route.
struct Request {
  std::string method;
  std::string target;  // path and query as sent
  std::string path;
  std::vector<std::string> params;  // the path segments that matched "*" in the route
  HeaderList headers;
  std::string body;
  std::string user_id;  // the caller of a sealed route; empty for the main token
  std::string token;    // the caller's token on a sealed route

  const std::string* header(std::string_view name) const;
};

// How a plain route's body goes out: whole with its length, or, for download tests, in
// pieces without a length, cut off after `Reply::cut` bytes with the whole length announced,
// or stalled after `cut` bytes with the connection held open.
enum class Framing { Length, Chunked, Truncated, Stalled };

struct Reply {
  unsigned status = 200;
  std::string body;
  std::string content_type = "application/json";
  Framing framing = Framing::Length;
  std::size_t cut = 0;

  static Reply json(unsigned status, std::string body);
  // The server's error body {"code","message"}.
  static Reply error(unsigned status, std::string_view code, std::string_view message);
};

using Handler = std::function<Reply(const Request&)>;

// A session that a server keeps beside the main token and the added users.
struct Session {
  std::string user_id;
  bool signed_out = false;
};
using SessionLookup = std::function<std::optional<Session>(const std::string& token)>;

// How the next replies go wrong, until switched back to None.
enum class Fault {
  None,
  Unsealed,          // the reply body as plain JSON
  WrongContentType,  // sealed, but with `FaultSwitch::content_type`
  DamagedRecord,     // one byte of the record flipped
  OtherContext,      // sealed for another request identifier
  OtherStatus,       // sealed for `FaultSwitch::status` instead of the status sent
  Slow,              // the reply waits `FaultSwitch::delay`
  Dropped,           // the connection closes without a reply
  PlainErrorPage,    // an unsealed 502 HTML page, as a proxy would send
};

struct FaultSwitch {
  Fault fault = Fault::None;
  std::string content_type = "application/vnd.vantrel.sealed-v1; charset=utf-8";
  unsigned status = 201;
  std::chrono::milliseconds delay{3000};
};

// One request as it arrived, before opening, and the plaintext of a sealed request that
// opened (its body, or empty for the empty record).
struct SeenRequest {
  std::string method;
  std::string target;
  HeaderList headers;
  std::string body;
  std::optional<std::string> opened;

  const std::string* header(std::string_view name) const;
};

struct Options {
  // The development certificate goes to <base_folder>/.qm-dev/tls/localhost-<port>.der.
  std::filesystem::path base_folder;
  std::uint16_t port = 0;
  // The server stops by itself after this long.
  std::chrono::milliseconds lifetime{std::chrono::minutes(2)};
  // The session token it accepts and seals with; a random one when empty.
  std::string token;
};

class TestServer {
 public:
  static std::expected<std::unique_ptr<TestServer>, std::string> start(Options options);
  ~TestServer();
  TestServer(const TestServer&) = delete;
  TestServer& operator=(const TestServer&) = delete;

  std::uint16_t port() const;
  // "https://127.0.0.1:<port>"
  std::string base_url() const;
  const std::string& token() const;
  const std::filesystem::path& certificate_path() const;
  // The WebSocket gateway at "/api/v1/gateway" (gateway.hpp).
  Gateway& gateway();
  // The peer-to-peer relay at "/api/v1/p2p/relay/..." (relay.hpp).
  Relay& relay();
  // Another user, signed in with a token of its own (returned), for sealed routes, the
  // gateway and the relay; handlers see its id as `Request::user_id`.
  std::string add_user(std::string user_id);
  // Whether the authorization value ("Bearer " and a token) is one of the added users' (or a
  // session's that the lookup below knows).
  bool is_user(const std::string* authorization) const;
  // Tokens the server does not know otherwise are looked up here: a session, or none. Sealed
  // routes, the gateway and the relay accept those not signed out.
  void set_session_lookup(SessionLookup lookup);

  // `path` is matched segment by segment; a "*" segment matches any one segment. A sealed
  // route opens the request and seals the reply; a plain one passes both through.
  void route(std::string method, std::string path, Handler handler, bool sealed = true);
  // Every route as "METHOD /path", in the order they answer.
  std::vector<std::string> routes() const;
  void set_fault(FaultSwitch fault);
  // A revoked token is refused with 401 by sealed routes and the gateway (a sign-out).
  void revoke_token(bool revoked);
  std::vector<SeenRequest> seen() const;
  // How many connections were accepted so far.
  std::size_t connections() const;
  void stop();

  struct Impl;

 private:
  explicit TestServer(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace qm::testserver
