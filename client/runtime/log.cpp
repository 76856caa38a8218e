#include "runtime/log.hpp"

#include <spdlog/logger.h>
#include <spdlog/sinks/stdout_sinks.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>

namespace qm::runtime {

namespace {

// The installed sink is held by shared pointer: a record takes a reference under the lock and
// calls the sink after letting go of it, so a slow or logging sink never holds up another
// thread's record or a change of sink.
struct Installed {
  std::mutex mutex;
  std::shared_ptr<const LogSink> sink;
};
Installed& installed() {
  static Installed state;
  return state;
}

// Set while this thread runs a sink, so that a sink which replaces the sink does not wait
// for itself.
thread_local bool in_sink = false;

// "info" for everything, "debug" for the core's and the desktop library's own targets.
bool default_filter(LogLevel level, std::string_view target) {
  bool ours = target.starts_with("qm_client") || target.starts_with("qm_desktop_lib");
  return level <= (ours ? LogLevel::Debug : LogLevel::Info);
}

// Standard error through spdlog; it writes each line whole, and the line is already built.
spdlog::logger& default_logger() {
  static spdlog::logger logger = [] {
    spdlog::logger l("qm", std::make_shared<spdlog::sinks::stderr_sink_mt>());
    l.set_pattern("%v");
    l.set_level(spdlog::level::trace);
    return l;
  }();
  return logger;
}

void write_default(const LogRecord& r) {
  if (!default_filter(r.level, r.target)) return;
  std::string line(level_name(r.level));
  line += ' ';
  line += r.target;
  line += ": ";
  line += escape_log_text(r.message, false);
  for (const auto& f : r.fields) {
    line += ' ';
    line += f.name;
    line += '=';
    line += escape_log_text(f.value, true);
  }
  default_logger().log(spdlog::level::info, line);
}

bool plain_byte(unsigned char c, bool field) {
  if (c < 0x20 || c == 0x7f || c == '\\') return false;
  return !field || (c != ' ' && c != '"' && c != '=');
}

}  // namespace

std::string escape_log_text(std::string_view text, bool field) {
  bool plain = !(field && text.empty());
  for (unsigned char c : text) plain = plain && plain_byte(c, field);
  if (plain) return std::string(text);
  std::string out = field ? "\"" : "";
  for (unsigned char c : text) {
    switch (c) {
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '"':
        out += field ? "\\\"" : "\"";
        break;
      default:
        if (c < 0x20 || c == 0x7f) {
          constexpr char kHex[] = "0123456789abcdef";
          out += "\\x";
          out += kHex[c >> 4];
          out += kHex[c & 0xf];
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  if (field) out += '"';
  return out;
}

LogSink set_log_sink(LogSink sink) {
  auto& state = installed();
  std::shared_ptr<const LogSink> next = sink ? std::make_shared<const LogSink>(std::move(sink)) : nullptr;
  std::shared_ptr<const LogSink> previous;
  {
    std::lock_guard lock(state.mutex);
    previous = std::exchange(state.sink, std::move(next));
  }
  if (!previous) return {};
  // Records already handed to the old sink finish before it goes back to the caller, who
  // may destroy what it refers to.
  if (!in_sink)
    while (previous.use_count() > 1) std::this_thread::yield();
  return *previous;
}

void log(LogLevel level, std::string_view target, std::string_view message, std::initializer_list<LogField> fields) {
  LogRecord record{level, std::string(target), std::string(message), std::vector<LogField>(fields)};
  std::shared_ptr<const LogSink> sink;
  {
    auto& state = installed();
    std::lock_guard lock(state.mutex);
    sink = state.sink;
  }
  if (!sink) return write_default(record);
  bool outer = std::exchange(in_sink, true);
  (*sink)(record);
  in_sink = outer;
}

std::string_view level_name(LogLevel level) {
  switch (level) {
    case LogLevel::Error:
      return "ERROR";
    case LogLevel::Warn:
      return "WARN";
    case LogLevel::Info:
      return "INFO";
    case LogLevel::Debug:
      return "DEBUG";
    case LogLevel::Trace:
      return "TRACE";
  }
  return "INFO";
}

}  // namespace qm::runtime
