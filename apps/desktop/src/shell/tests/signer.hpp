#pragma once
// Release signing for tests: a key pair made at test time and signature files in the format
// release tooling writes. No private key is kept anywhere.

#include <sodium.h>

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "shell/update_signature.hpp"

namespace qm::desktop::shell::testing {

inline std::string base64(std::string_view bytes) {
  std::string out(sodium_base64_encoded_len(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                    sodium_base64_VARIANT_ORIGINAL);
  out.pop_back();  // the terminating NUL
  return out;
}

inline std::string bytes(std::span<const std::uint8_t> b) { return std::string(b.begin(), b.end()); }

struct SignOptions {
  bool over_hash = false;                    // "ED" instead of "Ed"
  std::optional<std::string> shown_comment;  // put in the file instead of the signed comment
};

class Signer {
 public:
  // A new key pair; `id` chooses the key id (a random one when none).
  explicit Signer(std::optional<KeyId> id = std::nullopt) {
    if (sodium_init() < 0) throw std::runtime_error("sodium_init failed");
    crypto_sign_keypair(public_.data(), secret_.data());
    if (id)
      id_ = *id;
    else
      randombytes_buf(id_.data(), id_.size());
  }

  const KeyId& id() const { return id_; }

  // The build setting: base64 of the public-key file.
  std::string public_key_setting() const {
    std::string file = "untrusted comment: minisign public key " + key_id_text(id_) + "\n" +
                       base64("Ed" + bytes(id_) + bytes(public_)) + "\n";
    return base64(file);
  }

  // The manifest's "signature" for `file` with the trusted comment `comment`.
  std::string sign(std::string_view file, std::string_view comment, SignOptions options = {}) const {
    std::string message(file);
    if (options.over_hash) {
      std::array<std::uint8_t, crypto_generichash_BYTES_MAX> hash{};
      crypto_generichash(hash.data(), hash.size(), reinterpret_cast<const unsigned char*>(file.data()), file.size(),
                         nullptr, 0);
      message = bytes(hash);
    }
    std::string signature = detached(message);
    std::string global = detached(signature + std::string(comment));
    std::string text = "untrusted comment: signature from minisign secret key\n" +
                       base64((options.over_hash ? "ED" : "Ed") + bytes(id_) + signature) + "\n" +
                       "trusted comment: " + options.shown_comment.value_or(std::string(comment)) + "\n" +
                       base64(global) + "\n";
    return base64(text);
  }

 private:
  std::string detached(std::string_view message) const {
    std::array<std::uint8_t, crypto_sign_BYTES> sig{};
    crypto_sign_detached(sig.data(), nullptr, reinterpret_cast<const unsigned char*>(message.data()), message.size(),
                         secret_.data());
    return bytes(sig);
  }

  std::array<std::uint8_t, crypto_sign_PUBLICKEYBYTES> public_{};
  std::array<std::uint8_t, crypto_sign_SECRETKEYBYTES> secret_{};
  KeyId id_{};
};

// The trusted comment our release tooling writes.
inline std::string release_comment(std::string_view version) {
  return "timestamp:1767139200\tfile:qm-desktop.AppImage\tversion:" + std::string(version);
}

}  // namespace qm::desktop::shell::testing
