// Fuzzes the address parser and the server-address rules. Besides never crashing:
// - a parsed address's text parses back to an equal address;
// - a domain host is lower-case ASCII within the DNS limits, and IPv4 and IPv6 hosts read and
//   write as the C library's inet_pton and inet_ntop read and write them;
// - normalising a normalised address gives it back unchanged;
// - the API, gateway and relay endpoints keep the base address's host and port.

#include <arpa/inet.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "api/address.hpp"

namespace {

using qm::api::HostKind;
using qm::api::Url;

void require(bool ok) {
  if (!ok) std::abort();
}

void check_host(const Url& url) {
  switch (url.host_kind) {
    case HostKind::Domain:
      require(!url.host.empty() && url.host.size() <= 254);
      require(std::ranges::none_of(
          url.host, [](char c) { return (c >= 'A' && c <= 'Z') || static_cast<unsigned char>(c) >= 0x80; }));
      break;
    case HostKind::Ipv4: {
      in_addr a{};
      require(inet_pton(AF_INET, url.host.c_str(), &a) == 1 && ntohl(a.s_addr) == url.ipv4);
      char text[INET_ADDRSTRLEN];
      require(inet_ntop(AF_INET, &a, text, sizeof text) && url.host == text);
      break;
    }
    case HostKind::Ipv6: {
      require(url.host.size() > 2 && url.host.front() == '[' && url.host.back() == ']');
      std::string inner = url.host.substr(1, url.host.size() - 2);
      in6_addr a{};
      require(inet_pton(AF_INET6, inner.c_str(), &a) == 1);
      for (std::size_t i = 0; i < 8; ++i) require((a.s6_addr[2 * i] << 8 | a.s6_addr[2 * i + 1]) == url.ipv6[i]);
      char text[INET6_ADDRSTRLEN];
      require(inet_ntop(AF_INET6, &a, text, sizeof text));
      // glibc writes IPv4-mapped and -compatible addresses with a dotted tail; the parser
      // writes every piece in hex. Either way both name the same address.
      if (std::strchr(text, '.')) {
        auto theirs = Url::parse("https://[" + std::string(text) + "]/");
        require(theirs && theirs->ipv6 == url.ipv6);
      } else {
        require(inner == text);
      }
      break;
    }
    case HostKind::Opaque:
    case HostKind::None:
      break;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);

  if (auto url = Url::parse(text)) {
    auto again = Url::parse(url->text());
    require(again && *again == *url);
    check_host(*url);
  }

  auto base = qm::api::normalize_server_url(text);
  if (!base) return 0;
  require(base->scheme == "https" && base->has_host() && base->username.empty() && base->password.empty() &&
          !base->query && !base->fragment);
  auto twice = qm::api::normalize_server_url(base->text());
  require(twice && *twice == *base);
  for (const std::string& endpoint :
       {qm::api::api_root(*base), qm::api::gateway_url(*base), qm::api::p2p_relay_url(*base, "token").url}) {
    auto parsed = Url::parse(endpoint);
    require(parsed && parsed->host == base->host && parsed->port_or_known_default() == base->port_or_known_default());
  }
  return 0;
}
