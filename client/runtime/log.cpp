#include "runtime/log.hpp"

#include <cstdio>
#include <mutex>

namespace qm::runtime {

namespace {

std::mutex& sink_mutex() {
  static std::mutex m;
  return m;
}
LogSink& installed() {
  static LogSink sink;
  return sink;
}

// "info" for everything, "debug" for the core's and the desktop library's own targets.
bool default_filter(LogLevel level, std::string_view target) {
  bool ours = target.starts_with("qm_client") || target.starts_with("qm_desktop_lib");
  return level <= (ours ? LogLevel::Debug : LogLevel::Info);
}

void write_default(const LogRecord& r) {
  if (!default_filter(r.level, r.target)) return;
  std::string line(level_name(r.level));
  line += ' ';
  line += r.target;
  line += ": ";
  line += r.message;
  for (const auto& f : r.fields) line += " " + f.name + "=" + f.value;
  line += '\n';
  std::fwrite(line.data(), 1, line.size(), stderr);
}

}  // namespace

LogSink set_log_sink(LogSink sink) {
  std::lock_guard lock(sink_mutex());
  std::swap(installed(), sink);
  return sink;
}

void log(LogLevel level, std::string_view target, std::string_view message, std::initializer_list<LogField> fields) {
  LogRecord record{level, std::string(target), std::string(message), std::vector<LogField>(fields)};
  std::lock_guard lock(sink_mutex());
  if (installed())
    installed()(record);
  else
    write_default(record);
}

std::string_view level_name(LogLevel level) {
  switch (level) {
    case LogLevel::Error: return "ERROR";
    case LogLevel::Warn: return "WARN";
    case LogLevel::Info: return "INFO";
    case LogLevel::Debug: return "DEBUG";
    case LogLevel::Trace: return "TRACE";
  }
  return "INFO";
}

}  // namespace qm::runtime
