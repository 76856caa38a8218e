// The idle time read from a real X server (the test runs under xvfb-run), and the sessions
// that have no source.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>

#include "platform/idle.hpp"

namespace qm::desktop::platform {
namespace {

TEST(IdleSource, ReadsTheXServersIdleTime) {
  ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "run under xvfb-run";
  unsetenv("WAYLAND_DISPLAY");
  auto source = open_idle_source();
  ASSERT_TRUE(source);
  auto first = source->idle_time();
  ASSERT_TRUE(first);
  // Nobody touches a virtual display: its idle time only grows.
  usleep(50'000);
  auto second = source->idle_time();
  ASSERT_TRUE(second);
  EXPECT_GE(second->count(), first->count() + 40);
}

TEST(IdleSource, NoneWithoutAnX11Session) {
  setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus", 1);  // and no desktop service
  std::string display = std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "";
  setenv("WAYLAND_DISPLAY", "wayland-0", 1);
  EXPECT_EQ(open_idle_source(), nullptr) << "Wayland";
  unsetenv("WAYLAND_DISPLAY");
  unsetenv("DISPLAY");
  EXPECT_EQ(open_idle_source(), nullptr) << "no display";
  setenv("DISPLAY", ":93517", 1);
  EXPECT_EQ(open_idle_source(), nullptr) << "a display that is not there";
  setenv("DISPLAY", display.c_str(), 1);
}

}  // namespace
}  // namespace qm::desktop::platform
