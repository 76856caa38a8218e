#pragma once
// Local names for files that come from the server or a peer: made safe, made unique beside
// what the folder holds, and reserved by creating their ".part" file.

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace qm::desktop::files {

// The last path component with control, bidirectional and zero-width characters and
// " * : < > ? | replaced by "_", trimmed of blanks and dots, "file" when nothing is left,
// "_" put before a reserved device name, and short enough that the name with ".part" fits
// 255 bytes.
std::string sanitize_file_name(std::string_view name);

// `path` with ".part" appended to its whole file name.
std::filesystem::path partial_path(const std::filesystem::path& path);

// Chooses the final path, the first candidate for `name` in `folder` (name, then
// "stem (1).ext", "stem (2).ext", ...) where neither the candidate nor its ".part" exists as
// any kind of entry, and reserves it by creating its empty ".part" file, never opening,
// following or replacing anything that exists (a dangling link included); a candidate taken
// meanwhile moves on to the next one. "파일을 만들 수 없습니다: " and the system's text on
// failure, also when the folder cannot be searched.
std::expected<std::filesystem::path, std::string> create_unique_file(const std::filesystem::path& folder,
                                                                     std::string_view name);

// The system's text of an error number.
std::string system_text(int error);

}  // namespace qm::desktop::files
