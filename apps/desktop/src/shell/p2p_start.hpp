#pragma once
// The one-off network preparation for direct transfers: once per executable path, a UDP socket
// and a listening TCP socket are opened on all local IPv4 addresses and closed at once, so that
// a desktop firewall that asks about a program's first listening sockets asks then, not in the
// middle of a transfer. The file "p2p-start" in the local data folder holds the path of the
// executable it was done for.

#include <filesystem>
#include <functional>
#include <string_view>

namespace qm::desktop::shell {

inline constexpr std::string_view kP2pStartMarker = "p2p-start";

// Binds a UDP socket and then a listening TCP socket to 0.0.0.0:0 (the second is tried even
// when the first failed) and closes both; true only when both were bound.
bool open_p2p_sockets();

// Nothing when the marker in `folder` already names `executable` (as UTF-8, malformed bytes as
// U+FFFD). Otherwise opens the sockets and, when both were bound, creates the folder and writes
// the marker; a failure writes nothing, so that the next start tries again. Answers whether
// the sockets were opened. Never reports a failure.
bool prepare_p2p_start(const std::filesystem::path& folder, const std::filesystem::path& executable,
                       const std::function<bool()>& open_sockets = open_p2p_sockets);

// The same for the running executable; nothing when it cannot be found.
void prepare_p2p_start(const std::filesystem::path& folder);

}  // namespace qm::desktop::shell
