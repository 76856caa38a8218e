#pragma once
// Structured log records of the client core: a level, a target naming the module
// ("qm_client::gateway"), a message and named fields. The core writes records; where they go
// is the process's choice: by default to standard error under the filter
// "info,qm_desktop_lib=debug,qm_client=debug", or to a sink installed with `set_log_sink`
// (the shell's logger, a test's recorder).
//
// Records never carry secrets: no token, authorisation value or frame content.

#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace qm::runtime {

enum class LogLevel { Error, Warn, Info, Debug, Trace };

struct LogField {
  std::string name;
  std::string value;
};

struct LogRecord {
  LogLevel level = LogLevel::Info;
  std::string target;
  std::string message;
  std::vector<LogField> fields;
};

using LogSink = std::function<void(const LogRecord&)>;

// Replaces the sink (an empty one restores the default); returns the one it replaced.
LogSink set_log_sink(LogSink sink);

void log(LogLevel level, std::string_view target, std::string_view message,
         std::initializer_list<LogField> fields = {});

std::string_view level_name(LogLevel level);

}  // namespace qm::runtime
