#pragma once
// The local development certificate: a loopback server started on this machine writes its
// certificate to <base>/.qm-dev/tls/localhost-<port>.der, and clients of that port trust it
// in addition to the system's roots.

#include <cstdint>
#include <expected>
#include <filesystem>

#include "api/error.hpp"
#include "api/http.hpp"
#include "api/url.hpp"

namespace qm::api {

// The user's base folder: $HOME, else the password database's home folder.
std::filesystem::path user_base_folder();

std::filesystem::path local_dev_certificate_path(const std::filesystem::path& base_folder, std::uint16_t port);

// Adds the certificate for `server`'s port when `server` is a loopback host and the file
// exists. A file that cannot be read is an `Io` error, one that holds no certificate a
// `Network` error.
std::expected<void, ClientError> add_local_dev_certificate(HttpSettings& settings, const Url& server,
                                                           const std::filesystem::path& base_folder);

}  // namespace qm::api
