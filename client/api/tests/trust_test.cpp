// The process's trust stores: one per set of extra roots, holding the system's roots and those,
// and trusting what they issued.

#include "api/trust.hpp"

#include <gtest/gtest.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <cstdio>
#include <string>

#include "protocol/openssl_ptr.hpp"
#include "testserver/certificate.hpp"

namespace qm::api {
namespace {

using protocol::X509Ptr;

// Each call makes a new certificate. A failure is recorded and gives an empty vector, so the
// calling test goes on and ends as failed.
std::vector<std::uint8_t> fresh_root() {
  auto made = testserver::make_throwaway_certificate();
  EXPECT_TRUE(made) << made.error();
  return made ? made->certificate : std::vector<std::uint8_t>{};
}

// d2i_X509 moves the pointer it is given, so it gets a local copy. The result is null when the
// bytes do not parse.
X509Ptr parse(const std::vector<std::uint8_t>& der) {
  const unsigned char* p = der.data();
  return X509Ptr(d2i_X509(nullptr, &p, static_cast<long>(der.size())));
}

// The verify result of `der` as the server's certificate against `store` (X509_V_OK: trusted).
int verdict(const TrustStore& store, const std::vector<std::uint8_t>& der) {
  auto cert = parse(der);
  // -1 marks a check that could not run and cannot be mistaken for X509_V_OK, which is 0.
  if (!cert) return -1;
  protocol::OpenSslPtr<X509_STORE_CTX, X509_STORE_CTX_free> ctx(X509_STORE_CTX_new());
  if (!ctx || X509_STORE_CTX_init(ctx.get(), store.get(), cert.get(), nullptr) != 1) return -1;
  // The return value is not needed: the context keeps the error, and that also tells why a check
  // failed.
  X509_verify_cert(ctx.get());
  return X509_STORE_CTX_get_error(ctx.get());
}

// Looks for the certificate itself, so another one with the same subject does not count. The
// object list is borrowed from the store and must not be freed here.
bool holds(const TrustStore& store, X509* cert) {
  protocol::OpenSslPtr<X509_OBJECT, X509_OBJECT_free> wanted(X509_OBJECT_new());
  X509_OBJECT_set1_X509(wanted.get(), cert);
  return X509_OBJECT_retrieve_match(X509_STORE_get0_objects(store.get()), wanted.get()) != nullptr;
}

TEST(TrustStore, TrustsTheExtraRootsBesideTheSystemsOnly) {
  const auto root = fresh_root(), other = fresh_root();
  auto with_root = trust_store({root});
  auto system = trust_store({});
  ASSERT_TRUE(with_root && system);
  EXPECT_EQ(verdict(with_root, root), X509_V_OK);
  EXPECT_EQ(verdict(system, root), X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT);
  EXPECT_EQ(verdict(with_root, other), X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT);

  // Every root of the system's file is in both stores.
  std::FILE* file = std::fopen(X509_get_default_cert_file(), "r");
  ASSERT_NE(file, nullptr) << X509_get_default_cert_file();
  std::size_t seen = 0;
  // PEM_read_X509 gives null at the end of the file, which ends the loop. The count is checked
  // afterwards so that a file without certificates cannot pass unnoticed.
  while (X509Ptr cert{PEM_read_X509(file, nullptr, nullptr, nullptr)}) {
    ++seen;
    EXPECT_TRUE(holds(system, cert.get()) && holds(with_root, cert.get())) << "system root " << seen;
  }
  std::fclose(file);
  EXPECT_GT(seen, 0u);
}

TEST(TrustStore, OneStorePerSetOfRootsWhileTheSetIsRecent) {
  const auto a = fresh_root(), b = fresh_root();
  auto first = trust_store({a});
  // These comparisons are of pointers: equal means the very same store, not one with equal
  // contents.
  EXPECT_EQ(trust_store({a}), first);
  EXPECT_NE(trust_store({b}), first);
  EXPECT_NE(trust_store({a, b}), first);
  EXPECT_EQ(trust_store({a}), first);

  // Four other sets later the first is made again; the old store still serves whoever holds it.
  for (int i = 0; i < 4; ++i) ASSERT_TRUE(trust_store({fresh_root()}));
  auto again = trust_store({a});
  ASSERT_TRUE(again);
  // `first` still holds the old store, so its address cannot have been reused and a different
  // pointer does mean a new store.
  EXPECT_NE(again, first);
  EXPECT_EQ(verdict(first, a), X509_V_OK);
  EXPECT_EQ(verdict(again, a), X509_V_OK);
}

TEST(TrustStore, ARootThatIsNotOneWholeCertificateGivesNoStore) {
  const auto root = fresh_root();
  auto trailing = root;
  // d2i_X509 alone would accept this, since it stops at the end of the certificate; load() also
  // compares where it stopped with the end of the bytes.
  trailing.push_back(0);
  auto cut = root;
  cut.resize(root.size() / 2);
  const std::vector<std::uint8_t> junk{'n', 'o', 't', ' ', 'd', 'e', 'r'};
  for (const auto& [name, bad] : {std::pair{"trailing byte", trailing},
                                  {"cut short", cut},
                                  {"not DER", junk},
                                  {"empty", std::vector<std::uint8_t>{}}}) {
    // A good root beside the bad one must not rescue the set.
    EXPECT_FALSE(trust_store({root, bad})) << name;
    EXPECT_FALSE(trust_store({bad})) << name;
  }
  EXPECT_TRUE(trust_store({root}));
}

}  // namespace
}  // namespace qm::api
