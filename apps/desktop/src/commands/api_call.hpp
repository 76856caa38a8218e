#pragma once
// The checks of the generic API call: which methods and paths the interface may use to reach
// the server's API directly.

#include <optional>
#include <string_view>

namespace qm::desktop::commands {

// "GET", "POST", "PUT", "PATCH" or "DELETE", compared exactly.
bool allowed_method(std::string_view method);

// A path stays inside the API root: it is an absolute path with no way to another host, to a
// parent folder or past the end of the path. Refused are the empty path and one that does not
// start with "/"; "..", "//", "?", "#" and "\" anywhere; the gateway "/gateway"; and, because
// the address parser would rewrite them after this check, control characters (it drops tabs
// and line breaks), "." segments (it removes them) and the escapes %2E, %2F and %5C of ".",
// "/" and "\" in either letter case (it reads %2E as a dot in dot segments; servers may decode
// the other two into separators).
bool allowed_path(std::string_view path);

}  // namespace qm::desktop::commands
