/*
 * Sorts decrypted frames by their leading bytes and decodes each kind into model values. A roster
 * frame carries a state byte per member followed by a gzip member list, which is inflated under a
 * size limit before the JSON reader sees it. The decoders keep no state between calls and report
 * bad input through their return value.
 */
#include "gateway/frames.hpp"

#include <zlib.h>

#include <algorithm>
#include <climits>

#include "wire/collections.hpp"
#include "wire/json.hpp"
#include "wire/reader.hpp"

namespace qm::gateway {

namespace {

bool begins_with(std::span<const std::uint8_t> bytes, std::string_view magic) {
  return bytes.size() >= magic.size() && std::equal(magic.begin(), magic.end(), bytes.begin());
}

std::string_view as_text(std::span<const std::uint8_t> bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// Ties the zlib stream to a scope, so each early return in gunzip_limited frees it; inflateEnd
// runs only after a successful init. Copying is deleted because two owners would end the same
// stream twice.
struct Inflater {
  z_stream zs{};
  bool ready = false;
  Inflater() { ready = inflateInit2(&zs, 16 + MAX_WBITS) == Z_OK; }  // gzip wrapper only
  ~Inflater() {
    if (ready) inflateEnd(&zs);
  }
  Inflater(const Inflater&) = delete;
  Inflater& operator=(const Inflater&) = delete;
};

}  // namespace

// The magics are tested first, so a frame that starts with one is not taken for text even when it
// is valid UTF-8. Only the prefix is examined: the body may still fail to decode.
FrameKind classify_frame(std::span<const std::uint8_t> plaintext) {
  if (begins_with(plaintext, kPresenceMagic)) return FrameKind::Presence;
  if (begins_with(plaintext, kRosterMagic)) return FrameKind::Roster;
  return wire::valid_utf8(as_text(plaintext)) ? FrameKind::Text : FrameKind::Invalid;
}

std::expected<std::vector<PresenceEntry>, wire::Error> decode_presence_batch(std::span<const std::uint8_t> json) {
  auto pairs = wire::from_bytes<std::vector<std::pair<wire::Uuid, bool>>>(json);
  if (!pairs) return std::unexpected(std::move(pairs.error()));
  std::vector<PresenceEntry> out;
  out.reserve(pairs->size());
  for (const auto& [id, online] : *pairs) out.push_back(PresenceEntry{id, online});
  return out;
}

std::optional<std::vector<std::uint8_t>> gunzip_limited(std::span<const std::uint8_t> member, std::size_t limit) {
  // Frames are far smaller than 4 GiB; zlib counts input in 32 bits.
  if (member.size() > UINT_MAX || limit >= SIZE_MAX) return std::nullopt;
  Inflater inflater;
  if (!inflater.ready) return std::nullopt;
  z_stream& zs = inflater.zs;
  zs.next_in = const_cast<Bytef*>(member.data());
  zs.avail_in = static_cast<uInt>(member.size());

  // One byte past the limit is room enough to see that the content is too long.
  const std::size_t cap = limit + 1;
  std::vector<std::uint8_t> out;
  std::size_t used = 0;
  for (;;) {
    if (used == out.size()) {
      if (out.size() == cap) return std::nullopt;
      // A 100-byte member gets 4096 bytes, then 8192, doubling up to the cap; a 10,000-byte member
      // starts at 40,000.
      std::size_t grown = std::max<std::size_t>({4096, out.size() * 2, member.size() * 4});
      out.resize(std::min(grown, cap));
    }
    // zlib counts output space in 32 bits too, so a larger space is offered in portions.
    std::size_t room = std::min<std::size_t>(out.size() - used, UINT_MAX);
    zs.next_out = out.data() + used;
    zs.avail_out = static_cast<uInt>(room);
    int rc = inflate(&zs, Z_NO_FLUSH);
    used += room - zs.avail_out;
    if (rc == Z_STREAM_END) break;
    if (rc == Z_BUF_ERROR && zs.avail_out != 0) return std::nullopt;  // cut short
    if (rc != Z_OK && rc != Z_BUF_ERROR) return std::nullopt;         // damaged data or trailer
    if (zs.avail_in == 0 && zs.avail_out != 0) return std::nullopt;   // ran out of input
  }
  // A stream can end exactly on the extra byte: with limit 10, 11 bytes leave the loop normally
  // and are refused here.
  if (used > limit) return std::nullopt;
  out.resize(used);
  return out;
}

std::optional<std::vector<model::Member>> decode_roster_frame(std::span<const std::uint8_t> plaintext) {
  if (plaintext.size() < 8 || !begins_with(plaintext, kRosterMagic)) return std::nullopt;
  // Little-endian count: bytes 44, 1, 0, 0 give 300. Each byte is widened before its shift, so the
  // top one cannot overflow an int.
  std::uint64_t n = std::uint64_t(plaintext[4]) | std::uint64_t(plaintext[5]) << 8 | std::uint64_t(plaintext[6]) << 16 |
                    std::uint64_t(plaintext[7]) << 24;
  // The size check above keeps this subtraction from wrapping.
  if (plaintext.size() - 8 < n) return std::nullopt;
  auto states = plaintext.subspan(8, static_cast<std::size_t>(n));
  // Every state byte must be known; checking them first spares the inflation of a frame
  // that is refused anyway.
  if (std::ranges::any_of(states, [](std::uint8_t d) { return d > 2; })) return std::nullopt;

  auto json = gunzip_limited(plaintext.subspan(8 + states.size()), kRosterJsonLimit);
  if (!json) return std::nullopt;
  auto members = wire::from_bytes<std::vector<model::Member>>(*json);
  // States and members are paired by index, so unequal counts would read past the list or leave
  // members without a state.
  if (!members || members->size() != n) return std::nullopt;
  // The state byte overrides whatever the JSON said: 0 is offline, 1 online, 2 online and
  // auto-away.
  for (std::size_t i = 0; i < states.size(); ++i) {
    (*members)[i].online = states[i] != 0;
    (*members)[i].auto_away = states[i] == 2;
  }
  return std::move(*members);
}

std::expected<model::ServerEvent, wire::Error> decode_server_event(std::string_view text) {
  return wire::from_text<model::ServerEvent>(text);
}

model::ServerEvent presence_event(const PresenceEntry& entry) {
  model::ServerEvent event;
  event.value.emplace<model::ServerEvent::PresenceUpdate>(
      model::ServerEvent::PresenceUpdate{entry.user_id, entry.online, false});
  return event;
}

}  // namespace qm::gateway
