/*
 * Answers each setting straight from a macro that the build must define.
 */
#include "base/build_settings.hpp"

namespace qm::desktop::shell {

std::string_view update_server_setting() { return QM_UPDATE_SERVER; }

std::string_view update_public_key_setting() { return QM_UPDATE_PUBKEY; }

}  // namespace qm::desktop::shell
