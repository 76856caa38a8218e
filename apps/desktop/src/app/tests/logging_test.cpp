// The desktop's log filter: the QM_LOG text, and the default it falls back to.

#include <gtest/gtest.h>

#include "app/logging.hpp"

namespace qm::desktop::app {
namespace {

using runtime::LogLevel;

TEST(LogFilter, ParsesAndMatchesByTarget) {
  struct Case {
    std::string_view filter, target;
    LogLevel level;
    bool shown;
  } cases[] = {
      {kDefaultLogFilter, "qm_desktop_lib", LogLevel::Debug, true},
      {kDefaultLogFilter, "qm_desktop_lib::alerts", LogLevel::Debug, true},
      {kDefaultLogFilter, "qm_client::gateway", LogLevel::Debug, true},
      {kDefaultLogFilter, "qm_client::gateway", LogLevel::Trace, false},
      {kDefaultLogFilter, "qm_desktop_library", LogLevel::Debug, false},  // a prefix of the name is not the module
      {kDefaultLogFilter, "other", LogLevel::Info, true},
      {kDefaultLogFilter, "other", LogLevel::Debug, false},
      {"warn", "qm_desktop_lib", LogLevel::Debug, false},  // replaces the default entirely
      {"warn", "qm_desktop_lib", LogLevel::Warn, true},
      {"warn", "qm_desktop_lib", LogLevel::Info, false},
      {"error,qm_client=trace", "qm_client::gateway", LogLevel::Trace, true},
      {"qm_client=info", "other", LogLevel::Error, false},  // no rule for other targets: nothing
  };
  for (const auto& c : cases) {
    auto f = parse_log_filter(c.filter);
    ASSERT_TRUE(f) << c.filter;
    EXPECT_EQ(f->allows(c.level, c.target), c.shown) << c.filter << " / " << c.target;
  }
  for (std::string_view bad : {"", "loud", "=debug", "info,qm_client=", "info,qm_client=verbose", ","})
    EXPECT_FALSE(parse_log_filter(bad)) << bad;
}

}  // namespace
}  // namespace qm::desktop::app
