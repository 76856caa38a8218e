#include "platform/idle.hpp"

#include <X11/Xlib.h>
#include <X11/extensions/scrnsaver.h>

#include <cstdlib>
#include <mutex>

namespace qm::desktop::platform {

namespace {

bool set(const char* name) {
  const char* v = std::getenv(name);
  return v && *v;
}

class XssIdleSource final : public IdleSource {
 public:
  explicit XssIdleSource(Display* display) : display_(display), info_(XScreenSaverAllocInfo()) {}
  ~XssIdleSource() override {
    if (info_) XFree(info_);
    XCloseDisplay(display_);
  }
  XssIdleSource(const XssIdleSource&) = delete;
  XssIdleSource& operator=(const XssIdleSource&) = delete;

  std::optional<std::chrono::milliseconds> idle_time() override {
    // The display connection is not shared between threads at once.
    std::lock_guard lock(mutex_);
    if (!info_ || !XScreenSaverQueryInfo(display_, DefaultRootWindow(display_), info_)) return std::nullopt;
    return std::chrono::milliseconds(info_->idle);
  }

 private:
  std::mutex mutex_;
  Display* display_;
  XScreenSaverInfo* info_;
};

}  // namespace

std::unique_ptr<IdleSource> open_idle_source() {
  if (!set("DISPLAY") || set("WAYLAND_DISPLAY")) return nullptr;
  Display* display = XOpenDisplay(nullptr);
  if (!display) return nullptr;
  int event_base = 0, error_base = 0;
  if (!XScreenSaverQueryExtension(display, &event_base, &error_base)) {
    XCloseDisplay(display);
    return nullptr;
  }
  return std::make_unique<XssIdleSource>(display);
}

}  // namespace qm::desktop::platform
