#pragma once
// The settings of a secure WebSocket connection, shared by the gateway and the relay: the
// address checked (it must use "wss"), where to connect, what to ask for, and which roots
// to trust (the system's, plus a loopback server's development certificate).

#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "api/error.hpp"

namespace qm::gateway {

struct SecureWsSettings {
  std::string host;  // for the TLS name check and SNI: a name, or an address without brackets
  std::uint16_t port = 443;
  std::string host_header;  // "host" or "host:port"
  std::string target;       // path and query
  bool host_is_address = false;
  std::vector<std::vector<std::uint8_t>> extra_roots;  // DER
};

// A parse failure or a scheme other than "wss" is the sealed-transport failure text as an
// I/O error; an unreadable development certificate is the error that reading it gave.
std::expected<SecureWsSettings, api::ClientError> secure_ws_settings(std::string_view address,
                                                                     const std::filesystem::path& base_folder);

}  // namespace qm::gateway
