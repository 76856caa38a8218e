#pragma once
// Structured log records of the client core: a level, a target naming the module
// ("qm_client::gateway"), a message and named fields. The core writes records; where they go
// is the process's choice: by default to standard error under the filter
// "info,qm_desktop_lib=debug,qm_client=debug", or to a sink installed with `set_log_sink`
// (the shell's logger, a test's recorder).
//
// Records never carry secrets: no token, authorisation value or frame content.
//
// A sink runs on the thread that logs, outside every lock of the log, and may log itself.
// The default output escapes the message and the field values (escape_log_text), so text
// from a server cannot start a line of its own or pass for another field.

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

// Replaces the sink (an empty one restores the default) and returns the one it replaced once
// no record is still inside it (at once when called from within a sink).
LogSink set_log_sink(LogSink sink);

void log(LogLevel level, std::string_view target, std::string_view message,
         std::initializer_list<LogField> fields = {});

std::string_view level_name(LogLevel level);

// Text as the default output writes it: control characters and backslashes escaped (\n, \t,
// \x1b, \\); a field value that is empty or holds a space, a quote or "=" is also quoted.
std::string escape_log_text(std::string_view text, bool field);

}  // namespace qm::runtime
