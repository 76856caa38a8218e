#pragma once
// A throw-away self-signed certificate for localhost and 127.0.0.1.

#include <cstdint>
#include <expected>
#include <string>
#include <vector>

namespace qm::testserver {

struct Credentials {
  std::vector<std::uint8_t> certificate;  // DER
  std::vector<std::uint8_t> private_key;  // DER
};

std::expected<Credentials, std::string> make_throwaway_certificate();

}  // namespace qm::testserver
