/*
 * Turns the base64 texts of a public key and of a release's signature into fixed-size fields, then
 * verifies a release in two steps. Both parsers peel the same layers: base64 to a small text, that
 * text into lines, and a line's base64 into algorithm letters, key id and payload. Before the
 * download the key id, the signed comment and the version in it are checked; afterwards the file,
 * or its hash from FileHash, is checked against the main signature. The second step compares
 * neither key ids nor versions, so it needs the first to have passed with the same key. Failures
 * come back as error texts.
 */
#include "shell/update_signature.hpp"

#include <sodium.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

#include "wire/base64.hpp"
#include "wire/text.hpp"

namespace qm::desktop::shell {

namespace {

constexpr std::string_view kUntrusted = "untrusted comment: ";
constexpr std::string_view kTrusted = "trusted comment: ";

// sodium_init gives 0 on the first start, 1 when already started and -1 on failure, so 0 and 1
// both count as ready. The static keeps the first result for the life of the process, a failure
// included.
bool sodium_ready() {
  static const bool ready = sodium_init() >= 0;
  return ready;
}

std::optional<std::vector<std::uint8_t>> from_base64(std::string_view text) {
  auto bytes = wire::decode_base64(text);
  if (!bytes) return std::nullopt;
  return std::vector<std::uint8_t>(bytes->begin(), bytes->end());
}

// The lines of a file: split at line feeds, a carriage return before one dropped, and one
// final line feed allowed.
std::vector<std::string_view> lines(std::string_view text) {
  // Only one line feed goes: "a\nb\n" gives two lines, "a\nb\n\n" three with the last one empty,
  // which the parsers' exact line counts refuse. Empty text gives one empty line. The views point
  // into `text`, which has to outlive them.
  if (text.ends_with('\n')) text.remove_suffix(1);
  std::vector<std::string_view> out;
  for (std::size_t start = 0;;) {
    std::size_t end = text.find('\n', start);
    std::string_view line = text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    if (line.ends_with('\r')) line.remove_suffix(1);
    out.push_back(line);
    if (end == std::string_view::npos) return out;
    start = end + 1;
  }
}

std::expected<std::string, std::string> decode_file(std::string_view base64, std::string_view what) {
  auto bytes = from_base64(base64);
  if (!bytes) return std::unexpected(std::string(what) + " is not base64");
  return std::string(bytes->begin(), bytes->end());
}

}  // namespace

std::expected<PublicKey, std::string> PublicKey::parse(std::string_view setting) {
  constexpr std::string_view what = "the update signing key";
  auto file = decode_file(setting, what);
  if (!file) return std::unexpected(file.error());
  auto l = lines(*file);
  if (l.size() != 2 || !l[0].starts_with(kUntrusted))
    return std::unexpected(std::string(what) + " is not a comment line and a key line");
  auto raw = from_base64(l[1]);
  // 42 bytes are 2 algorithm letters, 8 of key id and 32 of key. The size is tested first, so the
  // indexing here and the copies below stay in range.
  if (!raw || raw->size() != 42 || (*raw)[0] != 'E' || (*raw)[1] != 'd')
    return std::unexpected(std::string(what) + " is not an Ed25519 key");
  PublicKey k;
  std::copy_n(raw->begin() + 2, 8, k.id.begin());
  std::copy_n(raw->begin() + 10, 32, k.key.begin());
  return k;
}

std::expected<Signature, std::string> Signature::parse(std::string_view manifest_text) {
  auto file = decode_file(manifest_text, "the signature");
  if (!file) return std::unexpected("malformed signature: " + file.error());
  auto l = lines(*file);
  if (l.size() != 4 || !l[0].starts_with(kUntrusted) || !l[2].starts_with(kTrusted))
    return std::unexpected(std::string("malformed signature: not the four lines of a signature file"));
  auto raw = from_base64(l[1]);
  // 2 algorithm letters, 8 bytes of key id and 64 of signature make 74.
  if (!raw || raw->size() != 74) return std::unexpected(std::string("malformed signature: the signature line"));
  Signature s;
  if ((*raw)[0] != 'E' || ((*raw)[1] != 'd' && (*raw)[1] != 'D'))
    return std::unexpected(std::string("malformed signature: unknown algorithm"));
  s.over_hash = (*raw)[1] == 'D';
  std::copy_n(raw->begin() + 2, 8, s.key_id.begin());
  std::copy_n(raw->begin() + 10, 64, s.signature.begin());
  s.trusted_comment = l[2].substr(kTrusted.size());
  auto global = from_base64(l[3]);
  if (!global || global->size() != 64)
    return std::unexpected(std::string("malformed signature: the trusted comment's signature line"));
  std::copy_n(global->begin(), 64, s.comment_signature.begin());
  return s;
}

std::expected<void, std::string> Signature::check_before_download(const PublicKey& key,
                                                                  std::string_view version) const {
  if (!sodium_ready()) return std::unexpected(std::string("the signature library did not start"));
  if (key_id != key.id)
    return std::unexpected("signed with the key " + key_id_text(key_id) + ", not with the build's key " +
                           key_id_text(key.id));
  // The second signature covers the 64 raw signature bytes followed directly by the comment text,
  // without its prefix or line end. A comment taken from another release's signature therefore
  // does not verify here.
  std::vector<std::uint8_t> signed_text(signature.begin(), signature.end());
  signed_text.insert(signed_text.end(), trusted_comment.begin(), trusted_comment.end());
  if (crypto_sign_verify_detached(comment_signature.data(), signed_text.data(), signed_text.size(), key.key.data()) !=
      0)
    return std::unexpected(std::string("the signature's trusted comment does not verify"));

  // Read only after the check above, since the version counts for nothing until the comment is
  // known to be signed.
  std::optional<std::string_view> named;
  std::string_view rest = trusted_comment;
  // Fields are separated by tabs, and min turns "no further tab" into the end of the text.
  // "timestamp:5\tversion:1.2.0" gives the fields at 0 to 11 and 12 to 25; start then becomes 26,
  // past the size, and the loop ends.
  for (std::size_t start = 0; start <= rest.size();) {
    std::size_t end = std::min(rest.find('\t', start), rest.size());
    std::string_view field = rest.substr(start, end - start);
    if (field.starts_with("version:")) {
      // A second version field is refused even when it repeats the first.
      if (named) return std::unexpected(std::string("the signature names more than one version"));
      named = field.substr(8);
    }
    start = end + 1;
  }
  if (!named) return std::unexpected(std::string("the signature names no version"));
  // Compared as text, not by precedence: "1.2.0" and "1.2.0+5" differ here.
  if (*named != version)
    return std::unexpected("signed for " + std::string(*named) + ", offered " + std::string(version));
  return {};
}

std::expected<void, std::string> Signature::check_file(const PublicKey& key, std::span<const std::uint8_t> file) const {
  if (!sodium_ready()) return std::unexpected(std::string("the signature library did not start"));
  // Catches a caller that passes the whole file where its 64-byte hash belongs, which would
  // otherwise look like a bad signature.
  if (over_hash && file.size() != crypto_generichash_BYTES_MAX)
    return std::unexpected(std::string("internal: a hashed signature needs the file's hash"));
  if (crypto_sign_verify_detached(signature.data(), file.data(), file.size(), key.key.data()) != 0)
    return std::unexpected(std::string("the file does not match its signature"));
  return {};
}

std::string key_id_text(const KeyId& id) {
  // The id is shown as a little-endian number.
  std::string out;
  // Last byte first: the bytes 01 02 03 04 05 06 07 08 give "0807060504030201".
  for (auto it = id.rbegin(); it != id.rend(); ++it) wire::append_hex(out, *it, wire::HexCase::Upper);
  return out;
}

struct FileHash::State {
  crypto_generichash_state hash;
};

FileHash::FileHash() : state_(std::make_unique<State>()) {
  sodium_ready();
  // A null key of length 0 selects the unkeyed hash. The output length set here has to equal the
  // one finish() asks for.
  crypto_generichash_init(&state_->hash, nullptr, 0, crypto_generichash_BYTES_MAX);
}

// Defined here because unique_ptr's deleter needs State to be a complete type.
FileHash::~FileHash() = default;

void FileHash::update(std::string_view piece) {
  crypto_generichash_update(&state_->hash, reinterpret_cast<const unsigned char*>(piece.data()), piece.size());
}

// Ends the hash state, so each file needs a FileHash of its own.
std::array<std::uint8_t, 64> FileHash::finish() {
  std::array<std::uint8_t, 64> out{};
  crypto_generichash_final(&state_->hash, out.data(), out.size());
  return out;
}

}  // namespace qm::desktop::shell
