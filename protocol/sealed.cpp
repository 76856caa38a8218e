#include "protocol/sealed.hpp"
#include "protocol/openssl_ptr.hpp"

#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <pthread.h>

#include <array>
#include <atomic>
#include <cstring>
#include <initializer_list>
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

// Fetched once: an implicit fetch on every record costs more than sealing a small one.
const EVP_CIPHER* aes_256_gcm() {
  static EVP_CIPHER* cipher = EVP_CIPHER_fetch(nullptr, "AES-256-GCM", nullptr);
  return cipher;
}

EVP_MAC* hmac() {
  static EVP_MAC* mac = EVP_MAC_fetch(nullptr, "HMAC", nullptr);
  return mac;
}

// The contexts of one thread, set up on its first record and re-keyed for each later one:
// building them costs more than sealing a small record.
struct ThreadContexts {
  MacContextPtr mac;
  CipherContextPtr seal;
  CipherContextPtr open;
  bool seal_ready = false;
  bool open_ready = false;

  ThreadContexts() {
    if (!hmac()) return;
    mac.reset(EVP_MAC_CTX_new(hmac()));
    char digest[] = "SHA256";
    OSSL_PARAM params[] = {OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, digest, 0),
                           OSSL_PARAM_construct_end()};
    if (mac && EVP_MAC_CTX_set_params(mac.get(), params) != 1) mac.reset();
    seal.reset(EVP_CIPHER_CTX_new());
    open.reset(EVP_CIPHER_CTX_new());
  }
  bool usable() const { return mac && seal && open && aes_256_gcm(); }

  // Starts an encryption or decryption under a fresh key and nonce; the cipher is given only
  // the first time, later starts keep it and change the key alone.
  bool start(bool encrypt, const std::uint8_t* key, const std::uint8_t* nonce) {
    EVP_CIPHER_CTX* ctx = encrypt ? seal.get() : open.get();
    bool& ready = encrypt ? seal_ready : open_ready;
    const EVP_CIPHER* cipher = ready ? nullptr : aes_256_gcm();
    ready = EVP_CipherInit_ex2(ctx, cipher, key, nonce, encrypt ? 1 : 0, nullptr) == 1;
    return ready;
  }
};

ThreadContexts& contexts() {
  thread_local ThreadContexts c;
  return c;
}

// Salts and nonces come from the secure random source in blocks: one draw per record costs
// as much as sealing a small one. A block belongs to one thread of one process: a fork moves
// the generation on, so a child never uses bytes its parent also holds.
std::atomic<unsigned> fork_generation{0};

bool random_bytes(std::uint8_t* out, std::size_t n) {
  struct Block {
    std::array<std::uint8_t, 4096> bytes;
    std::size_t used = 4096;
    unsigned generation = 0;
  };
  static const bool watching = [] {
    return pthread_atfork(nullptr, nullptr, [] { fork_generation.fetch_add(1); }) == 0;
  }();
  thread_local Block block;
  if (!watching || n > block.bytes.size()) return RAND_bytes(out, static_cast<int>(n)) == 1;
  unsigned generation = fork_generation.load(std::memory_order_relaxed);
  if (block.generation != generation || block.bytes.size() - block.used < n) {
    if (RAND_bytes(block.bytes.data(), static_cast<int>(block.bytes.size())) != 1) return false;
    block.used = 0;
    block.generation = generation;
  }
  std::memcpy(out, block.bytes.data() + block.used, n);
  OPENSSL_cleanse(block.bytes.data() + block.used, n);
  block.used += n;
  return true;
}

// HMAC-SHA256 of the parts under `key`.
bool hmac_sha256(EVP_MAC_CTX* mac, std::span<const std::uint8_t> key,
                 std::initializer_list<std::span<const std::uint8_t>> parts, std::uint8_t* out) {
  if (EVP_MAC_init(mac, key.data(), key.size(), nullptr) != 1) return false;
  for (auto part : parts)
    if (!part.empty() && EVP_MAC_update(mac, part.data(), part.size()) != 1) return false;
  std::size_t len = 0;
  return EVP_MAC_final(mac, out, &len, 32) == 1 && len == 32;
}

// The key of one record: HKDF-SHA256 with one output block, extract then expand. The info is
// the label directly followed by the context.
bool derive_key(ThreadContexts& c, std::span<const std::uint8_t> key, std::span<const std::uint8_t> salt,
                std::span<const std::uint8_t> context, std::array<std::uint8_t, kKeySize>& out) {
  static_assert(kKeySize == 32, "one HMAC-SHA256 block");
  std::array<std::uint8_t, 32> prk{};
  constexpr std::uint8_t kFirstBlock[] = {1};
  bool ok = hmac_sha256(c.mac.get(), salt, {key}, prk.data()) &&
            hmac_sha256(c.mac.get(), prk, {as_bytes(kRecordLabel), context, kFirstBlock}, out.data());
  OPENSSL_cleanse(prk.data(), prk.size());
  return ok;
}

// EVP lengths are int; a record larger than that cannot be processed in one update.
bool fits_int(std::size_t n) { return n <= static_cast<std::size_t>(std::numeric_limits<int>::max()); }

}  // namespace

std::optional<Bytes> seal_record(std::span<const std::uint8_t> key, std::span<const std::uint8_t> context,
                                 std::span<const std::uint8_t> plaintext) {
  ThreadContexts& c = contexts();
  if (!fits_int(plaintext.size() + kRecordOverhead) || !fits_int(context.size()) || !c.usable()) return std::nullopt;
  Bytes record;
  record.reserve(plaintext.size() + kRecordOverhead);
  record.resize(kRecordHeader);
  std::memcpy(record.data(), kRecordMagic.data(), kRecordMagic.size());
  if (!random_bytes(record.data() + 4, kSaltSize + kNonceSize)) return std::nullopt;
  if (key.empty()) return std::nullopt;

  std::span<const std::uint8_t> salt(record.data() + 4, kSaltSize);
  std::array<std::uint8_t, kKeySize> record_key{};
  bool ok = derive_key(c, key, salt, context, record_key) && c.start(true, record_key.data(), record.data() + 36);
  EVP_CIPHER_CTX* ctx = c.seal.get();
  int len = 0;
  ok = ok && (context.empty() ||
              EVP_EncryptUpdate(ctx, nullptr, &len, context.data(), static_cast<int>(context.size())) == 1);
  OPENSSL_cleanse(record_key.data(), record_key.size());
  if (!ok) return std::nullopt;

  record.resize(kRecordHeader + plaintext.size() + kTagSize);
  std::uint8_t* out = record.data() + kRecordHeader;
  if (!plaintext.empty() &&
      EVP_EncryptUpdate(ctx, out, &len, plaintext.data(), static_cast<int>(plaintext.size())) != 1)
    return std::nullopt;
  if (EVP_EncryptFinal_ex(ctx, out + plaintext.size(), &len) != 1) return std::nullopt;
  if (EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_GET_TAG, kTagSize, out + plaintext.size()) != 1) return std::nullopt;
  return record;
}

std::optional<std::span<std::uint8_t>> open_record(std::span<const std::uint8_t> key,
                                                   std::span<const std::uint8_t> context,
                                                   std::span<std::uint8_t> record) {
  if (record.size() < kRecordOverhead) return std::nullopt;
  if (std::memcmp(record.data(), kRecordMagic.data(), kRecordMagic.size()) != 0) return std::nullopt;
  ThreadContexts& c = contexts();
  if (key.empty() || !fits_int(record.size()) || !fits_int(context.size()) || !c.usable()) return std::nullopt;

  std::array<std::uint8_t, kKeySize> record_key{};

  std::span<std::uint8_t> body = record.subspan(kRecordHeader, record.size() - kRecordOverhead);
  std::uint8_t* tag = record.data() + record.size() - kTagSize;
  bool ok = derive_key(c, key, record.subspan(4, kSaltSize), context, record_key) &&
            c.start(false, record_key.data(), record.data() + 36);
  EVP_CIPHER_CTX* ctx = c.open.get();
  int len = 0;
  ok = ok && (context.empty() ||
              EVP_DecryptUpdate(ctx, nullptr, &len, context.data(), static_cast<int>(context.size())) == 1);
  OPENSSL_cleanse(record_key.data(), record_key.size());
  ok = ok &&
       (body.empty() || EVP_DecryptUpdate(ctx, body.data(), &len, body.data(), static_cast<int>(body.size())) == 1);
  // The tag check inside Final is constant time.
  ok = ok && EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_SET_TAG, kTagSize, tag) == 1 &&
       EVP_DecryptFinal_ex(ctx, body.data() + body.size(), &len) == 1;
  if (!ok) {
    OPENSSL_cleanse(body.data(), body.size());
    return std::nullopt;
  }
  return body;
}

}  // namespace qm::protocol
