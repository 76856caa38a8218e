#pragma once
// The windowed application: one GtkApplication (a second start shows the first window), the
// main window with the webview showing app://localhost, the page bridge, the tray and the
// desktop services the commands reach. Everything here runs on the GTK main thread unless
// said.

#include "app/headless.hpp"
#include "context/app_context.hpp"

namespace qm::desktop::app {

// Runs until the tray's "quit", SIGINT or SIGTERM; answers the exit code.
int run_window(context::AppContext context, const Options& options, int argc, char** argv);

}  // namespace qm::desktop::app
