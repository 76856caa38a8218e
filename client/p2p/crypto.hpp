#pragma once
// The primitives under the relay's end-to-end encryption and the receive check: X25519 key
// agreement, HKDF-SHA256, AES-256-GCM sealing in place with a separate tag, streaming SHA-256.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

struct evp_pkey_st;
struct evp_md_ctx_st;

namespace qm::p2p {

using Key32 = std::array<std::uint8_t, 32>;
using Nonce = std::array<std::uint8_t, 12>;
using Tag = std::array<std::uint8_t, 16>;
using Digest = std::array<std::uint8_t, 32>;

// An ephemeral X25519 key pair. The private half is used for one agreement only: `agree`
// consumes it.
class KeyPair {
 public:
  // A fresh pair from the system's random source, or none when that fails.
  static std::optional<KeyPair> generate();
  // A pair from known private bytes (fixed vectors in tests).
  static std::optional<KeyPair> from_private(std::span<const std::uint8_t, 32> secret);

  const Key32& public_key() const { return public_; }
  // The shared secret with the peer's public key; none when the agreement fails, an all-zero
  // result (a low-order peer key) included.
  std::optional<Key32> agree(std::span<const std::uint8_t, 32> peer_public) &&;

 private:
  struct Free {
    void operator()(evp_pkey_st* key) const;
  };
  KeyPair() = default;
  std::unique_ptr<evp_pkey_st, Free> key_;
  Key32 public_{};
};

// HKDF-SHA256 (extract and expand) of `ikm` with `salt` and `info`, `out.size()` bytes.
bool hkdf_sha256(std::span<const std::uint8_t> salt, std::span<const std::uint8_t> ikm,
                 std::span<const std::uint8_t> info, std::span<std::uint8_t> out);

// AES-256-GCM with empty additional data, in place. When `open` refuses a tag the bytes hold no
// usable text and must be dropped.
bool aes_gcm_seal(const Key32& key, const Nonce& nonce, std::span<std::uint8_t> data, Tag& tag);
bool aes_gcm_open(const Key32& key, const Nonce& nonce, std::span<std::uint8_t> data, const Tag& tag);

// SHA-256 fed piece by piece.
class Sha256 {
 public:
  Sha256();
  void update(std::span<const std::uint8_t> bytes);
  Digest finish();

 private:
  struct Free {
    void operator()(evp_md_ctx_st* ctx) const;
  };
  std::unique_ptr<evp_md_ctx_st, Free> ctx_;
};

// Lower-case hexadecimal, two digits per byte, most significant digit first.
std::string hex_lower(std::span<const std::uint8_t> bytes);

}  // namespace qm::p2p
