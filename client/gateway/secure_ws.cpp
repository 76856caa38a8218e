/*
 * Turns a "wss" address into the host, port, request target and extra trusted roots of a
 * connection; any address it cannot use gives the one sealed-transport error.
 */
#include "gateway/secure_ws.hpp"

#include "api/dev_certificate.hpp"
#include "api/url.hpp"

namespace qm::gateway {

std::expected<SecureWsSettings, api::ClientError> secure_ws_settings(std::string_view address,
                                                                     const std::filesystem::path& base_folder) {
  auto refused = [] { return std::unexpected(api::ClientError::sealed_transport()); };
  auto url = api::Url::parse(address);
  if (!url || url->scheme != "wss" || !url->has_host() || url->host_kind == api::HostKind::Opaque) return refused();
  auto port = url->port_or_known_default();
  if (!port) return refused();

  SecureWsSettings out;
  out.host_is_address = url->host_kind == api::HostKind::Ipv4 || url->host_kind == api::HostKind::Ipv6;
  out.host = url->host;
  // "[::1]" becomes "::1" here, while the host header keeps the brackets.
  if (url->host_kind == api::HostKind::Ipv6 && out.host.size() >= 2) out.host = out.host.substr(1, out.host.size() - 2);
  out.port = *port;
  out.host_header = url->host;
  // Only a port written in the address is added, not a default one.
  if (url->port) out.host_header += ":" + std::to_string(*url->port);
  out.target = url->target();

  // A scratch value: only its extra roots are kept.
  api::HttpSettings trust;
  if (auto added = api::add_local_dev_certificate(trust, *url, base_folder); !added)
    return std::unexpected(std::move(added.error()));
  out.extra_roots = std::move(trust.extra_roots);
  return out;
}

}  // namespace qm::gateway
