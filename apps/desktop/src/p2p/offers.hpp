#pragma once
// The user's shares between runs: the offers file in the application's data folder, written
// from the hub after every change and read back at the next sign-in, when shares whose file
// is gone or changed in length are left out. Every operation blocks on the file system.

#include <cstddef>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "model/shares.hpp"
#include "p2p/hub.hpp"
#include "wire/uuid.hpp"

namespace qm::desktop::sharing {

// The file's last modification as the offers file records it; none when it cannot be read.
std::optional<model::SystemTime> modified_time(const std::filesystem::path& path);

// The shared file is still there as it was recorded: a regular file (not a link) of the
// recorded length.
bool still_there(const model::SharedFile& file);

std::filesystem::path offers_file_path(const std::filesystem::path& data_folder, const wire::Uuid& user);

// Replaces the user's offers file with the hub's shares; a failure is logged and answered.
std::expected<void, std::string> persist_offers(const std::filesystem::path& data_folder, const wire::Uuid& user,
                                                const p2p::P2pHub& hub);

struct Restored {
  std::size_t kept = 0;
  std::vector<wire::Uuid> gone;  // the offers to withdraw from the server
};

// Registers the offers file's shares (a file under the earlier name moved to the current one
// first) whose file is still a regular file of the recorded size,
// deletes the leftover pastes of `paste_folder` that no share names, and rewrites the file
// without the gone ones. None (nothing touched) when the file cannot be read or decoded; a
// missing file counts as no shares.
std::optional<Restored> restore_shares(const std::filesystem::path& data_folder, const wire::Uuid& user,
                                       p2p::P2pHub& hub, const std::optional<std::filesystem::path>& paste_folder);

}  // namespace qm::desktop::sharing
