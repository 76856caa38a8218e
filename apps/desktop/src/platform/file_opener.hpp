#pragma once
// Showing and opening files with the desktop's own programs, never through a shell: the file
// manager's "ShowItems" over the session bus (the folder opened when no file manager
// answers), and the default application of a file through GIO.

#include <expected>
#include <filesystem>
#include <string>

namespace qm::desktop::platform {

std::expected<void, std::string> reveal_file(const std::filesystem::path& file);
std::expected<void, std::string> open_file(const std::filesystem::path& file);

}  // namespace qm::desktop::platform
