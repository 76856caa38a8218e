#pragma once
// The desktop's log writer: records to standard output as "LEVEL target: message name=value",
// filtered by QM_LOG ("info,qm_desktop_lib=debug" form), coloured unless NO_COLOR is set.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/log.hpp"

namespace qm::desktop::app {

struct LogFilter {
  struct Rule {
    std::string target;  // empty: every target
    runtime::LogLevel level;
  };
  std::vector<Rule> rules;
  // The level of the longest rule whose target prefixes `target`.
  bool allows(runtime::LogLevel level, std::string_view target) const;
};

// The target of the desktop program's own records.
inline constexpr std::string_view kLogTarget = "qm_desktop_lib";

inline constexpr std::string_view kDefaultLogFilter = "info,qm_desktop_lib=debug,qm_client=debug";

// None when the text does not parse.
std::optional<LogFilter> parse_log_filter(std::string_view text);

// Installs the writer with the filter from QM_LOG (the default when absent or unparsable).
void install_logging();

}  // namespace qm::desktop::app
