/*
 * Keeps one yes or no, whether a tray host is registered, in step with the session bus. A name
 * watch reports the watcher coming and going; while it is there, its signals trigger a fresh
 * question, and the answer goes through set(), which reports changes only. Questions are
 * asynchronous and at most one counts at a time. The callbacks hold the State's bare address, so
 * the destructor has to stop them all.
 */
#include "platform/tray_host.hpp"

#include <gio/gio.h>

namespace qm::desktop::platform {

namespace {
constexpr const char* kWatcher = "org.kde.StatusNotifierWatcher";
constexpr const char* kWatcherPath = "/StatusNotifierWatcher";
}  // namespace

struct TrayHostWatch::State {
  std::function<void(bool)> changed;
  bool present = false;
  guint watch = 0;
  GDBusConnection* bus = nullptr;  // while the watcher is there
  guint signals = 0;
  // The question under way; cancelled and replaced when a newer one is asked.
  GCancellable* asking = nullptr;

  // Repeated answers stop here, so `changed` hears a value once. `present` is updated first and
  // already agrees when the callback reads it.
  void set(bool now) {
    if (now == present) return;
    present = now;
    if (changed) changed(now);
  }

  // Asks the watcher whether a host is registered; an answer that is not a yes counts as none.
  void ask() {
    // Drops an older question, whose late answer could otherwise overwrite the newer one.
    cancel();
    asking = g_cancellable_new();
    g_dbus_connection_call(
        bus, kWatcher, kWatcherPath, "org.freedesktop.DBus.Properties", "Get",
        g_variant_new("(ss)", kWatcher, "IsStatusNotifierHostRegistered"), G_VARIANT_TYPE("(v)"),
        G_DBUS_CALL_FLAGS_NONE, -1, asking,
        +[](GObject* source, GAsyncResult* res, gpointer p) {
          GError* error = nullptr;
          GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), res, &error);
          if (g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED)) return g_error_free(error);  // p is gone
          auto* self = static_cast<State*>(p);
          bool registered = false;
          if (reply) {
            GVariant* value = nullptr;
            g_variant_get(reply, "(v)", &value);
            // The type is tested first, as the property arrives in a variant that could hold
            // anything.
            registered = g_variant_is_of_type(value, G_VARIANT_TYPE_BOOLEAN) && g_variant_get_boolean(value);
            g_variant_unref(value);
            g_variant_unref(reply);
          }
          g_clear_error(&error);
          self->set(registered);
        },
        this);
  }

  void appeared(GDBusConnection* connection, const char* owner) {
    // Clears the subscription and question of a previous owner before taking up the new one.
    forget();
    bus = G_DBUS_CONNECTION(g_object_ref(connection));
    // A host registering, or the watcher's properties changing, is asked about again.
    signals = g_dbus_connection_signal_subscribe(
        bus, owner, nullptr, nullptr, kWatcherPath, nullptr, G_DBUS_SIGNAL_FLAGS_NONE,
        +[](GDBusConnection*, const char*, const char*, const char* iface, const char* name, GVariant*, gpointer p) {
          if (g_str_has_prefix(name, "StatusNotifierHost") || g_strcmp0(iface, "org.freedesktop.DBus.Properties") == 0)
            static_cast<State*>(p)->ask();
        },
        this, nullptr);
    ask();
  }

  void cancel() {
    if (!asking) return;
    g_cancellable_cancel(asking);
    g_clear_object(&asking);
  }

  void forget() {
    cancel();
    // Needs the bus, so it comes before the reference is dropped.
    if (signals) g_dbus_connection_signal_unsubscribe(bus, signals);
    signals = 0;
    g_clear_object(&bus);
  }
};

TrayHostWatch::TrayHostWatch(std::function<void(bool)> changed) : state_(std::make_unique<State>()) {
  state_->changed = std::move(changed);
  state_->watch = g_bus_watch_name(
      G_BUS_TYPE_SESSION, kWatcher, G_BUS_NAME_WATCHER_FLAGS_NONE,
      +[](GDBusConnection* connection, const char*, const char* owner, gpointer p) {
        static_cast<State*>(p)->appeared(connection, owner);
      },
      +[](GDBusConnection*, const char*, gpointer p) {
        auto* self = static_cast<State*>(p);
        self->forget();
        self->set(false);
      },
      state_.get(), nullptr);
}

TrayHostWatch::~TrayHostWatch() {
  // Ends the name watch first, so that no new owner can set up again what forget() takes down.
  g_bus_unwatch_name(state_->watch);
  state_->forget();
}

bool TrayHostWatch::present() const { return state_->present; }

}  // namespace qm::desktop::platform
