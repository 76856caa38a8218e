#pragma once
// Test-owned desktop hosts on the session bus: a StatusNotifierWatcher that records the tray
// items registered with it, and a notification server that records what it is asked to show.
// They answer on the GLib main context of the thread that created them.

#include <gio/gio.h>

#include <string>
#include <vector>

#include "tests/support/eventually.hpp"

namespace qm::desktop::app::testing {

struct Notification {
  std::string app, summary, body, sound, desktop_entry;
};

class FakeBus {
 public:
  FakeBus();
  ~FakeBus();
  // Spins the main context until `done` or about 10 s; false on time-out.
  template <class F>
  static bool spin_until(F done) {
    return qm::testing::eventually(
        [&] {
          if (done()) return true;
          g_main_context_iteration(nullptr, FALSE);
          return false;
        },
        std::chrono::seconds(10));
  }
  // A method call answered while the main context keeps running; null on error.
  GVariant* call(const std::string& dest, const std::string& path, const char* iface, const char* method,
                 GVariant* params, const GVariantType* reply);
  void stop_notifications();
  // The tray watcher leaves the bus, or comes back.
  void stop_watcher();
  void start_watcher();

  GDBusConnection* bus = nullptr;
  std::vector<std::pair<std::string, std::string>> items;  // (sender, object path)
  std::vector<Notification> notifications;
  bool watcher_owned = false, notifications_owned = false;

 private:
  guint watcher_id_ = 0, watcher_reg_ = 0, notify_id_ = 0, notify_reg_ = 0;
};

}  // namespace qm::desktop::app::testing
