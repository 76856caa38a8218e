#pragma once
// Absolute URLs as browsers read them: scheme, credentials, a host that is a domain, an IPv4
// or IPv6 address (or opaque text for schemes that do not parse hosts), port, path, query and
// fragment, serialised back in normal form ("https://Host:443" becomes "https://host/").

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace qm::api {

enum class HostKind { None, Domain, Ipv4, Ipv6, Opaque };

struct Url {
  std::string scheme;  // lower case, without ":"
  std::string username;
  std::string password;
  HostKind host_kind = HostKind::None;
  std::string host;  // serialised: lower-case ASCII domain, dotted IPv4, "[...]" IPv6
  std::uint32_t ipv4 = 0;
  std::array<std::uint16_t, 8> ipv6{};
  std::optional<std::uint16_t> port;  // none when absent or the scheme's default
  std::string path;
  std::optional<std::string> query;
  std::optional<std::string> fragment;

  // The error is the parser's English description ("empty host", "invalid port number", ...).
  static std::expected<Url, std::string> parse(std::string_view text);

  bool special() const;
  bool has_host() const { return host_kind != HostKind::None; }
  // Changes the scheme as a browser's protocol setter does: refused between special and
  // other schemes; a port equal to the new scheme's default is dropped.
  bool set_scheme(std::string_view scheme);
  // The explicit port, else the scheme's default (443 for https and wss, 80 for http and ws,
  // 21 for ftp).
  std::optional<std::uint16_t> port_or_known_default() const;

  std::string text() const;
  // From the path to the end of the query: what an HTTP request line carries.
  std::string target() const;

  bool operator==(const Url&) const = default;
};

std::optional<std::uint16_t> default_port(std::string_view scheme);

}  // namespace qm::api
