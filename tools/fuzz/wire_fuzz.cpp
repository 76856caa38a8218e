// Fuzzes the JSON readers over text and bytes: no input may crash them, and whatever reads
// must write back to JSON that reads again to the same value.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string_view>

#include "model/message.hpp"
#include "model/people.hpp"
#include "model/requests.hpp"
#include "model/session.hpp"
#include "model/work.hpp"
#include "wire/json.hpp"

namespace {

void require(bool ok) {
  if (!ok) std::abort();
}

template <class T>
void round_trip(std::string_view text, std::span<const std::uint8_t> bytes) {
  auto a = qm::wire::from_text<T>(text);
  auto b = qm::wire::from_bytes<T>(bytes);
  require(a.has_value() == b.has_value());
  if (!a) {
    require(a.error() == b.error());
    require(a.error().has_position());
    return;
  }
  std::string json = qm::wire::to_json(*a);
  auto again = qm::wire::from_text<T>(json);
  require(again.has_value() && *again == *a);
  // Skipped values are not checked for UTF-8 while a held value keeps every string, so bytes
  // that read as a record may still not parse as a held value.
  auto held = qm::wire::parse_value(text);
  if (!held) return;
  auto from_held = qm::wire::from_held<T>(std::move(*held));
  require(from_held.has_value() && *from_held == *a);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::span<const std::uint8_t> bytes(data, size);
  std::string_view text(reinterpret_cast<const char*>(data), size);
  auto value = qm::wire::parse_value(text);
  if (value) {
    std::string out;
    qm::wire::write_value(out, *value);
    auto again = qm::wire::parse_value(out);
    require(again.has_value());
  }
  round_trip<qm::model::Me>(text, bytes);
  round_trip<qm::model::MessageAuthor>(text, bytes);
  round_trip<qm::model::MessageDeletion>(text, bytes);
  round_trip<qm::model::Task>(text, bytes);
  round_trip<qm::model::VoiceNote>(text, bytes);
  round_trip<qm::model::ClientConfig>(text, bytes);
  round_trip<qm::model::StoredSession>(text, bytes);
  round_trip<qm::model::UpdateChannelRequest>(text, bytes);
  return 0;
}
