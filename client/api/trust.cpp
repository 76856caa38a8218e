#include "api/trust.hpp"

#include <openssl/err.h>
#include <openssl/x509.h>

#include "api/recent.hpp"
#include "protocol/openssl_ptr.hpp"

namespace qm::api {

namespace {

TrustStore load(const TrustedRoots& extra) {
  TrustStore store(X509_STORE_new(), X509_STORE_free);
  if (!store) return nullptr;
  // A missing system file or folder leaves the store with the extra roots alone, as OpenSSL's
  // own defaults would.
  if (X509_STORE_set_default_paths(store.get()) != 1) ERR_clear_error();
  for (const auto& der : extra) {
    const unsigned char* p = der.data();
    protocol::X509Ptr cert(d2i_X509(nullptr, &p, static_cast<long>(der.size())));
    // The same root twice in `extra`, or one the system already trusts, is added as success.
    if (!cert || p != der.data() + der.size() || X509_STORE_add_cert(store.get(), cert.get()) != 1) return nullptr;
  }
  return store;
}

}  // namespace

TrustStore trust_store(const TrustedRoots& extra) {
  // A loopback development certificate changes with every server start: a few sets are kept.
  static Recent<TrustedRoots, TrustStore, 4> kept;
  return kept.get(extra, [&] { return load(extra); });
}

}  // namespace qm::api
