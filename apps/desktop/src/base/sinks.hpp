#pragma once
// Where the shell's background work sends what the page and the desktop should see. The
// desktop application binds them to its emission into the webview and to desktop alerts;
// tests and qm-probe pass recorders. Both may be called from any thread. Named in the shell,
// which binds them, and kept apart from it so that the files library reports through them
// without depending on the shell.

#include <functional>
#include <string>
#include <string_view>

namespace qm::desktop::shell {

// An event for the page: its name ("gateway://event", "transfer://event", ...) and its
// payload as JSON text.
using EventSink = std::function<void(std::string_view name, std::string json)>;

// A desktop alert: title, body, and whether the window should also ask for attention.
using AlertSink = std::function<void(std::string title, std::string body, bool flash)>;

struct Sinks {
  EventSink emit = [](std::string_view, std::string) {};
  AlertSink alert = [](std::string, std::string, bool) {};
};

}  // namespace qm::desktop::shell
