#pragma once
// The sharing desktop's own record of the files it offers, kept per user in the shares file
// "p2p_offers_<user id>.json": a JSON object from offer id to `SharedFile`.
// Nothing here reaches the server or the interface.

#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <tuple>

#include "wire/codec.hpp"

namespace qm::model {

using wire::Uuid;

// A point in time in the system clock's own representation, so that a file's modification
// time comes back from the shares file exactly as the file system gave it.
using SystemTime = std::chrono::system_clock::time_point;

// Where an offer was posted, and the file's modification time when it was shared.
struct UploadTarget {
  Uuid channel_id;
  std::optional<Uuid> thread_id;
  bool also_in_channel = false;
  SystemTime modified;

  static constexpr std::string_view wire_name = "UploadTarget";
  static auto wire_fields() {
    using wire::field;
    return std::tuple{field("channel_id", &UploadTarget::channel_id), field("thread_id", &UploadTarget::thread_id),
                      field("also_in_channel", &UploadTarget::also_in_channel),
                      field("modified", &UploadTarget::modified)};
  }
  bool operator==(const UploadTarget&) const = default;
};

struct SharedFile {
  std::filesystem::path path;  // need not be valid text; such a path cannot be kept
  std::string filename;
  std::uint64_t size = 0;
  std::optional<UploadTarget> upload;

  static constexpr std::string_view wire_name = "SharedFile";
  static auto wire_fields() {
    using wire::defaulted;
    using wire::field;
    return std::tuple{field("path", &SharedFile::path), field("filename", &SharedFile::filename),
                      field("size", &SharedFile::size), defaulted("upload", &SharedFile::upload)};
  }
  bool operator==(const SharedFile&) const = default;
};

// Why an entry could never be written ("SystemTime must be later than UNIX_EPOCH", "path
// contains invalid UTF-8 characters"), or none when it can.
std::optional<std::string> unwritable(const SharedFile& file);

// The user's offers by offer id. Every entry it holds can be written, so the text of the
// whole set is always produced: an entry that could not be is refused when it is added.
class Shares {
 public:
  using Map = std::map<Uuid, SharedFile>;

  // The content of a shares file, read whole: an error anywhere restores nothing. An offer id
  // that stands twice keeps its later entry.
  static std::expected<Shares, wire::Error> read(std::span<const std::uint8_t> content);

  // Adds or replaces the entry of an offer; refused, leaving the set as it was, when the entry
  // could never be written.
  std::expected<void, wire::Error> add(const Uuid& offer_id, SharedFile file);
  bool remove(const Uuid& offer_id);
  // Drops every entry for which keep is false; returns how many were dropped.
  template <class Keep>
  std::size_t retain(Keep keep) {
    return std::erase_if(entries_, [&](const auto& e) { return !keep(e.first, e.second); });
  }

  const SharedFile* find(const Uuid& offer_id) const;
  const Map& entries() const { return entries_; }
  bool empty() const { return entries_.empty(); }
  std::size_t size() const { return entries_.size(); }

  // The file's content: compact JSON, "{}" for no offers.
  std::string text() const;

  bool operator==(const Shares&) const = default;

 private:
  Map entries_;
};

// "p2p_offers_" + the user's id as hyphenated lower-case text + ".json".
std::string shares_file_name(const Uuid& user_id);
// The name earlier versions wrote: the id as 32 bare hex digits.
std::string earlier_shares_file_name(const Uuid& user_id);

}  // namespace qm::model

namespace qm::wire {

// The system-time form {"secs_since_epoch":S,"nanos_since_epoch":N}, or [S,N]. Only those two
// keys are allowed. A time before 1970 has no such form; `unwritable` finds it first.
template <>
struct Codec<model::SystemTime> {
  static constexpr std::string_view expected = "struct SystemTime";
  static bool read(Reader& r, model::SystemTime& out);
  static bool read(Value&& v, model::SystemTime& out, Error& err);
  static void write(std::string& o, const model::SystemTime& v);
};

// A local path, carried as its text.
template <>
struct Codec<std::filesystem::path> {
  static constexpr std::string_view expected = "path string";
  static bool read(Reader& r, std::filesystem::path& out);
  static bool read(Value&& v, std::filesystem::path& out, Error& err);
  static void write(std::string& o, const std::filesystem::path& v);
};

}  // namespace qm::wire
