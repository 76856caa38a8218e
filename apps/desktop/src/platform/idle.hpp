#pragma once
// How long the user has not touched keyboard or mouse. An X11 session reads it from the display
// server (the XScreenSaver extension); other sessions (Wayland) ask the desktop on the session
// bus: GNOME's org.gnome.Mutter.IdleMonitor, else org.freedesktop.ScreenSaver. Without any of
// them there is no source at all, and the caller reports nothing rather than a guess.

#include <chrono>
#include <memory>
#include <optional>

namespace qm::desktop::platform {

class IdleSource {
 public:
  virtual ~IdleSource() = default;
  // The time since the last input; none when this reading failed.
  virtual std::optional<std::chrono::milliseconds> idle_time() = 0;
};

// The X11 source when DISPLAY is set and WAYLAND_DISPLAY is not, else the first desktop service
// that answers; null when there is none.
std::unique_ptr<IdleSource> open_idle_source();

}  // namespace qm::desktop::platform
