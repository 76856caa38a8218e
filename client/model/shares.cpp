/*
 * Turns the content of a shares file into a set of offers and back. Reading walks the JSON object
 * with a Reader, parses each key as an offer id and leaves the value to the SharedFile codec,
 * whose time and path fields use the codecs defined here. Both time readers, from text and from a
 * held Value, go through epoch_offset() and then clock_time(); the order matters because the
 * second relies on nanoseconds below one second. Writing cannot report a failure, so add() asks
 * unwritable() first and keeps out entries whose path or time could be written as null.
 */
#include "model/shares.hpp"

#include <limits>
#include <string_view>

#include "model/types.hpp"
#include "wire/json.hpp"
#include "wire/nested.hpp"

namespace qm::wire {

namespace {

using model::SystemTime;

constexpr std::string_view kSecs = "secs_since_epoch";
constexpr std::string_view kNanos = "nanos_since_epoch";
constexpr std::uint64_t kNanosPerSecond = 1'000'000'000;

// Both time readers take this wording, so a wrong key gives the same message from text and from a
// held value.
std::string unknown_field(std::string_view key) {
  return "unknown field `" + std::string(key) + "`, expected `" + std::string(kSecs) + "` or `" + std::string(kNanos) +
         "`";
}

// Seconds and nanoseconds since 1970 as the epoch offset that they add up to: false with the
// message when the sum overflows.
bool epoch_offset(std::uint64_t& secs, std::uint32_t& nanos, std::string& message) {
  // The nanoseconds may run up to 4,294,967,295, so as many as 4 whole seconds move over: 5 s and
  // 2,500,000,000 ns become 7 s and 500,000,000 ns.
  std::uint64_t carry = nanos / kNanosPerSecond;
  // Tested by subtraction, because secs + carry would wrap round before it could be compared.
  if (secs > std::numeric_limits<std::uint64_t>::max() - carry) {
    message = "overflow deserializing SystemTime epoch offset";
    return false;
  }
  secs += carry;
  nanos = static_cast<std::uint32_t>(nanos % kNanosPerSecond);
  return true;
}

// The clock's time at that offset: false with the message when the clock cannot hold it.
bool clock_time(std::uint64_t secs, std::uint32_t nanos, SystemTime& out, std::string& message) {
  using Rep = SystemTime::duration::rep;
  using Period = SystemTime::duration::period;
  static_assert(Period::num == 1 && kNanosPerSecond % Period::den == 0, "a clock tick divides a nanosecond");
  // Nanoseconds in one tick: 1 for a nanosecond clock, 100 for a clock with 10,000,000 ticks a
  // second, where the division below drops a remainder under 100.
  constexpr std::uint64_t per_tick = kNanosPerSecond / Period::den;
  constexpr std::uint64_t max_ticks = static_cast<std::uint64_t>(std::numeric_limits<Rep>::max());
  std::uint64_t sub = nanos / per_tick;
  // The exact bound for secs * den + sub, tested without forming a product that could wrap. With
  // signed 64-bit nanosecond ticks, 9,223,372,036 s is accepted up to 854,775,807 ns and refused
  // one nanosecond later.
  if (secs > (max_ticks - sub) / Period::den) {
    message = "overflow deserializing SystemTime";
    return false;
  }
  out = SystemTime(SystemTime::duration(static_cast<Rep>(secs * Period::den + sub)));
  return true;
}

// Inside the entered bracket: the two parts, added up into one epoch offset.
bool read_parts(Reader& r, bool is_map, std::uint64_t& secs, std::uint32_t& nanos) {
  if (is_map) {
    bool have_secs = false, have_nanos = false;
    bool ok = r.for_each_member([&](std::string_view key) {
      bool is_secs = key == kSecs;
      if (!is_secs && key != kNanos) return r.fail_later(unknown_field(key));
      // Refers to the flag of the key at hand. A repeated key is refused before its value is read,
      // so it cannot overwrite the part already held.
      bool& seen = is_secs ? have_secs : have_nanos;
      if (seen) return r.fail_later(duplicate_field(key));
      seen = true;
      if (!r.object_colon()) return false;
      return is_secs ? Codec<std::uint64_t>::read(r, secs) : Codec<std::uint32_t>::read(r, nanos);
    });
    if (!ok) return false;
    // Seconds are checked first, so an empty object is reported as lacking secs_since_epoch.
    if (!have_secs) return r.fail_later(missing_field(kSecs));
    if (!have_nanos) return r.fail_later(missing_field(kNanos));
  } else {
    bool first = true;
    for (int i = 0; i < 2; ++i) {
      int e = r.next_element(first);
      if (e < 0) return false;
      // The sequence ended after i elements: [5] fails with length 1, [] with length 0.
      if (e == 0) return r.fail_later(invalid_length(static_cast<std::size_t>(i), Codec<SystemTime>::expected));
      if (!(i == 0 ? Codec<std::uint64_t>::read(r, secs) : Codec<std::uint32_t>::read(r, nanos))) return false;
    }
  }
  // The sum waits until both parts are in, since the map form may name the nanoseconds first.
  std::string message;
  return epoch_offset(secs, nanos, message) || r.fail_later(std::move(message));
}

}  // namespace

// The clock's limit is tested only after the value was read to its end, so an error inside the
// brackets is reported ahead of it. A failed read leaves out untouched.
bool Codec<SystemTime>::read(Reader& r, SystemTime& out) {
  std::uint64_t secs = 0;
  std::uint32_t nanos = 0;
  if (!read_map_or_seq(r, expected, [&](bool is_map) { return read_parts(r, is_map, secs, nanos); })) return false;
  // Found once the value is closed: the caller places it.
  std::string message;
  return clock_time(secs, nanos, out, message) || r.fail_later(std::move(message));
}

// Applies the rules of the text reader to a value that is already parsed. Repeated keys are still
// checked for here, and the array's length is checked by hand.
bool Codec<SystemTime>::read(Value&& v, SystemTime& out, Error& err) {
  std::uint64_t secs = 0;
  std::uint32_t nanos = 0;
  if (auto* obj = v.get_if<Value::Object>()) {
    bool have_secs = false, have_nanos = false;
    for (auto& [key, value] : *obj) {
      bool is_secs = key == kSecs;
      if (!is_secs && key != kNanos) return held_fail(err, unknown_field(key));
      bool& seen = is_secs ? have_secs : have_nanos;
      if (seen) return held_fail(err, duplicate_field(key));
      seen = true;
      if (!(is_secs ? Codec<std::uint64_t>::read(std::move(value), secs, err)
                    : Codec<std::uint32_t>::read(std::move(value), nanos, err)))
        return false;
    }
    if (!have_secs) return held_fail(err, missing_field(kSecs));
    if (!have_nanos) return held_fail(err, missing_field(kNanos));
  } else if (auto* arr = v.get_if<Value::Array>()) {
    if (arr->empty()) return held_fail(err, invalid_length(0, expected));
    // Read before the length is known to suffice, so a lone element of the wrong kind reports its
    // type and a lone good one reports length 1.
    if (!Codec<std::uint64_t>::read(std::move((*arr)[0]), secs, err)) return false;
    if (arr->size() < 2) return held_fail(err, invalid_length(1, expected));
    if (!Codec<std::uint32_t>::read(std::move((*arr)[1]), nanos, err)) return false;
    if (arr->size() > 2) return held_fail(err, invalid_length(arr->size(), "2 elements in sequence"));
  } else {
    return held_invalid_type(v, expected, err);
  }
  std::string message;
  if (!epoch_offset(secs, nanos, message) || !clock_time(secs, nanos, out, message))
    return held_fail(err, std::move(message));
  return true;
}

void Codec<SystemTime>::write(std::string& o, const SystemTime& v) {
  auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(v.time_since_epoch()).count();
  // Unreachable through the shares file, which refuses such entries; null reads back as an
  // error rather than as some other time.
  if (ns < 0) return write_null(o);
  // Not negative any more, so the cast keeps the value: 1,500,000,000 is written as 1 second and
  // 500,000,000 nanoseconds.
  auto n = static_cast<std::uint64_t>(ns);
  o += "{\"";
  o += kSecs;
  o += "\":";
  write_u64(o, n / kNanosPerSecond);
  o += ",\"";
  o += kNanos;
  o += "\":";
  write_u64(o, n % kNanosPerSecond);
  o += '}';
}

bool Codec<std::filesystem::path>::read(Reader& r, std::filesystem::path& out) {
  int c = r.peek_ws();
  if (c < 0) return r.fail_peek(std::string(msg::eof_value));
  if (c != '"') return r.invalid_type(expected);
  r.eat();
  std::string_view text;
  if (!r.read_string_view(text)) return false;
  // The path makes its own copy of the characters, so it does not depend on how long the view
  // stays valid.
  out = std::filesystem::path(text);
  return true;
}

bool Codec<std::filesystem::path>::read(Value&& v, std::filesystem::path& out, Error& err) {
  auto* s = v.get_if<std::string>();
  if (!s) return held_invalid_type(v, expected, err);
  out = std::filesystem::path(std::move(*s));
  return true;
}

void Codec<std::filesystem::path>::write(std::string& o, const std::filesystem::path& v) {
  // As for the time above: a path that is not text is refused before it is kept.
  if (!valid_utf8(v.native())) return write_null(o);
  write_string(o, v.native());
}

}  // namespace qm::wire

namespace qm::model {

std::optional<std::string> unwritable(const SharedFile& file) {
  // The path is checked first, so an entry with both faults reports the path. Without an upload
  // there is no time to check, and a time of exactly 1970 passes.
  if (!wire::valid_utf8(file.path.native())) return "path contains invalid UTF-8 characters";
  if (file.upload && file.upload->modified < SystemTime{}) return "SystemTime must be later than UNIX_EPOCH";
  return std::nullopt;
}

std::expected<Shares, wire::Error> Shares::read(std::span<const std::uint8_t> content) {
  using namespace wire;
  Reader r(content);
  Shares shares;
  int c = r.peek_ws();
  // The comma operator records the error in the reader first and then takes it out as the result.
  if (c < 0) return r.fail_peek(std::string(msg::eof_value)), std::unexpected(r.take_error());
  if (c != '{') return r.invalid_type("a map"), std::unexpected(r.take_error());
  bool ok = read_nested(r, true, [&] {
    return r.for_each_member([&](std::string_view key) {
      auto id = Uuid::parse(key);
      if (!id) return r.fail_later(UuidTraits::message(id.error()));
      if (!r.object_colon()) return false;
      SharedFile file;
      if (!Codec<SharedFile>::read(r, file)) return false;
      // Stored under the parsed id, not the key's text. Entries do not pass through add(); a time
      // read here is built from unsigned parts, so it cannot lie before 1970.
      shares.entries_.insert_or_assign(*id, std::move(file));
      return true;
    });
  });
  // The end is looked at only after a good read, so the error taken is the one that stopped the
  // map. The entries gathered so far go away with the local set.
  if (!ok || !r.end()) return std::unexpected(r.take_error());
  return shares;
}

std::expected<void, wire::Error> Shares::add(const Uuid& offer_id, SharedFile file) {
  // Checked before the map is touched, so a refused replacement leaves the earlier entry in place.
  if (auto why = unwritable(file)) return std::unexpected(wire::Error{std::move(*why)});
  entries_.insert_or_assign(offer_id, std::move(file));
  return {};
}

bool Shares::remove(const Uuid& offer_id) { return entries_.erase(offer_id) > 0; }

// The pointer leads into the map. It stays valid while other offers come and go, and ends when
// this entry or the set is removed; add() for the same id changes the record behind it.
const SharedFile* Shares::find(const Uuid& offer_id) const {
  auto it = entries_.find(offer_id);
  return it == entries_.end() ? nullptr : &it->second;
}

std::string Shares::text() const {
  std::string out = "{";
  // The map is ordered by id, so the order in which offers were added does not show in the text.
  for (const auto& [id, file] : entries_) {
    // A size above 1 means that an entry already follows the opening brace.
    if (out.size() > 1) out += ',';
    out += '"';
    id.append_to(out);
    out += "\":";
    wire::write(out, file);
  }
  out += '}';
  return out;
}

std::string shares_file_name(const Uuid& user_id) { return "p2p_offers_" + user_id.to_string() + ".json"; }

std::string earlier_shares_file_name(const Uuid& user_id) {
  std::string hex = user_id.to_string();
  std::erase(hex, '-');
  return "p2p_offers_" + hex + ".json";
}

}  // namespace qm::model
