/*
 * Finds the certificate file for a loopback server's port and adds its DER bytes to the extra
 * roots in the caller's HTTP settings. The path is built from the base folder and the port, and
 * the settings change only after the whole file has parsed, so an error leaves them as they were.
 */
#include "api/dev_certificate.hpp"

#include <openssl/x509.h>
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "api/address.hpp"
#include "protocol/openssl_ptr.hpp"

namespace qm::api {

std::filesystem::path user_base_folder() {
  // An empty HOME counts as unset.
  if (const char* home = std::getenv("HOME"); home && *home) return home;
  if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) return pw->pw_dir;
  return {};
}

std::filesystem::path local_dev_certificate_path(const std::filesystem::path& base_folder, std::uint16_t port) {
  return base_folder / ".qm-dev" / "tls" / ("localhost-" + std::to_string(port) + ".der");
}

std::expected<void, ClientError> add_local_dev_certificate(HttpSettings& settings, const Url& server,
                                                           const std::filesystem::path& base_folder) {
  auto port = server.port_or_known_default();
  // A host that is not loopback, an unknown port or an empty base folder is a success with nothing
  // added.
  if (!is_loopback_host(server) || !port || base_folder.empty()) return {};
  auto path = local_dev_certificate_path(base_folder, *port);
  std::error_code ec;
  if (!std::filesystem::exists(path, ec)) return {};
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::unexpected(ClientError::io(std::error_code(errno ? errno : EIO, std::generic_category())));
  std::vector<std::uint8_t> der{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (in.bad()) return std::unexpected(ClientError::io(std::make_error_code(std::errc::io_error)));
  const unsigned char* p = der.data();
  protocol::X509Ptr cert(d2i_X509(nullptr, &p, static_cast<long>(der.size())));
  // d2i_X509 moves p past what it parsed, so bytes left over after a valid certificate refuse the
  // file too.
  bool whole = cert && p == der.data() + der.size();
  if (!whole) return std::unexpected(ClientError::network("builder error: invalid certificate in " + path.string()));
  settings.extra_roots.push_back(std::move(der));
  return {};
}

}  // namespace qm::api
