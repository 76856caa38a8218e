/*
 * Turns a grant into a signed JSON Web Token and back again. Signing writes the claims as JSON,
 * encodes header and claims as base64url, and appends an HMAC-SHA256 over that encoded text.
 * Checking runs the other way: it recomputes the HMAC over the received text first, and decodes
 * and parses the claims only once the signature matches. Both directions depend on the same secret
 * and on the one fixed header, so a token is accepted only under the key that signed it.
 */
#include "testserver/media/token.hpp"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include <cstdint>
#include <optional>
#include <stdexcept>

#include "wire/json.hpp"

namespace qm::testserver::media {

namespace {

using Clock = std::chrono::system_clock;

struct VideoClaims {
  std::string room;
  bool roomJoin = false;
  static constexpr std::string_view wire_name = "VideoClaims";
  static auto wire_fields() {
    return std::tuple{wire::field("room", &VideoClaims::room), wire::field("roomJoin", &VideoClaims::roomJoin)};
  }
};

// The defaults admit nobody: check refuses an empty sub or room and a false roomJoin, and an exp
// of 0 counts as long expired.
struct Claims {
  std::string sub;
  std::string name;
  std::int64_t nbf = 0;
  std::int64_t exp = 0;
  VideoClaims video;
  static constexpr std::string_view wire_name = "Claims";
  static auto wire_fields() {
    return std::tuple{wire::field("sub", &Claims::sub), wire::field("name", &Claims::name),
                      wire::field("nbf", &Claims::nbf), wire::field("exp", &Claims::exp),
                      wire::field("video", &Claims::video)};
  }
};

constexpr std::string_view kHeader = R"({"alg":"HS256","typ":"JWT"})";
constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

// Unpadded base64url. The low `count` bits of `bits` are still to be written; older ones fall off
// the top harmlessly. The byte 0x66 gives 25 ('Z') and leaves two bits, which are padded with
// zeros to 32 ('g'): "Zg".
std::string base64url(std::string_view bytes) {
  std::string out;
  std::uint32_t bits = 0;
  int count = 0;
  for (unsigned char c : bytes) {
    bits = (bits << 8) | c;
    count += 8;
    while (count >= 6) out += kAlphabet[(bits >> (count -= 6)) & 63];
  }
  if (count > 0) out += kAlphabet[(bits << (6 - count)) & 63];
  return out;
}

// Reverses base64url and refuses any other character, including '=' padding. "Zg" leaves four zero
// bits after its byte and passes; "Zh" would give the same byte but leaves a set bit, so it is
// refused.
std::optional<std::string> from_base64url(std::string_view text) {
  std::string out;
  std::uint32_t bits = 0;
  int count = 0;
  for (char c : text) {
    auto at = kAlphabet.find(c);
    if (at == std::string_view::npos) return std::nullopt;
    bits = (bits << 6) | static_cast<std::uint32_t>(at);
    count += 6;
    if (count >= 8) out += static_cast<char>((bits >> (count -= 8)) & 0xff);
  }
  // one text a value: no lone character, and the bits past the last byte are zero
  if (count >= 6 || (bits & ((1u << count) - 1)) != 0) return std::nullopt;
  return out;
}

// Drops the fraction, so a grant's expiry comes back from a token in whole seconds.
std::int64_t seconds(Clock::time_point t) {
  return std::chrono::duration_cast<std::chrono::seconds>(t.time_since_epoch()).count();
}

}  // namespace

TokenKey TokenKey::random() {
  std::string secret(32, '\0');
  if (RAND_bytes(reinterpret_cast<unsigned char*>(secret.data()), static_cast<int>(secret.size())) != 1)
    throw std::runtime_error("no randomness for the media token key");
  return TokenKey(std::move(secret));
}

// Returns the raw 32-byte digest, not text; sign encodes it before it goes into the token.
std::string TokenKey::mac(std::string_view signed_part) const {
  unsigned char out[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  HMAC(EVP_sha256(), secret_.data(), static_cast<int>(secret_.size()),
       reinterpret_cast<const unsigned char*>(signed_part.data()), signed_part.size(), out, &size);
  return std::string(reinterpret_cast<const char*>(out), size);
}

std::string TokenKey::sign(const Grant& grant) const {
  // Starting validity 60 seconds back lets a checking clock that runs up to a minute behind accept
  // a fresh token.
  Claims claims{.sub = grant.identity,
                .name = grant.name,
                .nbf = seconds(Clock::now()) - 60,
                .exp = seconds(grant.expires),
                .video = {.room = grant.room, .roomJoin = true}};
  std::string signed_part = base64url(kHeader) + "." + base64url(wire::to_json(claims));
  return signed_part + "." + base64url(mac(signed_part));
}

std::expected<Grant, std::string> TokenKey::check(std::string_view token, Clock::time_point now) const {
  auto first = token.find('.'), last = token.rfind('.');
  // Needs two separate dots. With more than two, the extra ones land in the payload, where
  // decoding refuses them.
  if (first == std::string_view::npos || first == last) return std::unexpected("not a token");
  auto signature = from_base64url(token.substr(last + 1));
  std::string expected = mac(token.substr(0, last));
  // The sizes must be compared first, since CRYPTO_memcmp reads expected.size() bytes from both;
  // its time does not depend on where they differ.
  if (!signature || signature->size() != expected.size() ||
      CRYPTO_memcmp(signature->data(), expected.data(), expected.size()) != 0)
    return std::unexpected("invalid token signature");
  auto header = from_base64url(token.substr(0, first));
  auto payload = from_base64url(token.substr(first + 1, last - first - 1));
  // The header must match byte for byte, so a token cannot choose another algorithm.
  if (!header || *header != kHeader || !payload) return std::unexpected("malformed token");
  auto claims = wire::from_text<Claims>(*payload);
  if (!claims || claims->sub.empty() || claims->video.room.empty() || !claims->video.roomJoin)
    return std::unexpected("malformed token");
  // The expiry second itself is already too late: with exp 1000, 999 passes and 1000 does not. The
  // nbf second is accepted.
  if (seconds(now) >= claims->exp) return std::unexpected("token expired");
  if (seconds(now) < claims->nbf) return std::unexpected("token not valid yet");
  return Grant{.identity = std::move(claims->sub),
               .name = std::move(claims->name),
               .room = std::move(claims->video.room),
               .expires = Clock::time_point(std::chrono::seconds(claims->exp))};
}

}  // namespace qm::testserver::media
