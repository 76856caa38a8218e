#pragma once
// A throw-away self-signed certificate for localhost and 127.0.0.1, and where a loopback
// server leaves it for its clients to trust.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <vector>

namespace qm::testserver {

struct Credentials {
  std::vector<std::uint8_t> certificate;  // DER
  std::vector<std::uint8_t> private_key;  // DER
};

// `names`: the subject alternative names, as OpenSSL's configuration writes them.
std::expected<Credentials, std::string> make_throwaway_certificate(
    const std::string& names = "DNS:localhost,IP:127.0.0.1,IP:::1");

// <base_folder>/.qm-dev/tls/localhost-<port>.der
std::filesystem::path dev_certificate_path(const std::filesystem::path& base_folder, std::uint16_t port);
// Writes `der` there, making the folders; false when it cannot.
bool write_certificate(const std::filesystem::path& path, const std::vector<std::uint8_t>& der);

}  // namespace qm::testserver
