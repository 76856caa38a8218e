#include "gateway/tls_client.hpp"

#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>

#include <algorithm>
#include <mutex>

#include "protocol/openssl_ptr.hpp"

namespace qm::gateway {

namespace ssl = boost::asio::ssl;

namespace {

bool trust_roots(ssl::context& tls, const TrustedRoots& roots) {
  X509_STORE* store = SSL_CTX_get_cert_store(tls.native_handle());
  for (const auto& der : roots) {
    const unsigned char* p = der.data();
    protocol::X509Ptr cert(d2i_X509(nullptr, &p, static_cast<long>(der.size())));
    if (!cert || X509_STORE_add_cert(store, cert.get()) != 1) return false;
  }
  return true;
}

}  // namespace

// Loading the system's roots takes tens of milliseconds, so the settings are kept for the
// process and shared by its connections (OpenSSL allows one context under many sessions); each
// connection still sets its own host name check. The few most recent sets are kept: a loopback
// development certificate changes with every server start.
std::shared_ptr<ssl::context> client_tls(const TrustedRoots& extra) {
  constexpr std::size_t kKept = 4;
  static std::mutex mutex;
  static std::vector<std::pair<TrustedRoots, std::shared_ptr<ssl::context>>> kept;  // newest first
  std::lock_guard lock(mutex);
  auto found = std::ranges::find(kept, extra, &decltype(kept)::value_type::first);
  if (found != kept.end()) {
    std::rotate(kept.begin(), found, found + 1);
    return kept.front().second;
  }
  auto tls = std::make_shared<ssl::context>(ssl::context::tls_client);
  boost::system::error_code ec;
  tls->set_default_verify_paths(ec);
  if (!trust_roots(*tls, extra)) return nullptr;
  tls->set_verify_mode(ssl::verify_peer);
  if (kept.size() == kKept) kept.pop_back();
  kept.emplace(kept.begin(), extra, tls);
  return tls;
}

// OpenSSL checks the name too, while verifying the chain, so that a certificate for another host
// fails with a verify result that says so.
bool expect_server(SSL* ssl, const std::string& host, bool host_is_address) {
  if (host_is_address) return X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(ssl), host.c_str()) == 1;
  return SSL_set1_host(ssl, host.c_str()) == 1 && SSL_set_tlsext_host_name(ssl, host.c_str()) == 1;
}

}  // namespace qm::gateway
