#pragma once
// Local files the page knows only by token: picked in the open dialog, dropped on the window,
// or pasted (paste.hpp). The page never sees a path.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "wire/codec.hpp"
#include "wire/uuid.hpp"

namespace qm::desktop::files {

struct PickedFile {
  std::filesystem::path path;
  std::string name;
  std::string content_type;
  wire::Uuid token;
  std::uint64_t size = 0;
};

// What the page is told of a picked file.
struct PickedFileInfo {
  wire::Uuid token;
  std::string name;
  std::uint64_t size = 0;
  std::string content_type;
  static constexpr std::string_view wire_name = "PickedFileInfo";
  static auto wire_fields() {
    using wire::field;
    return std::tuple{field("token", &PickedFileInfo::token), field("name", &PickedFileInfo::name),
                      field("size", &PickedFileInfo::size), field("content_type", &PickedFileInfo::content_type)};
  }
  bool operator==(const PickedFileInfo&) const = default;
};

inline constexpr std::string_view kPickedUnknown = "선택한 파일을 찾을 수 없습니다. 다시 선택해 주세요.";

// A regular file (links followed) with a last component becomes a picked file under a fresh
// token; anything else gives none.
std::optional<PickedFile> register_picked_path(const std::filesystem::path& path);

// The picked-file table; past 500 entries the next registration empties it first.
class PickedTable {
 public:
  static constexpr std::size_t kBound = 500;
  std::vector<PickedFileInfo> register_paths(const std::vector<std::filesystem::path>& paths);
  std::optional<PickedFile> find(const wire::Uuid& token) const;  // caller holds lock()
  void forget(const std::vector<wire::Uuid>& tokens);
  void clear();
  std::unique_lock<std::mutex> lock() const { return std::unique_lock(mutex_); }

 private:
  mutable std::mutex mutex_;
  std::map<wire::Uuid, PickedFile> files_;
};

// The preview of a picked image: its bytes, or one of the preview texts.
inline constexpr std::uint64_t kPreviewLimit = 20'971'520;
std::expected<std::vector<std::uint8_t>, std::string> preview_picked_file(const PickedFile& file);

}  // namespace qm::desktop::files
