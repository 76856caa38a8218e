#pragma once
// The application's identifier: its D-Bus name, the credential store's service name, the name
// of its data, cache and runtime folders.

#include <string_view>

namespace qm::desktop::shell {

inline constexpr std::string_view kAppIdentifier = "com.quillmere.vedov";

}  // namespace qm::desktop::shell
