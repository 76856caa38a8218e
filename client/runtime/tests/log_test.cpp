// Log records: how the default output escapes text, sinks running outside the log's lock,
// and the record of a task that ended by an exception.

#include <gtest/gtest.h>
#include <boost/asio/experimental/awaitable_operators.hpp>

#include <future>
#include <mutex>
#include <stdexcept>
#include <vector>

#include "runtime/log.hpp"
#include "runtime/runtime.hpp"
#include "tests/support/eventually.hpp"

namespace qm::runtime {
namespace {

using namespace std::chrono_literals;

TEST(LogEscape, ServerTextCannotStartALineOrPassForAField) {
  struct Case {
    std::string_view text;
    bool field;
    std::string_view written;
  } cases[] = {
      {"plain", true, "plain"},
      {"", true, "\"\""},
      {"two words", true, "\"two words\""},
      {"ok\nINFO qm_client::api: forged", true, "\"ok\\nINFO qm_client::api: forged\""},
      {"a=b", true, "\"a=b\""},
      {"say \"hi\"", true, "\"say \\\"hi\\\"\""},
      {"tab\there\r", true, "\"tab\\there\\r\""},
      {"\x1b[31mred", true, "\"\\x1b[31mred\""},
      {"back\\slash", true, "\"back\\\\slash\""},
      {"채널 없음", true, "\"채널 없음\""},
      {"채널", true, "채널"},
      // A message keeps its spaces and quotes; only what could break the line is escaped.
      {"gateway closed \"soon\"", false, "gateway closed \"soon\""},
      {"line\nbreak", false, "line\\nbreak"},
  };
  for (const auto& c : cases) EXPECT_EQ(escape_log_text(c.text, c.field), c.written) << c.text;
}

class Recorder {
 public:
  Recorder() {
    previous_ = set_log_sink([this](const LogRecord& r) {
      std::lock_guard lock(mutex_);
      records_.push_back(r);
    });
  }
  ~Recorder() { set_log_sink(std::move(previous_)); }
  std::vector<LogRecord> records() {
    std::lock_guard lock(mutex_);
    return records_;
  }

 private:
  LogSink previous_;
  std::mutex mutex_;
  std::vector<LogRecord> records_;
};

TEST(LogSink, ASinkMayLogFromInside) {
  std::vector<std::string> seen;
  LogSink previous = set_log_sink([&seen](const LogRecord& r) {
    seen.push_back(r.message);
    // Logging again from inside the sink would wait forever on a lock held around the call.
    if (r.message == "outer") log(LogLevel::Info, "qm_client::test", "inner");
  });
  log(LogLevel::Info, "qm_client::test", "outer");
  EXPECT_EQ(seen, (std::vector<std::string>{"outer", "inner"}));
  set_log_sink(std::move(previous));
}

Task<> throws() {
  co_await sleep_for(1ms);
  throw std::runtime_error("disk full");
}

Task<> waits_forever() { co_await sleep_for(1h); }

// An abort reaches both branches of a race.
Task<> races_forever() {
  using namespace boost::asio::experimental::awaitable_operators;
  co_await (waits_forever() || waits_forever());
}

TEST(TaskEnd, AnExceptionIsLoggedAndAnAbortIsNot) {
  Recorder recorder;
  {
    Runtime rt(2, 1);
    rt.spawn_detached(throws());
    ASSERT_TRUE(qm::testing::eventually([&] { return !recorder.records().empty(); })) << "the detached task's end";
    TaskHandle owned = rt.spawn(throws());
    TaskHandle aborted = rt.spawn(waits_forever());
    TaskHandle raced = rt.spawn(races_forever());
    // A task's end is logged before its handle sees it finished: once all three have ended,
    // whatever they log is in.
    EXPECT_TRUE(aborted.abort_and_wait(5s));
    EXPECT_TRUE(raced.abort_and_wait(5s));
    EXPECT_TRUE(owned.abort_and_wait(5s));  // it may have thrown already; either way it ends
  }
  auto records = recorder.records();
  ASSERT_FALSE(records.empty());
  for (const auto& r : records) {
    EXPECT_EQ(r.level, LogLevel::Error);
    EXPECT_EQ(r.message, "task ended by an exception");
    ASSERT_EQ(r.fields.size(), 1u);
    EXPECT_EQ(r.fields[0].name, "error");
    EXPECT_EQ(r.fields[0].value, "disk full");
  }
}

}  // namespace
}  // namespace qm::runtime
