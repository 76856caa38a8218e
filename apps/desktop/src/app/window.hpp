#pragma once
// The windowed application: one GtkApplication (a second start shows the first window), the
// main window with the webview showing app://localhost, the page bridge, the tray and the
// desktop services the commands reach. Everything here runs on the GTK main thread unless
// said.

#include <functional>

#include "app/headless.hpp"
#include "base/sinks.hpp"
#include "context/app_context.hpp"

namespace qm::desktop::app {

// What the GUI tests reach of a running shell (the webview and window as their GTK objects).
struct ShellView {
  void* webview;  // WebKitWebView*
  void* window;   // GtkWidget*
  shell::Sinks sinks;
};
struct TestHooks {
  std::function<void(const ShellView&)> created;  // before the page loads
  std::function<void(const ShellView&)> loaded;   // once the interface has loaded
  // After quitting, once the session has ended and the runtime has stopped, while the
  // application still holds its name on the bus.
  std::function<void()> stopped;
  // Whether the desktop shows the tray, each time that changes (closing hides or quits).
  std::function<void(bool)> tray_shown;
};

// Runs until the tray's "quit", SIGINT or SIGTERM; answers the exit code.
int run_window(context::AppContext context, const Options& options, int argc, char** argv, TestHooks hooks = {});

}  // namespace qm::desktop::app
