#pragma once
// The HTTP transport: one configured client (time-outs, proxies, trusted roots) that sends
// requests built elsewhere. Redirects are never followed, and the request target goes out
// exactly as given. Sending blocks the calling thread; callers run it off the event loop.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "api/error.hpp"

namespace qm::api {

inline constexpr std::string_view kUserAgent = "qm-client/1.7.0";

struct Header {
  std::string name;
  std::string value;
};

// Header names compare without regard to letter case.
class Headers {
 public:
  const std::string* find(std::string_view name) const;
  void set(std::string name, std::string value);  // replaces every earlier value
  void add(std::string name, std::string value);
  void remove(std::string_view name);
  const std::vector<Header>& all() const { return list_; }

 private:
  std::vector<Header> list_;
};

// A header value may hold visible ASCII and tabs only; anything else could end the header.
bool valid_header_value(std::string_view value);

// A request body read while it is sent (uploads of any size): `read` fills up to the size of
// the span it is given and answers how many bytes it put there (0 once all `length` bytes
// went out), or none to end the transfer as failed.
struct BodySource {
  std::uint64_t length = 0;
  std::function<std::optional<std::size_t>(std::span<char> into)> read;
};

// The most a request body is read at once from its source.
inline constexpr std::size_t kBodyReadLimit = 256 * 1024;

// Set to true from any thread to end a running transfer; it ends within about a second,
// even when no byte moves, as a failure of the request.
using AbortFlag = std::shared_ptr<std::atomic<bool>>;

struct HttpRequest {
  std::string method = "GET";
  std::string url;
  Headers headers;
  std::optional<std::string> body;
  // Read instead of `body` when set.
  std::optional<BodySource> source;
  AbortFlag abort;
  // Set when the request could not be built; sending it fails with this description.
  std::optional<std::string> build_error;
};

struct HttpResponse {
  std::uint16_t status = 0;
  Headers headers;
  std::string body;
  // Set when the body was wanted but could not be read whole (transport error, too large).
  std::optional<std::string> body_error;
  // The body ended before the length its head declared.
  bool body_short = false;
};

// The most of a reply body the client holds: a body that would grow past it is refused (the
// body error names the limit) and the reading stops there.
inline constexpr std::size_t kReplyBodyLimit = std::size_t{64} << 20;

// Decides, once the status and headers are in, whether the body is read and up to how many
// bytes; none leaves it unread.
using BodyPolicy = std::function<std::optional<std::size_t>(std::uint16_t status, const Headers& headers)>;

inline BodyPolicy read_whole_body() {
  return [](std::uint16_t, const Headers&) { return std::optional<std::size_t>(kReplyBodyLimit); };
}

// Takes a body piece by piece, in the order and sizes the transport delivers it, instead of
// collecting it in the reply (downloads of any size).
struct BodySink {
  // Called once the status and headers are in; false leaves the body unread.
  std::function<bool(std::uint16_t status, const Headers& headers)> start;
  // Called for every piece; false ends the transfer, reported in `body_error`.
  std::function<bool(std::string_view piece)> piece;
};

// Connections, resolved names and TLS sessions kept between requests. Clients built with the
// same pool reuse each other's open connections; it is safe to use from several threads.
class ConnectionPool {
 public:
  static std::shared_ptr<ConnectionPool> create();
  ~ConnectionPool();
  ConnectionPool(const ConnectionPool&) = delete;
  ConnectionPool& operator=(const ConnectionPool&) = delete;
  // Ends every request of the clients built with this pool, running or to come, as aborted
  // (a running one within about a second): for a session that ends.
  void close();

  struct Impl;
  Impl& impl() const { return *impl_; }

 private:
  ConnectionPool();
  std::unique_ptr<Impl> impl_;
};

struct HttpSettings {
  std::chrono::milliseconds request_timeout{30'000};
  std::chrono::milliseconds connect_timeout{10'000};
  // With a stall bound, a request may take as long as it keeps moving: the transfer fails
  // when no byte arrives for this long. Zero `request_timeout` then sets no overall bound.
  std::optional<std::chrono::milliseconds> stall_timeout;
  // Switches off every proxy, the environment's included (for loopback servers).
  bool no_proxy = false;
  // DER certificates trusted in addition to the system's roots.
  std::vector<std::vector<std::uint8_t>> extra_roots;
  // Shared with other clients; each request opens its own connection when none is given.
  std::shared_ptr<ConnectionPool> connections;
};

class HttpClient {
 public:
  // Checks the extra roots; a certificate that does not parse is a `Network` error.
  static std::expected<HttpClient, ClientError> create(HttpSettings settings);

  // A `Network` error when the request was marked failed, could not be sent, or no reply
  // head arrived; a body that fails after the head is reported in `body_error`.
  std::expected<HttpResponse, ClientError> send(const HttpRequest& request,
                                                const BodyPolicy& policy = read_whole_body()) const;
  // The same, handing the body to `sink`; the reply's `body` stays empty.
  std::expected<HttpResponse, ClientError> send(const HttpRequest& request, const BodySink& sink) const;

 private:
  struct Shared;
  // One of the two is set.
  std::expected<HttpResponse, ClientError> perform(const HttpRequest& request, const BodyPolicy* policy,
                                                   const BodySink* sink) const;
  explicit HttpClient(std::shared_ptr<const Shared> shared) : shared_(std::move(shared)) {}
  std::shared_ptr<const Shared> shared_;
};

}  // namespace qm::api
