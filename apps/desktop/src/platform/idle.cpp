#include "platform/idle.hpp"

#include <X11/Xlib.h>
#include <X11/extensions/scrnsaver.h>
#include <gio/gio.h>
#include <poll.h>
#include <wayland-client.h>

#include <cstdlib>
#include <cstring>
#include <mutex>

#include "ext-idle-notify-v1-protocol.h"

#include "runtime/log.hpp"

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

// A desktop service on the session bus that answers the idle time, in its unit.
struct BusIdleService {
  const char* name;
  const char* path;
  const char* interface;
  const char* method;
  const char* reply;  // one unsigned number: "(t)" or "(u)"
  std::chrono::milliseconds unit;
};

// GNOME's compositor, and the screen saver service of KDE and others, in the order of `Bus`. A
// service that is on the bus but does not answer the method (GNOME's screen saver) is passed over.
enum class Bus { mutter, screen_saver };
constexpr BusIdleService kBusServices[] = {
    {"org.gnome.Mutter.IdleMonitor", "/org/gnome/Mutter/IdleMonitor/Core", "org.gnome.Mutter.IdleMonitor",
     "GetIdletime", "(t)", std::chrono::milliseconds(1)},
    {"org.freedesktop.ScreenSaver", "/org/freedesktop/ScreenSaver", "org.freedesktop.ScreenSaver", "GetSessionIdleTime",
     "(u)", std::chrono::seconds(1)},
};

class BusIdleSource final : public IdleSource {
 public:
  BusIdleSource(GDBusConnection* bus, const BusIdleService& service) : bus_(bus), service_(service) {}
  ~BusIdleSource() override { g_object_unref(bus_); }
  BusIdleSource(const BusIdleSource&) = delete;
  BusIdleSource& operator=(const BusIdleSource&) = delete;

  std::optional<std::chrono::milliseconds> idle_time() override {
    constexpr int kTimeoutMs = 1000;
    GVariant* reply = g_dbus_connection_call_sync(bus_, service_.name, service_.path, service_.interface,
                                                  service_.method, nullptr, G_VARIANT_TYPE(service_.reply),
                                                  G_DBUS_CALL_FLAGS_NO_AUTO_START, kTimeoutMs, nullptr, nullptr);
    if (!reply) return std::nullopt;
    guint64 count = 0;
    if (g_variant_is_of_type(reply, G_VARIANT_TYPE("(t)"))) {
      g_variant_get(reply, "(t)", &count);
    } else {
      guint32 small = 0;
      g_variant_get(reply, "(u)", &small);
      count = small;
    }
    g_variant_unref(reply);
    return service_.unit * static_cast<std::int64_t>(count);
  }

 private:
  GDBusConnection* bus_;
  const BusIdleService& service_;
};

// The compositor's own word (ext-idle-notify-v1): one notification that turns idle once the
// user has not touched the seat for kAwayAfter, and back on input. Its events are read without
// waiting, at each reading.
class WaylandIdleSource final : public IdleSource {
 public:
  WaylandIdleSource() = default;
  ~WaylandIdleSource() override {
    if (notification_) ext_idle_notification_v1_destroy(notification_);
    if (notifier_) ext_idle_notifier_v1_destroy(notifier_);
    if (seat_) wl_seat_destroy(seat_);
    if (registry_) wl_registry_destroy(registry_);
    if (display_) wl_display_disconnect(display_);
  }
  WaylandIdleSource(const WaylandIdleSource&) = delete;
  WaylandIdleSource& operator=(const WaylandIdleSource&) = delete;

  // False when there is no compositor, or it offers no idle notifications or no seat.
  bool open() {
    display_ = wl_display_connect(nullptr);
    if (!display_) return false;
    registry_ = wl_display_get_registry(display_);
    static const wl_registry_listener kRegistry = {
        +[](void* p, wl_registry* registry, uint32_t name, const char* interface, uint32_t) {
          auto* self = static_cast<WaylandIdleSource*>(p);
          if (!self->notifier_ && std::strcmp(interface, ext_idle_notifier_v1_interface.name) == 0)
            self->notifier_ = static_cast<ext_idle_notifier_v1*>(
                wl_registry_bind(registry, name, &ext_idle_notifier_v1_interface, 1));
          else if (!self->seat_ && std::strcmp(interface, wl_seat_interface.name) == 0)
            self->seat_ = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
        },
        +[](void*, wl_registry*, uint32_t) {}};
    wl_registry_add_listener(registry_, &kRegistry, this);
    if (wl_display_roundtrip(display_) < 0 || !notifier_ || !seat_) return false;
    notification_ =
        ext_idle_notifier_v1_get_idle_notification(notifier_, static_cast<uint32_t>(kAwayAfter.count()), seat_);
    static const ext_idle_notification_v1_listener kNotification = {
        +[](void* p, ext_idle_notification_v1*) {
          static_cast<WaylandIdleSource*>(p)->idle_since_ = std::chrono::steady_clock::now();
        },
        +[](void* p, ext_idle_notification_v1*) { static_cast<WaylandIdleSource*>(p)->idle_since_.reset(); }};
    ext_idle_notification_v1_add_listener(notification_, &kNotification, this);
    return wl_display_roundtrip(display_) >= 0;
  }

  std::optional<std::chrono::milliseconds> idle_time() override {
    std::lock_guard lock(mutex_);
    if (!receive()) return std::nullopt;
    if (!idle_since_) return std::chrono::milliseconds(0);
    return kAwayAfter +
           std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - *idle_since_);
  }

 private:
  // Handles what the compositor has sent so far; false once the connection has failed.
  bool receive() {
    if (wl_display_get_error(display_)) return false;
    while (wl_display_prepare_read(display_) != 0)
      if (wl_display_dispatch_pending(display_) < 0) return false;
    wl_display_flush(display_);
    pollfd fd{wl_display_get_fd(display_), POLLIN, 0};
    if (poll(&fd, 1, 0) > 0) {
      if (wl_display_read_events(display_) < 0) return false;
    } else {
      wl_display_cancel_read(display_);
    }
    return wl_display_dispatch_pending(display_) >= 0;
  }

  std::mutex mutex_;
  wl_display* display_ = nullptr;
  wl_registry* registry_ = nullptr;
  wl_seat* seat_ = nullptr;
  ext_idle_notifier_v1* notifier_ = nullptr;
  ext_idle_notification_v1* notification_ = nullptr;
  std::optional<std::chrono::steady_clock::time_point> idle_since_;
};

std::unique_ptr<IdleSource> open_x11_source() {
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

std::unique_ptr<IdleSource> open_wayland_source() {
  if (!set("WAYLAND_DISPLAY")) return nullptr;
  auto source = std::make_unique<WaylandIdleSource>();
  if (!source->open()) return nullptr;
  return source;
}

template <Bus which>
std::unique_ptr<IdleSource> open_bus_source() {
  const auto& service = kBusServices[static_cast<int>(which)];
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  if (!bus) return nullptr;
  auto source = std::make_unique<BusIdleSource>(bus, service);
  if (!source->idle_time()) return nullptr;
  return source;
}

// The sources in the order they are tried; each declines a session it does not serve.
constexpr std::unique_ptr<IdleSource> (*kSources[])() = {
    open_x11_source,
    open_bus_source<Bus::mutter>,
    open_wayland_source,
    open_bus_source<Bus::screen_saver>,
};

}  // namespace

std::unique_ptr<IdleSource> open_idle_source() {
  for (auto open : kSources)
    if (auto source = open()) return source;
  runtime::log(runtime::LogLevel::Debug, "qm_desktop_lib::idle", "no idle source: idle time is not reported");
  return nullptr;
}

}  // namespace qm::desktop::platform
