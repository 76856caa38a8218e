#pragma once
// Small files the desktop keeps for itself (the stored session, the offers file): read whole,
// and replaced so that a reader sees the old content or the new one, never a mix. Both block
// on the file system.

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace qm::desktop::files {

// "<what> <path>: <system text>".
std::string path_error(std::string_view what, const std::filesystem::path& path, int err);

// Writes a temporary file beside `path` (0600), flushes it to the disk and renames it over
// `path`. The folder must exist.
std::expected<void, std::string> write_atomically(const std::filesystem::path& path, std::string_view bytes);

// The whole file; none when it does not exist.
std::expected<std::optional<std::string>, std::string> read_whole(const std::filesystem::path& path);

}  // namespace qm::desktop::files
