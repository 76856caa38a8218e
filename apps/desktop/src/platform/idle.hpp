#pragma once
// How long the user has not touched keyboard or mouse. An X11 session reads it from the display
// server (the XScreenSaver extension); other sessions (Wayland) ask GNOME's compositor on the
// session bus (org.gnome.Mutter.IdleMonitor), else the compositor itself through its idle
// notifications (ext-idle-notify-v1, KDE and wlroots desktops), else the desktop's
// org.freedesktop.ScreenSaver. Without any of them there is no source at all, and the caller
// reports nothing rather than a guess.

#include <chrono>
#include <memory>
#include <optional>

namespace qm::desktop::platform {

// After this long without input the user is away. A compositor's idle notifications say only
// whether this much has passed: that source reads 0 until then.
inline constexpr std::chrono::milliseconds kAwayAfter{600'000};

class IdleSource {
 public:
  virtual ~IdleSource() = default;
  // The time since the last input; none when this reading failed.
  virtual std::optional<std::chrono::milliseconds> idle_time() = 0;
};

// The X11 source when DISPLAY is set and WAYLAND_DISPLAY is not, else the first of the others
// in the order above that answers; null when there is none.
std::unique_ptr<IdleSource> open_idle_source();

}  // namespace qm::desktop::platform
