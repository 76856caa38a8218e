#pragma once
// Which of the shell's built-in operations the page may call. An operation is named
// "<group>|<operation>" ("window|minimize", "opener|open_url"); the program's own commands are
// not decided here. The table is fixed data, built with the application context.

#include <expected>
#include <span>
#include <string>
#include <string_view>

namespace qm::desktop::context {

struct Grant {
  std::string_view operation;        // full name
  std::string_view window = "main";  // whole-label pattern of the invoking window
};

// The address patterns the opener accepts ("*": any run of characters).
inline constexpr std::string_view kOpenerScope[] = {"mailto:*", "tel:*", "http://*", "https://*"};

class Permissions {
 public:
  // The granted operations, sorted by name.
  static std::span<const Grant> granted();

  // The grant that lets a page of `window_label` call `operation`, or the refusal text that
  // names the operation. Only the application's own content (`local_origin`) is granted
  // anything.
  static std::expected<const Grant*, std::string> decide(std::string_view operation, std::string_view window_label,
                                                         bool local_origin);

  // Whether an address lies in the opener's scope.
  static bool opener_allows(std::string_view url);
};

// Glob match of a whole text against a pattern where "*" matches any run of characters.
bool glob_match(std::string_view pattern, std::string_view text);

}  // namespace qm::desktop::context
