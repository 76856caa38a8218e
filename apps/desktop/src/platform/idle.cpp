#include "platform/idle.hpp"

#include <X11/Xlib.h>
#include <X11/extensions/scrnsaver.h>
#include <gio/gio.h>

#include <cstdlib>
#include <mutex>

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

// GNOME's compositor, then the screen saver service of KDE and others. A service that is on
// the bus but does not answer the method (GNOME's screen saver) is passed over.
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

std::unique_ptr<IdleSource> open_x11_source() {
  Display* display = XOpenDisplay(nullptr);
  if (!display) return nullptr;
  int event_base = 0, error_base = 0;
  if (!XScreenSaverQueryExtension(display, &event_base, &error_base)) {
    XCloseDisplay(display);
    return nullptr;
  }
  return std::make_unique<XssIdleSource>(display);
}

std::unique_ptr<IdleSource> open_bus_source() {
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  if (!bus) return nullptr;
  for (const auto& service : kBusServices) {
    auto source = std::make_unique<BusIdleSource>(G_DBUS_CONNECTION(g_object_ref(bus)), service);
    if (source->idle_time()) {
      g_object_unref(bus);
      return source;
    }
  }
  g_object_unref(bus);
  return nullptr;
}

}  // namespace

std::unique_ptr<IdleSource> open_idle_source() {
  if (set("DISPLAY") && !set("WAYLAND_DISPLAY"))
    if (auto x11 = open_x11_source()) return x11;
  auto source = open_bus_source();
  if (!source)
    runtime::log(runtime::LogLevel::Debug, "qm_desktop_lib::idle", "no idle source: idle time is not reported");
  return source;
}

}  // namespace qm::desktop::platform
