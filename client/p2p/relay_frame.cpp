/*
 * Turns an X25519 agreement into one AES key per direction and uses those keys to seal and open
 * relay frames in place. relay_agree_keys checks the peer's key message and sorts the derived keys
 * into sending and receiving for this side; the results then go to seal_relay_frame and
 * open_relay_frame. A DirectionKey carries the counter its nonce is built from, and the two ends
 * advance their copies separately. Frames must therefore be opened in the order they were sealed,
 * with none left out.
 */
#include "p2p/relay_frame.hpp"

#include <algorithm>
#include <limits>
#include <string_view>

#include "p2p/labels.hpp"

namespace qm::p2p {

namespace {

void append(std::vector<std::uint8_t>& out, std::span<const std::uint8_t> bytes) {
  out.insert(out.end(), bytes.begin(), bytes.end());
}
void append(std::vector<std::uint8_t>& out, std::string_view text) { out.insert(out.end(), text.begin(), text.end()); }

std::optional<DirectionKey> expand(std::span<const std::uint8_t> salt, const Key32& secret, std::string_view direction,
                                   const Key32& sender_public, const Key32& receiver_public) {
  std::vector<std::uint8_t> info;
  // The 64 covers the two 32-byte public keys. Both ends must append the parts in this same order,
  // or they derive different keys.
  info.reserve(kRelayProtocolLabel.size() + direction.size() + 64);
  append(info, kRelayProtocolLabel);
  append(info, direction);
  append(info, sender_public);
  append(info, receiver_public);
  DirectionKey out;
  if (!hkdf_sha256(salt, secret, info, out.key)) return std::nullopt;
  return out;
}

}  // namespace

Nonce DirectionKey::nonce() const {
  Nonce n{};
  // Most significant byte first, after four zero bytes: counter 258 puts 1 in n[10] and 2 in
  // n[11].
  for (int i = 0; i < 8; ++i) n[4 + i] = static_cast<std::uint8_t>(counter >> (56 - 8 * i));
  return n;
}

std::vector<std::uint8_t> key_message(const Key32& own_public) {
  std::vector<std::uint8_t> out{KEY_MESSAGE_TAG};
  append(out, own_public);
  return out;
}

std::optional<RelayKeys> derive_relay_keys(KeyPair&& own, const Key32& peer_public, const wire::Uuid& salt,
                                           const Key32& sender_public, const Key32& receiver_public) {
  auto secret = std::move(own).agree(peer_public);
  if (!secret) return std::nullopt;
  auto s2r = expand(salt.bytes, *secret, kSenderToReceiverLabel, sender_public, receiver_public);
  auto r2s = expand(salt.bytes, *secret, kReceiverToSenderLabel, sender_public, receiver_public);
  // Wiped before the results are checked, so the failed return does not skip it.
  std::ranges::fill(*secret, 0);
  if (!s2r || !r2s) return std::nullopt;
  return RelayKeys{*s2r, *r2s};
}

std::optional<SideKeys> relay_agree_keys(KeyPair&& own, std::span<const std::uint8_t> message, const wire::Uuid& salt,
                                         bool is_sender) {
  if (message.size() != kKeyMessageSize || message[0] != KEY_MESSAGE_TAG) return std::nullopt;
  Key32 peer{};
  std::ranges::copy(message.subspan(1), peer.begin());
  // Read before the pair is moved into derive_relay_keys, which consumes it.
  const Key32 mine = own.public_key();
  if (peer == mine) return std::nullopt;
  auto keys = is_sender ? derive_relay_keys(std::move(own), peer, salt, mine, peer)
                        : derive_relay_keys(std::move(own), peer, salt, peer, mine);
  if (!keys) return std::nullopt;
  if (is_sender) return SideKeys{keys->sender_to_receiver, keys->receiver_to_sender};
  // The receiver's pair is swapped: what the sender seals with, the receiver opens with.
  return SideKeys{keys->receiver_to_sender, keys->sender_to_receiver};
}

std::vector<std::uint8_t> plain_frame(FrameKind kind, std::span<const std::uint8_t> payload) {
  std::vector<std::uint8_t> out;
  out.reserve(payload.size() + kFrameOverhead);
  out.push_back(static_cast<std::uint8_t>(kind));
  append(out, payload);
  return out;
}

bool seal_relay_frame(DirectionKey& key, std::vector<std::uint8_t>& frame) {
  if (key.counter == std::numeric_limits<std::uint64_t>::max()) return false;
  Tag tag{};
  if (!aes_gcm_seal(key.key, key.nonce(), frame, tag)) return false;
  ++key.counter;
  append(frame, tag);
  return true;
}

std::optional<OpenedFrame> open_relay_frame(DirectionKey& key, std::span<std::uint8_t> sealed) {
  if (sealed.size() < kFrameTagSize || key.counter == std::numeric_limits<std::uint64_t>::max()) return std::nullopt;
  auto body = sealed.first(sealed.size() - kFrameTagSize);
  Tag tag{};
  std::ranges::copy(sealed.last(kFrameTagSize), tag.begin());
  if (!aes_gcm_open(key.key, key.nonce(), body, tag)) return std::nullopt;
  // Advances before the kind byte is checked: the tag verified, so the peer's counter has moved
  // for this frame too.
  ++key.counter;
  if (body.empty() || body[0] > static_cast<std::uint8_t>(FrameKind::Data)) return std::nullopt;
  return OpenedFrame{static_cast<FrameKind>(body[0]), body.subspan(1)};
}

}  // namespace qm::p2p
