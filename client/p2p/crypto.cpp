/*
 * Wraps OpenSSL for X25519 key agreement, HKDF-SHA256 derivation, AES-256-GCM in place and a
 * running SHA-256. KeyPair::agree() gives a 32-byte secret, which fits hkdf_sha256() as key
 * material, and that can fill the 32-byte keys the cipher functions take. Algorithm handles are
 * fetched once per process and the cipher context once per thread. The key, derivation and cipher
 * functions report failure as nullopt or false, while the Sha256 constructor throws.
 */
#include "p2p/crypto.hpp"

#include "protocol/exchange.hpp"
#include "protocol/openssl_ptr.hpp"
#include "wire/text.hpp"

#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/kdf.h>

#include <algorithm>
#include <stdexcept>

namespace qm::p2p {

namespace {

using protocol::CipherContextPtr;
using protocol::KdfContextPtr;
using protocol::PkeyContextPtr;

const EVP_CIPHER* aes_256_gcm() {
  // The first call fetches, and the language makes that initialisation thread-safe. A failed fetch
  // stays null for good, so the callers test it.
  static EVP_CIPHER* cipher = EVP_CIPHER_fetch(nullptr, "AES-256-GCM", nullptr);
  return cipher;
}

EVP_KDF* hkdf() {
  static EVP_KDF* kdf = EVP_KDF_fetch(nullptr, "HKDF", nullptr);
  return kdf;
}

// One cipher context per thread: the relay's reader and writer run on several threads.
EVP_CIPHER_CTX* cipher_context() {
  // Reused by seal and open alike; each sets cipher, key and nonce anew before it touches data.
  thread_local CipherContextPtr ctx{EVP_CIPHER_CTX_new()};
  return ctx.get();
}

}  // namespace

void KeyPair::Free::operator()(evp_pkey_st* key) const { EVP_PKEY_free(key); }

std::optional<KeyPair> KeyPair::generate() {
  PkeyContextPtr ctx{EVP_PKEY_CTX_new_from_name(nullptr, "X25519", nullptr)};
  EVP_PKEY* key = nullptr;
  if (!ctx || EVP_PKEY_keygen_init(ctx.get()) != 1 || EVP_PKEY_keygen(ctx.get(), &key) != 1) return std::nullopt;
  KeyPair pair;
  // Ownership passes to key_ at once, so the early return below frees the key.
  pair.key_.reset(key);
  // len goes in as the room in the buffer and comes back as the bytes written, 32 for X25519.
  std::size_t len = pair.public_.size();
  if (EVP_PKEY_get_raw_public_key(key, pair.public_.data(), &len) != 1 || len != 32) return std::nullopt;
  return pair;
}

std::optional<KeyPair> KeyPair::from_private(std::span<const std::uint8_t, 32> secret) {
  KeyPair pair;
  pair.key_.reset(EVP_PKEY_new_raw_private_key(EVP_PKEY_X25519, nullptr, secret.data(), secret.size()));
  std::size_t len = pair.public_.size();
  // key_ is tested first because it is null when OpenSSL could not make the key.
  if (!pair.key_ || EVP_PKEY_get_raw_public_key(pair.key_.get(), pair.public_.data(), &len) != 1 || len != 32)
    return std::nullopt;
  return pair;
}

std::optional<Key32> KeyPair::agree(std::span<const std::uint8_t, 32> peer_public) && {
  // Moving the key out makes the pair good for one agreement: the key is freed on return, whatever
  // the outcome, and a second call gives nullopt.
  auto own = std::move(key_);
  if (!own) return std::nullopt;
  protocol::PkeyPtr peer{EVP_PKEY_new_raw_public_key(EVP_PKEY_X25519, nullptr, peer_public.data(), peer_public.size())};
  PkeyContextPtr ctx{EVP_PKEY_CTX_new_from_pkey(nullptr, own.get(), nullptr)};
  Key32 secret{};
  std::size_t len = secret.size();
  if (!peer || !ctx || EVP_PKEY_derive_init(ctx.get()) != 1 || EVP_PKEY_derive_set_peer(ctx.get(), peer.get()) != 1 ||
      EVP_PKEY_derive(ctx.get(), secret.data(), &len) != 1 || len != secret.size())
    return std::nullopt;
  // A low-order peer key gives an all-zero result whatever our private key is, so that result
  // counts as failure.
  if (std::ranges::all_of(secret, [](std::uint8_t b) { return b == 0; })) return std::nullopt;
  return secret;
}

// Fills the whole of `out`, whose size sets the output length; HKDF with SHA-256 gives at most 255
// * 32 = 8160 bytes.
bool hkdf_sha256(std::span<const std::uint8_t> salt, std::span<const std::uint8_t> ikm,
                 std::span<const std::uint8_t> info, std::span<std::uint8_t> out) {
  if (!hkdf()) return false;
  KdfContextPtr ctx{EVP_KDF_CTX_new(hkdf())};
  if (!ctx) return false;
  // The parameter takes a non-const char*, hence the writable array; length 0 lets OpenSSL measure
  // the string.
  char digest[] = "SHA256";
  OSSL_PARAM params[] = {
      OSSL_PARAM_construct_utf8_string(OSSL_KDF_PARAM_DIGEST, digest, 0),
      OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_SALT, const_cast<std::uint8_t*>(salt.data()), salt.size()),
      OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_KEY, const_cast<std::uint8_t*>(ikm.data()), ikm.size()),
      OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_INFO, const_cast<std::uint8_t*>(info.data()), info.size()),
      OSSL_PARAM_construct_end()};
  return EVP_KDF_derive(ctx.get(), out.data(), out.size(), params) == 1;
}

// Encrypts in place: the ciphertext has the length of the plaintext and the tag goes out
// separately. The caller must never repeat a nonce under the same key, and the size must fit an
// int.
bool aes_gcm_seal(const Key32& key, const Nonce& nonce, std::span<std::uint8_t> data, Tag& tag) {
  EVP_CIPHER_CTX* ctx = cipher_context();
  int len = 0;
  if (!ctx || !aes_256_gcm() || EVP_EncryptInit_ex2(ctx, aes_256_gcm(), key.data(), nonce.data(), nullptr) != 1)
    return false;
  if (!data.empty() && EVP_EncryptUpdate(ctx, data.data(), &len, data.data(), static_cast<int>(data.size())) != 1)
    return false;
  // GCM pads nothing, so the final step adds no bytes to data, but the tag can be read only after
  // it.
  return EVP_EncryptFinal_ex(ctx, data.data() + data.size(), &len) == 1 &&
         EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_GET_TAG, static_cast<int>(tag.size()), tag.data()) == 1;
}

bool aes_gcm_open(const Key32& key, const Nonce& nonce, std::span<std::uint8_t> data, const Tag& tag) {
  EVP_CIPHER_CTX* ctx = cipher_context();
  if (!ctx || !aes_256_gcm() || EVP_DecryptInit_ex2(ctx, aes_256_gcm(), key.data(), nonce.data(), nullptr) != 1)
    return false;
  // The control call takes a non-const pointer, so it gets a copy of the tag.
  Tag expected = tag;
  if (EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_SET_TAG, static_cast<int>(expected.size()), expected.data()) != 1)
    return false;
  int len = 0;
  // Writes the plaintext over data before the tag has been checked, so the caller must discard the
  // buffer when the result is false.
  if (!data.empty() && EVP_DecryptUpdate(ctx, data.data(), &len, data.data(), static_cast<int>(data.size())) != 1)
    return false;
  // The tag is compared here; a wrong key, nonce, tag or ciphertext makes this step fail.
  return EVP_DecryptFinal_ex(ctx, data.data() + data.size(), &len) == 1;
}

void Sha256::Free::operator()(evp_md_ctx_st* ctx) const { EVP_MD_CTX_free(ctx); }

Sha256::Sha256() : ctx_(EVP_MD_CTX_new()) {
  // Throwing here means that a constructed Sha256 starts with a live context.
  if (!ctx_ || EVP_DigestInit_ex2(ctx_.get(), EVP_sha256(), nullptr) != 1)
    throw std::runtime_error("internal: SHA-256 unavailable");
}

void Sha256::update(std::span<const std::uint8_t> bytes) {
  if (!bytes.empty()) EVP_DigestUpdate(ctx_.get(), bytes.data(), bytes.size());
}

Digest Sha256::finish() {
  Digest out{};
  unsigned len = 0;
  EVP_DigestFinal_ex(ctx_.get(), out.data(), &len);
  // Starts afresh for the next input: after update(a), finish(), update(b), the next finish()
  // covers b alone.
  EVP_DigestInit_ex2(ctx_.get(), EVP_sha256(), nullptr);
  return out;
}

std::string hex_lower(std::span<const std::uint8_t> bytes) { return wire::to_hex(bytes); }

}  // namespace qm::p2p
