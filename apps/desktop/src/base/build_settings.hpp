#pragma once
// Settings fixed when the application is built (CMake cache variables of the same names).

#include <string_view>

namespace qm::desktop::shell {

// QM_UPDATE_SERVER: the update server's address, empty when the build has none.
std::string_view update_server_setting();

// QM_UPDATE_PUBKEY: the release signing key that updates are checked against (the public-key
// file's base64 text), empty when the build has none. Never a private key.
std::string_view update_public_key_setting();

}  // namespace qm::desktop::shell
