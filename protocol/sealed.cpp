#include "protocol/sealed.hpp"

#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/kdf.h>
#include <openssl/rand.h>

#include <array>
#include <cstring>
#include <limits>
#include <memory>

namespace qm::protocol {

namespace {

constexpr std::size_t kSaltSize = 32;
constexpr std::size_t kNonceSize = 12;
constexpr std::size_t kTagSize = 16;
constexpr std::size_t kKeySize = 32;
static_assert(kRecordLabel.size() == 18);
static_assert(4 + kSaltSize + kNonceSize == kRecordHeader);
static_assert(kRecordHeader + kTagSize == kRecordOverhead);

struct CipherContextFree {
  void operator()(EVP_CIPHER_CTX* c) const { EVP_CIPHER_CTX_free(c); }
};
struct KdfContextFree {
  void operator()(EVP_KDF_CTX* c) const { EVP_KDF_CTX_free(c); }
};
using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, CipherContextFree>;
using KdfContext = std::unique_ptr<EVP_KDF_CTX, KdfContextFree>;

// Fetched once: an implicit fetch on every record costs more than sealing a small one.
const EVP_CIPHER* aes_256_gcm() {
  static EVP_CIPHER* cipher = EVP_CIPHER_fetch(nullptr, "AES-256-GCM", nullptr);
  return cipher;
}

EVP_KDF* hkdf() {
  static EVP_KDF* kdf = EVP_KDF_fetch(nullptr, "HKDF", nullptr);
  return kdf;
}

// The key of one record. The info is the label directly followed by the context.
bool derive_key(std::span<const std::uint8_t> key, std::span<const std::uint8_t> salt,
                std::span<const std::uint8_t> context, std::array<std::uint8_t, kKeySize>& out) {
  if (!hkdf()) return false;
  KdfContext kctx(EVP_KDF_CTX_new(hkdf()));
  if (!kctx) return false;
  std::vector<std::uint8_t> info;
  info.reserve(kRecordLabel.size() + context.size());
  info.insert(info.end(), kRecordLabel.begin(), kRecordLabel.end());
  info.insert(info.end(), context.begin(), context.end());
  char digest[] = "SHA256";
  OSSL_PARAM params[] = {
      OSSL_PARAM_construct_utf8_string(OSSL_KDF_PARAM_DIGEST, digest, 0),
      OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_KEY, const_cast<std::uint8_t*>(key.data()), key.size()),
      OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_SALT, const_cast<std::uint8_t*>(salt.data()), salt.size()),
      OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_INFO, info.data(), info.size()),
      OSSL_PARAM_construct_end(),
  };
  return EVP_KDF_derive(kctx.get(), out.data(), out.size(), params) == 1;
}

// EVP lengths are int; a record larger than that cannot be processed in one update.
bool fits_int(std::size_t n) { return n <= static_cast<std::size_t>(std::numeric_limits<int>::max()); }

}  // namespace

std::optional<Bytes> seal_record(std::span<const std::uint8_t> key, std::span<const std::uint8_t> context,
                                 std::span<const std::uint8_t> plaintext) {
  if (!fits_int(plaintext.size() + kRecordOverhead) || !fits_int(context.size()) || !aes_256_gcm()) return std::nullopt;
  Bytes record;
  record.reserve(plaintext.size() + kRecordOverhead);
  record.resize(kRecordHeader);
  std::memcpy(record.data(), kRecordMagic.data(), kRecordMagic.size());
  if (RAND_bytes(record.data() + 4, kSaltSize + kNonceSize) != 1) return std::nullopt;
  if (key.empty()) return std::nullopt;

  std::span<const std::uint8_t> salt(record.data() + 4, kSaltSize);
  std::array<std::uint8_t, kKeySize> record_key{};
  if (!derive_key(key, salt, context, record_key)) return std::nullopt;

  CipherContext ctx(EVP_CIPHER_CTX_new());
  int len = 0;
  bool ok = ctx && EVP_EncryptInit_ex2(ctx.get(), aes_256_gcm(), record_key.data(), record.data() + 36, nullptr) == 1 &&
            (context.empty() ||
             EVP_EncryptUpdate(ctx.get(), nullptr, &len, context.data(), static_cast<int>(context.size())) == 1);
  OPENSSL_cleanse(record_key.data(), record_key.size());
  if (!ok) return std::nullopt;

  record.resize(kRecordHeader + plaintext.size() + kTagSize);
  std::uint8_t* out = record.data() + kRecordHeader;
  if (!plaintext.empty() &&
      EVP_EncryptUpdate(ctx.get(), out, &len, plaintext.data(), static_cast<int>(plaintext.size())) != 1)
    return std::nullopt;
  if (EVP_EncryptFinal_ex(ctx.get(), out + plaintext.size(), &len) != 1) return std::nullopt;
  if (EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, kTagSize, out + plaintext.size()) != 1)
    return std::nullopt;
  return record;
}

std::optional<std::span<std::uint8_t>> open_record(std::span<const std::uint8_t> key,
                                                   std::span<const std::uint8_t> context,
                                                   std::span<std::uint8_t> record) {
  if (record.size() < kRecordOverhead) return std::nullopt;
  if (std::memcmp(record.data(), kRecordMagic.data(), kRecordMagic.size()) != 0) return std::nullopt;
  if (key.empty() || !fits_int(record.size()) || !fits_int(context.size()) || !aes_256_gcm()) return std::nullopt;

  std::array<std::uint8_t, kKeySize> record_key{};
  if (!derive_key(key, record.subspan(4, kSaltSize), context, record_key)) return std::nullopt;

  std::span<std::uint8_t> body = record.subspan(kRecordHeader, record.size() - kRecordOverhead);
  std::uint8_t* tag = record.data() + record.size() - kTagSize;
  CipherContext ctx(EVP_CIPHER_CTX_new());
  int len = 0;
  bool ok = ctx &&
            EVP_DecryptInit_ex2(ctx.get(), aes_256_gcm(), record_key.data(), record.data() + 36, nullptr) == 1 &&
            (context.empty() ||
             EVP_DecryptUpdate(ctx.get(), nullptr, &len, context.data(), static_cast<int>(context.size())) == 1);
  OPENSSL_cleanse(record_key.data(), record_key.size());
  ok = ok && (body.empty() ||
              EVP_DecryptUpdate(ctx.get(), body.data(), &len, body.data(), static_cast<int>(body.size())) == 1);
  // The tag check inside Final is constant time.
  ok = ok && EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, kTagSize, tag) == 1 &&
       EVP_DecryptFinal_ex(ctx.get(), body.data() + body.size(), &len) == 1;
  if (!ok) {
    OPENSSL_cleanse(body.data(), body.size());
    return std::nullopt;
  }
  return body;
}

}  // namespace qm::protocol
