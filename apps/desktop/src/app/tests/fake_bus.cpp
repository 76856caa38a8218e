/*
 * Plays the desktop's tray watcher and notification server on the session bus. The constructor
 * exports both objects from their interface XML before it claims their bus names, then turns the
 * main loop until both names are owned. Incoming calls arrive as main-loop callbacks, which record
 * what they got in the FakeBus passed as user data and then reply. A test may run the program on
 * this same thread, so call() waits by turning the loop too; blocking would stop the very code
 * that has to answer.
 */
#include "app/tests/fake_bus.hpp"

#include <fstream>
#include <iterator>
#include <string>

namespace qm::desktop::app::testing {

namespace {

// The interfaces as the window suite's desktop bus declares them too.
std::string interface_xml(const char* name) {
  std::ifstream in(std::string(QM_DESKTOP_BUS_FIXTURES) + "/" + name);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Keeps the caller's bus name with the path it gave, since a test needs both to call the item
// back. Other methods are answered as well, with an empty reply, so that no caller waits for its
// time-out.
void watcher_call(GDBusConnection*, const gchar* sender, const gchar*, const gchar*, const gchar* method,
                  GVariant* params, GDBusMethodInvocation* inv, gpointer self) {
  auto* bus = static_cast<FakeBus*>(self);
  if (g_strcmp0(method, "RegisterStatusNotifierItem") == 0) {
    const gchar* path = nullptr;
    g_variant_get(params, "(&s)", &path);
    bus->items.emplace_back(sender, path);
  }
  g_dbus_method_invocation_return_value(inv, nullptr);
}

// Reports a tray host as present. A property other than the two named here comes back as an empty
// string array, which fits only a property of that type.
GVariant* watcher_property(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* name, GError**,
                           gpointer) {
  if (g_strcmp0(name, "IsStatusNotifierHostRegistered") == 0) return g_variant_new_boolean(TRUE);
  if (g_strcmp0(name, "ProtocolVersion") == 0) return g_variant_new_int32(0);
  return g_variant_new_strv(nullptr, 0);
}

void notify_call(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method, GVariant* params,
                 GDBusMethodInvocation* inv, gpointer self) {
  auto* bus = static_cast<FakeBus*>(self);
  if (g_strcmp0(method, "Notify") == 0) {
    const gchar *app, *icon, *summary, *body;
    guint32 replaces;
    GVariantIter* actions;
    GVariant* hints;
    gint32 timeout;
    // The strings read with & point into params, so push_back below copies them into the record.
    // The actions iterator and the hints dictionary are owned here and have to be released.
    g_variant_get(params, "(&su&s&s&sas@a{sv}i)", &app, &replaces, &icon, &summary, &body, &actions, &hints, &timeout);
    // g_variant_lookup leaves its target alone when the key is absent, so a missing hint is
    // recorded as an empty string.
    const gchar *sound = "", *entry = "";
    g_variant_lookup(hints, "sound-name", "&s", &sound);
    g_variant_lookup(hints, "desktop-entry", "&s", &entry);
    bus->notifications.push_back({app, summary, body, sound, entry});
    g_variant_iter_free(actions);
    g_variant_unref(hints);
    // The id returned is the new count, so the first notification gets 1; the notification
    // protocol does not allow 0 as an id.
    g_dbus_method_invocation_return_value(inv, g_variant_new("(u)", static_cast<guint32>(bus->notifications.size())));
  } else if (g_strcmp0(method, "GetCapabilities") == 0) {
    const gchar* caps[] = {"body", "sound", nullptr};
    g_dbus_method_invocation_return_value(inv, g_variant_new("(^as)", caps));
  } else if (g_strcmp0(method, "GetServerInformation") == 0) {
    g_dbus_method_invocation_return_value(inv, g_variant_new("(ssss)", "qm-test", "qm", "1", "1.2"));
  } else {
    g_dbus_method_invocation_return_value(inv, nullptr);
  }
}

guint export_object(GDBusConnection* bus, const std::string& xml, const char* path, const GDBusInterfaceVTable* vtable,
                    gpointer self) {
  GDBusNodeInfo* info = g_dbus_node_info_new_for_xml(xml.c_str(), nullptr);
  if (!info) return 0;  // the test's checks of what the bus received then fail
  // Only the first interface in the XML is exported, so it has to be the one that vtable serves.
  // The registration holds its own reference to it, which lets the node be released right after.
  guint id = g_dbus_connection_register_object(bus, path, info->interfaces[0], vtable, self, nullptr, nullptr);
  g_dbus_node_info_unref(info);
  return id;
}

const GDBusInterfaceVTable kWatcherVtable = {watcher_call, watcher_property, nullptr, {}};
const GDBusInterfaceVTable kNotifyVtable = {notify_call, nullptr, nullptr, {}};

}  // namespace

FakeBus::FakeBus() {
  bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  // Without a session bus nothing is exported and both owned flags stay false, which a test can
  // check before it goes on.
  if (!bus) return;
  watcher_reg_ =
      export_object(bus, interface_xml("status-notifier-watcher.xml"), "/StatusNotifierWatcher", &kWatcherVtable, this);
  notify_reg_ =
      export_object(bus, interface_xml("notifications.xml"), "/org/freedesktop/Notifications", &kNotifyVtable, this);
  auto acquired = +[](GDBusConnection*, const gchar*, gpointer flag) { *static_cast<bool*>(flag) = true; };
  start_watcher();
  notify_id_ = g_bus_own_name_on_connection(bus, "org.freedesktop.Notifications", G_BUS_NAME_OWNER_FLAGS_NONE, acquired,
                                            nullptr, &notifications_owned, nullptr);
  spin_until([this] { return watcher_owned && notifications_owned; });
}

// Each name is given up before its object is unregistered, and the connection is released last
// because the earlier steps still use it.
FakeBus::~FakeBus() {
  if (!bus) return;
  if (watcher_id_) g_bus_unown_name(watcher_id_);
  stop_notifications();
  g_dbus_connection_unregister_object(bus, watcher_reg_);
  g_object_unref(bus);
}

void FakeBus::start_watcher() {
  watcher_owned = false;
  watcher_id_ = g_bus_own_name_on_connection(
      bus, "org.kde.StatusNotifierWatcher", G_BUS_NAME_OWNER_FLAGS_NONE,
      +[](GDBusConnection*, const gchar*, gpointer flag) { *static_cast<bool*>(flag) = true; }, nullptr, &watcher_owned,
      nullptr);
  spin_until([this] { return watcher_owned; });
}

// Only the name goes. The object stays exported, so start_watcher brings the watcher back just by
// claiming the name again.
void FakeBus::stop_watcher() {
  if (watcher_id_) g_bus_unown_name(watcher_id_);
  watcher_id_ = 0;
  watcher_owned = false;
}

// Clearing the ids makes a second call do nothing, as when a test has stopped the server and the
// destructor stops it again.
void FakeBus::stop_notifications() {
  if (notify_id_) g_bus_unown_name(notify_id_);
  if (notify_reg_) g_dbus_connection_unregister_object(bus, notify_reg_);
  notify_id_ = notify_reg_ = 0;
}

// The callback writes into result on this stack frame, so the call's own limit of 5000 ms has to
// stay below the ten seconds of spin_until: a call without an answer then ends with a null value
// while the frame still exists. The caller owns the returned variant.
GVariant* FakeBus::call(const std::string& dest, const std::string& path, const char* iface, const char* method,
                        GVariant* params, const GVariantType* reply) {
  struct Result {
    bool done = false;
    GVariant* value = nullptr;
  } result;
  g_dbus_connection_call(
      bus, dest.c_str(), path.c_str(), iface, method, params, reply, G_DBUS_CALL_FLAGS_NONE, 5000, nullptr,
      +[](GObject* source, GAsyncResult* res, gpointer p) {
        auto* r = static_cast<Result*>(p);
        r->value = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), res, nullptr);
        r->done = true;
      },
      &result);
  spin_until([&] { return result.done; });
  return result.value;
}

}  // namespace qm::desktop::app::testing
