// Sealed records: round trips, the layout, and refusal of every kind of damage.

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <algorithm>
#include <string>

#include "protocol/exchange.hpp"
#include "protocol/sealed.hpp"

namespace qm::protocol {
namespace {

// The record is taken by value because open_record works in the buffer it is given; the caller's
// bytes stay whole for another try. A refusal is nullopt, distinct from the empty string that a
// sealed empty plaintext gives.
std::optional<std::string> open_text(std::string_view key, std::string_view context, Bytes record) {
  auto plain = open_record(as_bytes(key), as_bytes(context), record);
  if (!plain) return std::nullopt;
  return std::string(plain->begin(), plain->end());
}

// Checks with EXPECT because gtest's ASSERT macros return without a value and so compile only in
// void functions.
Bytes seal_text(std::string_view key, std::string_view context, std::string_view plaintext) {
  auto record = seal_record(as_bytes(key), as_bytes(context), as_bytes(plaintext));
  EXPECT_TRUE(record.has_value());
  return record.value_or(Bytes{});
}

TEST(SealedRecord, RoundTripsAndHasTheLayout) {
  for (const std::string& plaintext : {std::string(), std::string("{\"a\":1}"), std::string(100'000, 'x')}) {
    Bytes record = seal_text("token", "vreq/ctx", plaintext);
    // 64 bytes of overhead: 4 of mark, 32 of salt, 12 of nonce, and a 16-byte tag after the
    // ciphertext. The 7-byte plaintext gives 71 bytes, the empty one exactly 64.
    ASSERT_EQ(record.size(), plaintext.size() + 64);
    EXPECT_EQ(std::string(record.begin(), record.begin() + 4), "VQ01");
    EXPECT_EQ(open_text("token", "vreq/ctx", record), plaintext);
  }
}

TEST(SealedRecord, SaltAndNonceAreFreshEachTime) {
  Bytes a = seal_text("k", "c", "same"), b = seal_text("k", "c", "same");
  EXPECT_NE(Bytes(a.begin() + 4, a.begin() + 48), Bytes(b.begin() + 4, b.begin() + 48));
}

// Rebuilds the record key with HMAC by hand (RFC 5869, one output block) and decrypts with
// raw AES-GCM, so that the label, the info order and the additional data are pinned.
TEST(SealedRecord, KeyScheduleIsHkdfOverLabelAndContext) {
  std::string key = "session-token", context = "vresp/200/x", plaintext = "hello";
  Bytes record = seal_text(key, context, plaintext);
  unsigned int n = 0;
  std::uint8_t prk[32], okm[32];
  // Extract step: the salt is the HMAC key and the session key is the message, not the other way
  // round.
  HMAC(EVP_sha256(), record.data() + 4, 32, reinterpret_cast<const std::uint8_t*>(key.data()), key.size(), prk, &n);
  // The 0x01 is HKDF's block counter. One SHA-256 block is 32 bytes, just what AES-256 takes, so
  // no second block is needed.
  std::string info = std::string(kRecordLabel) + context + '\x01';
  HMAC(EVP_sha256(), prk, 32, reinterpret_cast<const std::uint8_t*>(info.data()), info.size(), okm, &n);
  // The info above uses the constant itself, so a changed label would still decrypt here; only
  // this literal catches it.
  ASSERT_EQ(kRecordLabel, "vantrel.sealed-v1/");

  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  int len = 0;
  std::string out(plaintext.size(), '\0');
  // The nonce starts at 4 + 32 = 36. Its 12 bytes are GCM's default length, so none is set.
  ASSERT_EQ(EVP_DecryptInit_ex(ctx, EVP_aes_256_gcm(), nullptr, okm, record.data() + 36), 1);
  // A null output marks the input as additional data, which must go in before any ciphertext.
  ASSERT_EQ(EVP_DecryptUpdate(ctx, nullptr, &len, reinterpret_cast<const std::uint8_t*>(context.data()),
                              static_cast<int>(context.size())),
            1);
  ASSERT_EQ(EVP_DecryptUpdate(ctx, reinterpret_cast<std::uint8_t*>(out.data()), &len, record.data() + 48,
                              static_cast<int>(plaintext.size())),
            1);
  // The tag has to be set before the final call, which compares it and returns 1 only on a match.
  EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_SET_TAG, 16, record.data() + record.size() - 16);
  EXPECT_EQ(EVP_DecryptFinal_ex(ctx, nullptr, &len), 1);
  EVP_CIPHER_CTX_free(ctx);
  EXPECT_EQ(out, plaintext);
}

TEST(SealedRecord, AnyAlteredByteIsRefusedAndLeavesZeros) {
  Bytes record = seal_text("k", "ctx", "secret text");
  // Covers mark, salt, nonce, ciphertext and tag: 11 + 64 = 75 positions, each with its lowest and
  // its highest bit flipped.
  for (std::size_t i = 0; i < record.size(); ++i) {
    for (std::uint8_t flip : {0x01, 0x80}) {
      Bytes damaged = record;
      damaged[i] ^= flip;
      auto opened = open_record(as_bytes("k"), as_bytes("ctx"), damaged);
      EXPECT_FALSE(opened) << "byte " << i;
      // With the mark intact, decryption gets as far as writing into the buffer, so a failed tag
      // must leave the text area, here bytes 48 to 58, zeroed.
      if (i >= 4) {
        for (std::size_t j = 48; j < damaged.size() - 16; ++j) EXPECT_EQ(damaged[j], 0) << "byte " << i;
      }
    }
  }
}

TEST(SealedRecord, RefusesOtherKeyContextOrShape) {
  Bytes record = seal_text("key", "vreq/a", "payload");
  // One byte less than the smallest possible record, that of an empty plaintext.
  Bytes shorter(record.begin(), record.begin() + 63);
  Bytes longer = record;
  // The tag is read from the end, so an added byte shifts both it and the ciphertext's length.
  longer.push_back(0);
  struct Case {
    const char* what;
    std::string key, context;
    Bytes record;
  } cases[] = {
      {"other key", "kez", "vreq/a", record},     {"key prefix", "ke", "vreq/a", record},
      {"empty key", "", "vreq/a", record},        {"other context", "key", "vreq/b", record},
      {"context prefix", "key", "vreq/", record}, {"empty context", "key", "", record},
      {"63 bytes", "key", "vreq/a", shorter},     {"one byte more", "key", "vreq/a", longer},
      {"empty", "key", "vreq/a", Bytes{}},        {"64 zero bytes", "key", "vreq/a", Bytes(64, 0)},
  };
  for (const auto& c : cases) EXPECT_FALSE(open_text(c.key, c.context, c.record)) << c.what;
  // The untouched record still opens, so the refusals above come from what each case changed.
  EXPECT_EQ(open_text("key", "vreq/a", record), "payload");
}

TEST(SealedRecord, EmptyKeyCannotSeal) {
  EXPECT_FALSE(seal_record(as_bytes(""), as_bytes("c"), as_bytes("x")));
  // Only the key must be non-empty; context and plaintext may both be empty.
  EXPECT_TRUE(seal_record(as_bytes("k"), as_bytes(""), as_bytes("")));
}

TEST(SealedExchange, ContextsNest) {
  std::string request = request_context("0190a5e0-0000-7000-8000-000000000000", "GET", "/api/v1/users/@me?x=1");
  EXPECT_EQ(request, "vreq/0190a5e0-0000-7000-8000-000000000000/GET//api/v1/users/@me?x=1");
  // The reply's context holds the whole request context, so a reply opens only for its own request
  // and status.
  EXPECT_EQ(reply_context(404, request), "vresp/404/" + request);
}

}  // namespace
}  // namespace qm::protocol
