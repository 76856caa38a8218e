/*
 * Parses the filter text into rules and installs a log sink that holds its own copy of them. For
 * each record the sink asks allows, then builds one line and writes it to standard output.
 */
#include "app/logging.hpp"

#include <cstdio>
#include <cstdlib>

namespace qm::desktop::app {

namespace {

struct LevelName {
  std::string_view name;
  runtime::LogLevel level;
};
// Names match exactly and in lower case; "INFO" is not a level.
constexpr LevelName kLevels[] = {{"error", runtime::LogLevel::Error},
                                 {"warn", runtime::LogLevel::Warn},
                                 {"info", runtime::LogLevel::Info},
                                 {"debug", runtime::LogLevel::Debug},
                                 {"trace", runtime::LogLevel::Trace}};

std::optional<runtime::LogLevel> level_of(std::string_view text) {
  for (const auto& l : kLevels)
    if (l.name == text) return l.level;
  return std::nullopt;
}

// A prefix must end at a "::" boundary: "qm_client" covers "qm_client::http" but not "qm_client2".
bool is_target_prefix(std::string_view rule, std::string_view target) {
  return target.starts_with(rule) && (target.size() == rule.size() || target.substr(rule.size()).starts_with("::"));
}

}  // namespace

// A rule without a target has length 0, so any matching named rule beats it, and of equally long
// rules the later wins. With "info,qm_client=debug" a debug record passes for qm_client only. When
// no rule matches, the record is dropped.
bool LogFilter::allows(runtime::LogLevel level, std::string_view target) const {
  const Rule* best = nullptr;
  for (const auto& r : rules)
    if ((r.target.empty() || is_target_prefix(r.target, target)) && (!best || r.target.size() >= best->target.size()))
      best = &r;
  return best && level <= best->level;
}

// Empty items are skipped, but one bad item, such as "=debug" or "a=", rejects the whole text, as
// does a text without rules.
std::optional<LogFilter> parse_log_filter(std::string_view text) {
  LogFilter f;
  while (!text.empty()) {
    auto comma = text.find(',');
    std::string_view item = text.substr(0, comma);
    text = comma == std::string_view::npos ? std::string_view{} : text.substr(comma + 1);
    if (item.empty()) continue;
    auto eq = item.find('=');
    std::string_view target = eq == std::string_view::npos ? std::string_view{} : item.substr(0, eq);
    auto level = level_of(eq == std::string_view::npos ? item : item.substr(eq + 1));
    if (!level || (eq != std::string_view::npos && target.empty())) return std::nullopt;
    f.rules.push_back({std::string(target), *level});
  }
  if (f.rules.empty()) return std::nullopt;
  return f;
}

void install_logging() {
  const char* env = std::getenv("QM_LOG");
  auto filter = env ? parse_log_filter(env) : std::nullopt;
  if (!filter) filter = parse_log_filter(kDefaultLogFilter);
  const char* no_color = std::getenv("NO_COLOR");
  // An empty NO_COLOR counts as unset.
  const bool colour = !(no_color && *no_color);
  runtime::set_log_sink([filter = *filter, colour](const runtime::LogRecord& r) {
    if (!filter.allows(r.level, r.target)) return;
    // Indexed by the level's numeric value, so the entries must keep LogLevel's order.
    static constexpr const char* kColours[] = {"\x1b[31m", "\x1b[33m", "\x1b[32m", "\x1b[34m", "\x1b[35m"};
    std::string line;
    if (colour) line += kColours[static_cast<int>(r.level)];
    line += runtime::level_name(r.level);
    if (colour) line += "\x1b[0m";
    line.append(" ").append(r.target).append(": ").append(r.message);
    for (const auto& f : r.fields) line.append(" ").append(f.name).append("=").append(f.value);
    line += '\n';
    // One write for the whole line keeps records of different threads from mixing.
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fflush(stdout);
  });
}

}  // namespace qm::desktop::app
