#pragma once
// The relay's end-to-end layer: the key message each side sends in the clear, the key
// schedule both sides compute from it, and the sealed frames that carry one kind byte and a
// payload under a per-direction key and counter.
//
//   key message:  0x01 | own X25519 public key (32)
//   sealed frame: AES-256-GCM(kind | payload) | tag (16), nonce = 0000 | counter (8, big endian)

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "p2p/crypto.hpp"
#include "wire/uuid.hpp"

namespace qm::p2p {

inline constexpr std::uint8_t KEY_MESSAGE_TAG = 0x01;
inline constexpr std::size_t kKeyMessageSize = 33;
inline constexpr std::size_t kFrameTagSize = 16;
// What a producer reserves beyond the payload so that sealing in place never reallocates.
inline constexpr std::size_t kFrameOverhead = 1 + kFrameTagSize;

enum class FrameKind : std::uint8_t { Control = 0, Data = 1 };

// One direction's key and the count of frames sealed or opened under it.
struct DirectionKey {
  Key32 key{};
  std::uint64_t counter = 0;
  Nonce nonce() const;
};

struct RelayKeys {
  DirectionKey sender_to_receiver;
  DirectionKey receiver_to_sender;
};

struct SideKeys {
  DirectionKey sending;
  DirectionKey receiving;
};

std::vector<std::uint8_t> key_message(const Key32& own_public);

// The key schedule: HKDF-SHA256 over the X25519 secret, salted with the transfer id, expanded
// once per direction with the sender's public key first. Consumes the key pair.
std::optional<RelayKeys> derive_relay_keys(KeyPair&& own, const Key32& peer_public, const wire::Uuid& salt,
                                           const Key32& sender_public, const Key32& receiver_public);

// Accepts the peer's key message and returns this side's sending and receiving keys. Refuses a
// message of another length or tag, and one that repeats this side's own public key.
std::optional<SideKeys> relay_agree_keys(KeyPair&& own, std::span<const std::uint8_t> message, const wire::Uuid& salt,
                                         bool is_sender);

// A plaintext frame with room for its tag: the kind byte, then the payload.
std::vector<std::uint8_t> plain_frame(FrameKind kind, std::span<const std::uint8_t> payload);

// Seals `frame` (kind byte and payload) in place and appends the tag. Refuses, leaving the
// counter, once the counter has no successor: a nonce is never used twice under one key.
bool seal_relay_frame(DirectionKey& key, std::vector<std::uint8_t>& frame);

struct OpenedFrame {
  FrameKind kind;
  std::span<const std::uint8_t> payload;  // a view into the opened buffer
};

// Opens a sealed frame in place. Refuses a frame shorter than the tag, a tag that does not
// verify (the counter stays), an empty plaintext and an unknown kind byte.
std::optional<OpenedFrame> open_relay_frame(DirectionKey& key, std::span<std::uint8_t> sealed);

}  // namespace qm::p2p
