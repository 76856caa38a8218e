#pragma once
// Server addresses: the typed-in text checked and normalised into the base address, and the
// endpoints derived from it.

#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "api/error.hpp"
#include "api/http.hpp"
#include "api/url.hpp"

namespace qm::api {

inline constexpr std::string_view kApiRoot = "/api/v1";
inline constexpr std::string_view kAuthorizationScheme = "Bearer";

// Trimmed, trailing "/" removed, "https://" added when no scheme is given; plain "http" only
// for loopback hosts, where it becomes "https". A refusal is `InvalidUrl`.
std::expected<Url, ClientError> normalize_server_url(std::string_view text);

// localhost (any letter case), 127.0.0.0/8 and ::1.
bool is_loopback_host(const Url& url);

// The build's default server address, normalised; none when the build has none.
std::optional<std::string> default_server_url();

// The base address's text without trailing "/", then "/api/v1".
std::string api_root(const Url& base);
// The same under "wss", then "/gateway" or "/p2p/relay".
std::string gateway_url(const Url& base);
struct RelayEndpoint {
  std::string url;
  std::string authorization;
};
RelayEndpoint p2p_relay_url(const Url& base, std::string_view token);

// "Bearer " and the token.
std::string authorization_text(std::string_view token);

// A request for the API root followed by `path` (which begins with "/"), with the
// Authorization header when `token` is not empty. A token that cannot stand in a header
// marks the request failed; it is never copied into the error.
HttpRequest api_request(const Url& base, std::string_view token, std::string_view method, std::string_view path);

}  // namespace qm::api
