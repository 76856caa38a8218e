#include "gateway/tls_client.hpp"

#include <openssl/ssl.h>
#include <openssl/x509_vfy.h>

#include "api/recent.hpp"
#include "api/trust.hpp"

namespace qm::gateway {

namespace ssl = boost::asio::ssl;

// The settings are kept for the process and shared by its connections (OpenSSL allows one
// context under many sessions); each connection still sets its own host name check. The few
// most recent sets are kept: a loopback development certificate changes with every server start.
std::shared_ptr<ssl::context> client_tls(const TrustedRoots& extra) {
  static api::Recent<TrustedRoots, std::shared_ptr<ssl::context>, 4> kept;
  return kept.get(extra, [&]() -> std::shared_ptr<ssl::context> {
    // The roots are the store the process's HTTP requests check against too.
    auto store = api::trust_store(extra);
    if (!store) return nullptr;
    auto tls = std::make_shared<ssl::context>(ssl::context::tls_client);
    SSL_CTX_set1_cert_store(tls->native_handle(), store.get());
    tls->set_verify_mode(ssl::verify_peer);
    return tls;
  });
}

// OpenSSL checks the name too, while verifying the chain, so that a certificate for another host
// fails with a verify result that says so.
bool expect_server(SSL* ssl, const std::string& host, bool host_is_address) {
  if (host_is_address) return X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(ssl), host.c_str()) == 1;
  return SSL_set1_host(ssl, host.c_str()) == 1 && SSL_set_tlsext_host_name(ssl, host.c_str()) == 1;
}

}  // namespace qm::gateway
