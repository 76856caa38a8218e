#pragma once
// The decoders of opened gateway frames. Every one takes untrusted bytes: nothing is reserved
// from a count before the data is there, decompression stops at its cap, and JSON nesting is
// limited to 128 levels.
//
//   "QMP1" JSON                presence batch: [[user-id, online], ...]
//   "QMR1" n(u32 LE) states gz roster: n state bytes, then one gzip member holding the
//                              members as a JSON array
//   anything else (UTF-8)      one server event {"t": name, "d": payload}

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "model/events.hpp"
#include "model/members.hpp"
#include "wire/error.hpp"
#include "wire/uuid.hpp"

namespace qm::gateway {

inline constexpr std::string_view kPresenceMagic = "QMP1";
inline constexpr std::string_view kRosterMagic = "QMR1";
// The decompressed member list of a roster may be this long at most.
inline constexpr std::size_t kRosterJsonLimit = 64u * 1024 * 1024;

enum class FrameKind { Presence, Roster, Text, Invalid };
// Binary when it begins with one of the magics, text when it is UTF-8, else invalid.
FrameKind classify_frame(std::span<const std::uint8_t> plaintext);

struct PresenceEntry {
  wire::Uuid user_id;
  bool online = false;
  bool operator==(const PresenceEntry&) const = default;
};

// The bytes after "QMP1": the whole array is read before anything is returned.
std::expected<std::vector<PresenceEntry>, wire::Error> decode_presence_batch(std::span<const std::uint8_t> json);

// The whole plaintext, magic included; none when anything about it is wrong.
std::optional<std::vector<model::Member>> decode_roster_frame(std::span<const std::uint8_t> plaintext);

// One event frame: exactly one value, then whitespace only.
std::expected<model::ServerEvent, wire::Error> decode_server_event(std::string_view text);

// A presence entry as the event the interface receives: never automatically away.
model::ServerEvent presence_event(const PresenceEntry& entry);

// Inflates exactly one gzip member (header, data, CRC-32 and length checked) into at most
// `limit` bytes; bytes after the member are not read. None on any fault or when the content
// is longer than `limit`.
std::optional<std::vector<std::uint8_t>> gunzip_limited(std::span<const std::uint8_t> member, std::size_t limit);

}  // namespace qm::gateway
