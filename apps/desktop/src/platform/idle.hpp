#pragma once
// How long the user has not touched keyboard or mouse, read from the display server. Only an
// X11 session has a reading (the XScreenSaver extension); under Wayland, without a display or
// without the extension there is no source at all, and the caller reports nothing rather
// than a guess.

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

// The X11 source of the session's display (DISPLAY set, WAYLAND_DISPLAY unset); null when
// there is none.
std::unique_ptr<IdleSource> open_idle_source();

}  // namespace qm::desktop::platform
