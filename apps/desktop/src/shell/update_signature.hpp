#pragma once
// Release signatures: the build's public key and a release's signature file, both in the
// minisign formats, and their verification (Ed25519 and BLAKE2b-512 from libsodium).
//
// The signature file has four lines: an untrusted comment; base64 of the algorithm ("Ed": the
// signature is over the file, "ED": over its BLAKE2b-512 hash), the key id and the signature;
// "trusted comment: " and a text; base64 of a second signature over the first one and that
// text. Our release tooling writes the text as "timestamp:<unix>\tfile:<name>\tversion:<v>".

#include <array>
#include <cstdint>
#include <expected>
#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace qm::desktop::shell {

using KeyId = std::array<std::uint8_t, 8>;

struct PublicKey {
  KeyId id{};
  std::array<std::uint8_t, 32> key{};

  // The build's setting: base64 of the public-key file (a comment line, then base64 of "Ed",
  // the key id and the key).
  static std::expected<PublicKey, std::string> parse(std::string_view setting);
};

struct Signature {
  bool over_hash = false;  // "ED": signs the file's BLAKE2b-512 hash
  KeyId key_id{};
  std::array<std::uint8_t, 64> signature{};
  std::string trusted_comment;
  std::array<std::uint8_t, 64> comment_signature{};

  // The manifest's "signature": base64 of the signature file.
  static std::expected<Signature, std::string> parse(std::string_view manifest_text);

  // What can be checked before the file is there: made with `key`, the trusted comment signed
  // with it, and the comment naming exactly `version` as the version signed for.
  std::expected<void, std::string> check_before_download(const PublicKey& key, std::string_view version) const;

  // The file's own signature. `file` is the whole file for "Ed" and its BLAKE2b-512 hash for
  // "ED".
  std::expected<void, std::string> check_file(const PublicKey& key, std::span<const std::uint8_t> file) const;
};

// The key id as minisign prints it: 16 upper-case hexadecimal digits.
std::string key_id_text(const KeyId& id);

// BLAKE2b-512 over pieces given one after another.
class FileHash {
 public:
  FileHash();
  ~FileHash();
  FileHash(const FileHash&) = delete;
  FileHash& operator=(const FileHash&) = delete;
  void update(std::string_view piece);
  std::array<std::uint8_t, 64> finish();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace qm::desktop::shell
