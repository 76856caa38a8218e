#pragma once
// Media types by file-name extension.

#include <string>
#include <string_view>

namespace qm::desktop::files {

// The type of the last extension of the name's last component, ignoring case;
// "application/octet-stream" without an extension (a lone leading dot is none) or when the
// extension is unknown.
std::string guess_mime_type(std::string_view name);

}  // namespace qm::desktop::files
