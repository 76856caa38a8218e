#pragma once
// Pasted content stored as local files: the page announces a paste, sends its bytes in
// ordered chunks, and once complete the token works like a picked file's. A paste's file is
// deleted when the paste is discarded, unless it was handed on for sending.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "files/picked.hpp"
#include "wire/uuid.hpp"

namespace qm::desktop::files {

inline constexpr std::string_view kPasteUnreadable = "붙여넣은 파일을 읽을 수 없습니다. 다시 붙여넣어 주세요.";
inline constexpr std::string_view kPasteStorage = "붙여넣은 파일을 저장할 수 없습니다. 저장 공간을 확인하세요.";
inline constexpr std::size_t kPasteChunkLimit = 1'048'576;
inline constexpr std::size_t kPasteTableBound = 10;

// One paste; its file goes with it unless `keep` is set.
class PendingPaste {
 public:
  PendingPaste(wire::Uuid token, std::filesystem::path path, std::string name, std::string content_type,
               std::uint64_t size)
      : token(token), path(std::move(path)), name(std::move(name)), content_type(std::move(content_type)), size(size) {}
  PendingPaste(PendingPaste&& o) noexcept;
  PendingPaste& operator=(PendingPaste&&) = delete;
  ~PendingPaste();

  wire::Uuid token;
  std::filesystem::path path;
  std::string name;
  std::string content_type;
  std::uint64_t size;
  bool keep = false;

 private:
  bool moved_ = false;
};

class PasteTable {
 public:
  // A new empty paste file in `folder` (created with its parents); the token or the text.
  std::expected<wire::Uuid, std::string> begin(const std::filesystem::path& folder, std::string_view name,
                                               std::uint64_t size, std::string_view content_type);
  // Appends one chunk that starts exactly at the file's end.
  std::expected<void, std::string> append(const wire::Uuid& token, std::uint64_t offset,
                                          std::span<const std::uint8_t> chunk);
  // The paste as a picked file once every byte is in; the caller holds lock().
  std::optional<PickedFile> completed(const wire::Uuid& token) const;
  // Discards the pastes of `tokens`, deleting their files.
  void forget(const std::vector<wire::Uuid>& tokens);
  // Discards the pastes of `tokens` but keeps their files (they were handed on for sending).
  void release_for_sending(const std::vector<wire::Uuid>& tokens);
  void clear();
  std::unique_lock<std::mutex> lock() const { return std::unique_lock(mutex_); }

 private:
  mutable std::mutex mutex_;
  std::map<wire::Uuid, PendingPaste> pastes_;
};

// The paste folder of a user under the application's cache folder: clipboard/<user id>.
std::filesystem::path paste_folder(const std::filesystem::path& cache_folder, const wire::Uuid& user);
// The cache folder of the application; none when the desktop has none.
std::optional<std::filesystem::path> default_cache_folder();

// At sign-in: deletes the UUID-named files of `folder` that no restored share in `keep` uses.
void clean_leftover_pastes(const std::filesystem::path& folder, const std::set<std::filesystem::path>& keep);

// Reads the "x-offset" header value: optional "+", decimal digits, fitting 64 bits.
std::optional<std::uint64_t> parse_offset(std::string_view text);

}  // namespace qm::desktop::files
