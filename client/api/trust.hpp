#pragma once
// The roots the client's TLS connections trust: the system's, read once for the process, and
// the few a client adds (a loopback development certificate, an update server's own). Every
// connection that trusts the same extra roots checks its peer against one store, so the system's
// hundred-odd roots are held in memory once rather than once per connection.

#include <openssl/x509_vfy.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace qm::api {

using TrustedRoots = std::vector<std::vector<std::uint8_t>>;  // DER
using TrustStore = std::shared_ptr<X509_STORE>;

// The store of the system's roots and `extra`, the same one for every caller with the same extra
// roots while it is among the last few sets asked for; none when one of them is not a whole DER
// certificate. The store is read-only once answered: an SSL_CTX takes it with
// SSL_CTX_set1_cert_store.
TrustStore trust_store(const TrustedRoots& extra);

}  // namespace qm::api
