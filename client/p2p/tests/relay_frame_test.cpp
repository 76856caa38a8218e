// The relay's key schedule and sealed frames, against a fixed vector and the ways a frame
// can be damaged.

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "p2p/crypto.hpp"
#include "p2p/relay_frame.hpp"

namespace qm::p2p {
namespace {

// Reads two digits per byte, so "1f" gives 31. Testing i + 1 copes with an empty string and drops
// an odd last digit; text that is not hex makes std::stoi throw.
std::vector<std::uint8_t> unhex(std::string_view hex) {
  std::vector<std::uint8_t> out;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
    out.push_back(static_cast<std::uint8_t>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
  return out;
}

// The copy has no bound of its own, so hex must not decode to more bytes than the key holds; a
// shorter text leaves zeros at the end.
Key32 key32(std::string_view hex) {
  Key32 k{};
  std::ranges::copy(unhex(hex), k.begin());
  return k;
}

KeyPair pair_of(std::string_view hex) {
  auto secret = key32(hex);
  auto pair = KeyPair::from_private(secret);
  EXPECT_TRUE(pair);
  return std::move(*pair);
}

constexpr std::string_view kSenderSecret = "7707424a079a42c75475c4f8a03391df5bd0a774af47a81c34a6d18b90bf13eb";
constexpr std::string_view kReceiverSecret = "5dafade0eaed6963904de9d7bc9a6208e7f665b912b9747ce6c2049c571ebee6";
const wire::Uuid kTransfer = *wire::Uuid::parse("0f8fad5b-d9cb-469f-a165-70867728950e");

// A view, not a copy: the text must outlive the span, as the string literals used here do.
std::span<const std::uint8_t> bytes_of(std::string_view s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

// Both sides of the fixed vector, each agreeing from the other's key message.
struct VectorSides {
  SideKeys sender;
  SideKeys receiver;
};
VectorSides vector_sides() {
  auto s = pair_of(kSenderSecret);
  auto r = pair_of(kReceiverSecret);
  // Both messages are built before the pairs are moved into relay_agree_keys.
  auto s_msg = key_message(s.public_key());
  auto r_msg = key_message(r.public_key());
  // The flag tells the sides apart, true for the sender, so that one side's sending key becomes
  // the other's receiving key.
  auto sk = relay_agree_keys(std::move(s), r_msg, kTransfer, true);
  auto rk = relay_agree_keys(std::move(r), s_msg, kTransfer, false);
  EXPECT_TRUE(sk && rk);
  return {*sk, *rk};
}

TEST(RelayKeys, MatchTheFixedVectorOnBothSides) {
  auto [sender, receiver] = vector_sides();
  // The literals pin the key derivation itself. Comparing the two sides alone would still pass if
  // both changed in the same way.
  EXPECT_EQ(hex_lower(sender.sending.key), "d8d947d6d0ac046ec568c1f250a0bd5f8c52140603f845aedf9f6b64e16644b7");
  EXPECT_EQ(hex_lower(sender.receiving.key), "467c7267fb1eeaba13c0eccf975034be7401062956b52f6fd40f3d35844239d5");
  EXPECT_EQ(receiver.receiving.key, sender.sending.key);
  EXPECT_EQ(receiver.sending.key, sender.receiving.key);
  EXPECT_EQ(sender.sending.counter, 0u);
}

TEST(RelayKeys, SenderFirstFrameSealsToTheFixedVector) {
  auto [sender, receiver] = vector_sides();
  auto frame = plain_frame(FrameKind::Control, bytes_of(R"({"type":"ok"})"));
  const auto* before = frame.data();
  ASSERT_TRUE(seal_relay_frame(sender.sending, frame));
  EXPECT_EQ(frame.data(), before);  // sealed in the reserved room
  // The 13 bytes of JSON and one kind byte make 14; the sealed frame has 30, so sealing adds 16.
  EXPECT_EQ(hex_lower(frame), "a7dddb93d1317d36d61246442c47833a41f3b70dcfee75fcc52c3e63a115");
  EXPECT_EQ(sender.sending.counter, 1u);

  auto opened = open_relay_frame(receiver.receiving, frame);
  ASSERT_TRUE(opened);
  EXPECT_EQ(opened->kind, FrameKind::Control);
  EXPECT_EQ(std::string(opened->payload.begin(), opened->payload.end()), R"({"type":"ok"})");
}

TEST(RelayKeys, RefuseBadKeyMessages) {
  auto own_public = pair_of(kSenderSecret).public_key();
  auto peer_message = key_message(pair_of(kReceiverSecret).public_key());
  std::vector<std::uint8_t> short_message(peer_message.begin(), peer_message.end() - 1);
  auto long_message = peer_message;
  long_message.push_back(0);
  auto wrong_tag = peer_message;
  wrong_tag[0] = 0x02;
  const std::vector<std::uint8_t> cases[] = {short_message, long_message, wrong_tag, key_message(own_public),
                                             key_message(Key32{})};  // all-zero peer key: no secret
  // Each try needs a new pair, because agreeing takes it over by move.
  for (const auto& message : cases)
    EXPECT_FALSE(relay_agree_keys(pair_of(kSenderSecret), message, kTransfer, true)) << hex_lower(message);
  // The unaltered message is accepted, which ties the refusals above to the alterations.
  EXPECT_TRUE(relay_agree_keys(pair_of(kSenderSecret), peer_message, kTransfer, true));
}

TEST(RelayKeys, FreshPairsDifferAndAgree) {
  auto a = KeyPair::generate();
  auto b = KeyPair::generate();
  ASSERT_TRUE(a && b);
  EXPECT_NE(a->public_key(), b->public_key());
  auto a_msg = key_message(a->public_key());
  auto b_msg = key_message(b->public_key());
  auto ak = relay_agree_keys(std::move(*a), b_msg, kTransfer, true);
  auto bk = relay_agree_keys(std::move(*b), a_msg, kTransfer, false);
  ASSERT_TRUE(ak && bk);
  EXPECT_EQ(ak->sending.key, bk->receiving.key);
  // Both directions count from 0 and the nonce comes from the counter, so a shared key would meet
  // the same nonce twice.
  EXPECT_NE(ak->sending.key, ak->receiving.key);
}

TEST(RelayFrames, CountersMakeTheNonce) {
  DirectionKey key;
  EXPECT_EQ(hex_lower(key.nonce()), "000000000000000000000000");
  key.counter = 1;
  EXPECT_EQ(hex_lower(key.nonce()), "000000000000000000000001");
  // Eight different bytes show the layout: four zero bytes, then the counter with its highest byte
  // first.
  key.counter = 0x0102030405060708u;
  EXPECT_EQ(hex_lower(key.nonce()), "000000000102030405060708");
}

TEST(RelayFrames, DamagedFramesAreRefused) {
  auto [sender, receiver] = vector_sides();
  std::vector<std::vector<std::uint8_t>> sealed;
  // Sealed in turn under one key, so "first" has counter 0 and "second" counter 1.
  for (std::string_view text : {"first", "second"}) {
    auto f = plain_frame(FrameKind::Data, bytes_of(text));
    ASSERT_TRUE(seal_relay_frame(sender.sending, f));
    sealed.push_back(f);
  }
  auto flipped = sealed[0];
  flipped[2] ^= 0x10;
  auto wrong_direction = plain_frame(FrameKind::Data, bytes_of("first"));
  // The text and the counter of 0 match what the reader expects; only the key belongs to the other
  // direction.
  DirectionKey reverse = receiver.sending;
  ASSERT_TRUE(seal_relay_frame(reverse, wrong_direction));
  // 15 bytes is one short of the 16 that sealing adds, so not even an empty plaintext fits. The
  // out-of-order frame was sealed at counter 1 but meets a reader at 0.
  struct Case {
    const char* name;
    std::vector<std::uint8_t> frame;
  } cases[] = {{"15 bytes", std::vector<std::uint8_t>(15, 0)},
               {"flipped bit", flipped},
               {"out of order", sealed[1]},
               {"wrong direction", wrong_direction}};
  for (auto& c : cases) {
    // Every case gets a fresh reader at counter 0, and a refused frame must leave it there.
    DirectionKey key = receiver.receiving;
    EXPECT_FALSE(open_relay_frame(key, c.frame)) << c.name;
    EXPECT_EQ(key.counter, 0u) << c.name;
  }

  DirectionKey key = receiver.receiving;
  auto first = sealed[0];
  ASSERT_TRUE(open_relay_frame(key, first));
  // The reader now stands at 1, so the same bytes no longer fit. The refusal must not advance it,
  // or "second" below would not open.
  auto replay = sealed[0];
  EXPECT_FALSE(open_relay_frame(key, replay));
  EXPECT_EQ(key.counter, 1u);
  auto second = sealed[1];
  auto opened = open_relay_frame(key, second);
  ASSERT_TRUE(opened);
  EXPECT_EQ(std::string(opened->payload.begin(), opened->payload.end()), "second");
}

TEST(RelayFrames, KindByteRules) {
  auto [sender, receiver] = vector_sides();
  // These are sealed without plain_frame, to get an unknown kind byte and a frame with no kind at
  // all. The kind byte is not part of the payload, so {1} opens with a payload of 0 bytes.
  struct Case {
    std::vector<std::uint8_t> plain;
    bool opens;
    FrameKind kind;
    std::size_t payload;
  } cases[] = {
      {{1}, true, FrameKind::Data, 0}, {{0}, true, FrameKind::Control, 0}, {{2}, false, {}, 0}, {{}, false, {}, 0}};
  for (auto& c : cases) {
    auto frame = c.plain;
    ASSERT_TRUE(seal_relay_frame(sender.sending, frame));
    auto opened = open_relay_frame(receiver.receiving, frame);
    ASSERT_EQ(opened.has_value(), c.opens) << hex_lower(c.plain);
    if (opened) {
      EXPECT_EQ(opened->kind, c.kind);
      EXPECT_EQ(opened->payload.size(), c.payload);
    }
  }
}

TEST(RelayFrames, WriterStopsBeforeTheCounterWraps) {
  DirectionKey key;
  // At max - 1 one more frame is sealed and the counter reaches max, where sealing is refused and
  // the counter stays. Going on would wrap it to 0 and repeat nonces already used under this key.
  key.counter = std::numeric_limits<std::uint64_t>::max() - 1;
  auto a = plain_frame(FrameKind::Data, bytes_of("x"));
  EXPECT_TRUE(seal_relay_frame(key, a));
  auto b = plain_frame(FrameKind::Data, bytes_of("y"));
  EXPECT_FALSE(seal_relay_frame(key, b));
  EXPECT_EQ(key.counter, std::numeric_limits<std::uint64_t>::max());
}

TEST(Sha256, StreamsLikeOneShot) {
  Sha256 empty;
  EXPECT_EQ(hex_lower(empty.finish()), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  // "abc" fed in pieces must give the digest of the whole, wherever the input is split.
  Sha256 split;
  split.update(bytes_of("a"));
  split.update(bytes_of(""));
  split.update(bytes_of("bc"));
  EXPECT_EQ(hex_lower(split.finish()), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

}  // namespace
}  // namespace qm::p2p
