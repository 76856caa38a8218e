#pragma once
// The client side of TLS for the project's WebSocket connections (the gateway, the relay, media
// rooms): the trusted roots, peer verification and the server's name. There is no way to turn
// verification off.

#include <boost/asio/ssl/context.hpp>
#include <boost/asio/ssl/host_name_verification.hpp>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "api/trust.hpp"

namespace qm::gateway {

using api::TrustedRoots;

// Settings with the system's roots, `extra` and peer verification, shared by every connection
// that trusts the same extra roots; none when one of them does not load.
std::shared_ptr<boost::asio::ssl::context> client_tls(const TrustedRoots& extra);

// A stream about to shake hands checks the certificate against `host` (a name, or an address
// without brackets) and names it in the handshake when it is a name; false when it cannot. A
// certificate for another host fails the handshake with the verify result
// X509_V_ERR_HOSTNAME_MISMATCH or X509_V_ERR_IP_ADDRESS_MISMATCH.
bool expect_server(SSL* ssl, const std::string& host, bool host_is_address);

template <class TlsStream>
bool expect_server(TlsStream& stream, const std::string& host, bool host_is_address) {
  stream.set_verify_mode(boost::asio::ssl::verify_peer);
  stream.set_verify_callback(boost::asio::ssl::host_name_verification(host));
  return expect_server(stream.native_handle(), host, host_is_address);
}

}  // namespace qm::gateway
