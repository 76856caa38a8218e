/*
 * Turns typed text into an https base URL and derives the API, gateway and relay addresses from
 * it. The text is trimmed, given a scheme if it has none, parsed, and refused unless it is a plain
 * https address with a host. The builders then append the API root to the base's text with its
 * trailing slashes removed, so they count on a base without query or fragment. No state is kept
 * between calls.
 */
#include "api/address.hpp"

#include <algorithm>

#include "wire/text.hpp"

#ifndef QM_DEFAULT_SERVER_URL
#define QM_DEFAULT_SERVER_URL ""
#endif

namespace qm::api {

namespace {

constexpr std::string_view kNeedsHttps = "HTTPS 주소가 필요합니다";
constexpr std::string_view kNeedsCertificate = "인증서가 있는 https:// 서버 주소를 입력하세요.";

// Length of the Unicode white space character that starts `s`, or 0.
std::size_t white_space_at(std::string_view s) {
  static constexpr std::string_view kMultiByte[] = {
      "\xC2\x85",     "\xC2\xA0",     "\xE1\x9A\x80", "\xE2\x80\x80", "\xE2\x80\x81", "\xE2\x80\x82", "\xE2\x80\x83",
      "\xE2\x80\x84", "\xE2\x80\x85", "\xE2\x80\x86", "\xE2\x80\x87", "\xE2\x80\x88", "\xE2\x80\x89", "\xE2\x80\x8A",
      "\xE2\x80\xA8", "\xE2\x80\xA9", "\xE2\x80\xAF", "\xE2\x81\x9F", "\xE3\x80\x80",
  };
  if (s.empty()) return 0;
  if (s[0] == ' ' || (s[0] >= '\t' && s[0] <= '\r')) return 1;
  for (auto w : kMultiByte)
    if (s.starts_with(w)) return w.size();
  return 0;
}

// Tries the last one, two and three bytes. The match must fill the whole suffix, so in "x a" the
// suffix " a" does not count: its space is one byte long, not two.
std::size_t white_space_before(std::string_view s) {
  for (std::size_t len = 1; len <= 3 && len <= s.size(); ++len)
    if (white_space_at(s.substr(s.size() - len)) == len) return len;
  return 0;
}

std::string_view trim_unicode(std::string_view s) {
  while (std::size_t n = white_space_at(s)) s.remove_prefix(n);
  while (std::size_t n = white_space_before(s)) s.remove_suffix(n);
  return s;
}

std::string_view without_trailing_slashes(std::string_view s) {
  while (s.ends_with('/')) s.remove_suffix(1);
  return s;
}

std::string endpoint(const Url& base, std::string_view scheme, std::string_view tail) {
  Url url = base;
  url.set_scheme(scheme);
  return std::string(without_trailing_slashes(url.text())).append(kApiRoot).append(tail);
}

// The first octet of a plain dotted-quad IPv4 address, or -1 when `s` is none.
int strict_ipv4_first_octet(std::string_view s) {
  int first = -1, parts = 0;
  for (std::size_t start = 0; start <= s.size(); ++parts) {
    // Without a further dot, find gives npos and the min turns it into the end of the text. start
    // then passes s.size() and the loop ends.
    std::size_t end = std::min(s.find('.', start), s.size());
    std::string_view part = s.substr(start, end - start);
    if (part.empty() || part.size() > 3 || (part.size() > 1 && part[0] == '0') ||
        !std::ranges::all_of(part, [](char c) { return c >= '0' && c <= '9'; }))
      return -1;
    int v = std::stoi(std::string(part));
    if (v > 255) return -1;
    if (parts == 0) first = v;
    start = end + 1;
  }
  return parts == 4 ? first : -1;
}

}  // namespace

std::expected<Url, ClientError> normalize_server_url(std::string_view text) {
  std::string input(without_trailing_slashes(trim_unicode(text)));
  // Added before parsing, so "host.example/chat" is read as a host and a path.
  if (input.find("://") == std::string::npos) input.insert(0, "https://");
  auto url = Url::parse(input);
  if (!url) return std::unexpected(ClientError::invalid_url(url.error()));
  // Dot segments resolved by the parser can leave a "/" at the end again ("a/b/.."); it goes
  // too, so that a normalised address normalises to itself.
  while (url->path.size() > 1 && url->path.ends_with('/')) url->path.pop_back();
  // Only loopback hosts are moved from http to https. Another http address keeps its scheme and is
  // refused by the next check.
  if (url->scheme == "http" && is_loopback_host(*url) && !url->set_scheme("https"))
    return std::unexpected(ClientError::invalid_url(std::string(kNeedsHttps)));
  // User name, password, query and fragment are refused because the endpoints are made by
  // appending to the base's text.
  if (url->scheme != "https" || !url->has_host() || !url->username.empty() || !url->password.empty() || url->query ||
      url->fragment)
    return std::unexpected(ClientError::invalid_url(std::string(kNeedsCertificate)));
  return std::move(*url);
}

bool is_loopback_host(const Url& url) {
  switch (url.host_kind) {
    case HostKind::Domain:
      return wire::iequals(url.host, "localhost");
    case HostKind::Ipv4:
      return url.ipv4 >> 24 == 127;
    case HostKind::Ipv6:
      return url.ipv6 == std::array<std::uint16_t, 8>{0, 0, 0, 0, 0, 0, 0, 1};
    case HostKind::Opaque:
      return wire::iequals(url.host, "localhost") || strict_ipv4_first_octet(url.host) == 127;
    case HostKind::None:
      return false;
  }
  return false;
}

std::optional<std::string> default_server_url() {
  std::string_view value = without_trailing_slashes(trim_unicode(QM_DEFAULT_SERVER_URL));
  // Tested after trimming, so a value of only white space and slashes also counts as none.
  if (value.empty()) return std::nullopt;
  return std::string(value);
}

std::string api_root(const Url& base) { return std::string(without_trailing_slashes(base.text())).append(kApiRoot); }

std::string gateway_url(const Url& base) { return endpoint(base, "wss", "/gateway"); }

RelayEndpoint p2p_relay_url(const Url& base, std::string_view token) {
  return {endpoint(base, "wss", "/p2p/relay"), authorization_text(token)};
}

std::string authorization_text(std::string_view token) {
  return std::string(kAuthorizationScheme).append(1, ' ').append(token);
}

HttpRequest api_request(const Url& base, std::string_view token, std::string_view method, std::string_view path) {
  HttpRequest request;
  request.method = method;
  request.url = api_root(base).append(path);
  if (!token.empty()) {
    // The check covers the whole header value. On failure the request is still returned, with
    // build_error set and no Authorization header.
    std::string authorization = authorization_text(token);
    if (valid_header_value(authorization))
      request.headers.set("Authorization", std::move(authorization));
    else
      request.build_error = "builder error: invalid header value for Authorization";
  }
  return request;
}

}  // namespace qm::api
