/*
 * Makes a short-lived self-signed P-256 certificate with its key, and writes certificates to a
 * path derived from a port. make_throwaway_certificate fills in the fields, adds the extensions,
 * signs, and encodes both parts as DER. The signature has to come last because it covers
 * everything set before it.
 */
#include "testserver/certificate.hpp"
#include "protocol/openssl_ptr.hpp"
#include "wire/random.hpp"

#include <openssl/evp.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <array>
#include <fstream>
#include <memory>

namespace qm::testserver {

namespace {

using KeyPtr = protocol::PkeyPtr;
using CertPtr = protocol::X509Ptr;

// The certificate is both issuer and subject in the context, as it signs itself. X509_add_ext
// stores a copy, so the extension is freed here either way.
bool add_extension(X509* cert, int nid, const char* value) {
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  X509V3_set_ctx(&ctx, cert, cert, nullptr, nullptr, 0);
  X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
  if (!ext) return false;
  bool ok = X509_add_ext(cert, ext, -1) == 1;
  X509_EXTENSION_free(ext);
  return ok;
}

template <class T, int (*Encode)(const T*, unsigned char**)>
std::vector<std::uint8_t> der(T* object) {
  // The first call only measures. The second advances the pointer it is given, hence the separate
  // p.
  int n = Encode(object, nullptr);
  if (n <= 0) return {};
  std::vector<std::uint8_t> out(static_cast<std::size_t>(n));
  unsigned char* p = out.data();
  Encode(object, &p);
  return out;
}

}  // namespace

std::expected<Credentials, std::string> make_throwaway_certificate(const std::string& names) {
  KeyPtr key(EVP_EC_gen("P-256"));
  CertPtr cert(X509_new());
  if (!key || !cert) return std::unexpected("cannot create a key");
  X509* c = cert.get();
  // The field counts from zero, so 2 means version 3, which extensions need.
  X509_set_version(c, 2);
  std::array<std::uint8_t, 8> raw{};
  wire::fill_random(raw);
  std::uint64_t serial = 0;
  for (std::uint8_t b : raw) serial = serial << 8 | b;
  // Dropping one bit keeps the serial positive within 8 bytes.
  ASN1_INTEGER_set_uint64(X509_get_serialNumber(c), serial >> 1);
  // Starting a minute ago tolerates a client clock that is slightly behind.
  X509_gmtime_adj(X509_getm_notBefore(c), -60);
  X509_gmtime_adj(X509_getm_notAfter(c), 24 * 60 * 60);
  X509_NAME* name = X509_get_subject_name(c);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("localhost"), -1, -1, 0);
  X509_set_issuer_name(c, name);
  X509_set_pubkey(c, key.get());
  // The key identifier is a hash of the public key, so the key must be set before this.
  bool ok = add_extension(c, NID_basic_constraints, "critical,CA:TRUE") &&
            add_extension(c, NID_key_usage, "critical,digitalSignature,keyCertSign") &&
            add_extension(c, NID_ext_key_usage, "serverAuth") &&
            add_extension(c, NID_subject_alt_name, names.c_str()) &&
            add_extension(c, NID_subject_key_identifier, "hash");
  if (!ok || X509_sign(c, key.get(), EVP_sha256()) <= 0) return std::unexpected("cannot sign the certificate");
  Credentials out{der<X509, i2d_X509>(c), der<EVP_PKEY, i2d_PrivateKey>(key.get())};
  if (out.certificate.empty() || out.private_key.empty()) return std::unexpected("cannot encode the certificate");
  return out;
}

std::filesystem::path dev_certificate_path(const std::filesystem::path& base_folder, std::uint16_t port) {
  return base_folder / ".qm-dev" / "tls" / ("localhost-" + std::to_string(port) + ".der");
}

bool write_certificate(const std::filesystem::path& path, const std::vector<std::uint8_t>& der) {
  std::error_code ec;
  // The error code is not looked at: without the folder the file does not open, and the result is
  // false.
  std::filesystem::create_directories(path.parent_path(), ec);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(der.data()), static_cast<std::streamsize>(der.size()));
  return static_cast<bool>(out);
}

}  // namespace qm::testserver
