#include "platform/desktop_services.hpp"

#include <gio/gio.h>
#include <gtk/gtk.h>
#include <libnotify/notify.h>

#include <filesystem>
#include <fstream>
#include <mutex>

#include "context/app_context.hpp"
#include "platform/pixbuf.hpp"
#include "runtime/log.hpp"

namespace qm::desktop::platform {

namespace {

void ensure_notify() {
  static std::once_flag once;
  std::call_once(once, [] { notify_init(std::string(context::kProductName).c_str()); });
}

}  // namespace

std::optional<Rgba> decode_png(std::span<const unsigned char> png) {
  GObjectPtr<GdkPixbufLoader> loader(gdk_pixbuf_loader_new_with_type("png", nullptr));
  if (!loader || !gdk_pixbuf_loader_write(loader.get(), png.data(), png.size(), nullptr) ||
      !gdk_pixbuf_loader_close(loader.get(), nullptr))
    return std::nullopt;
  GdkPixbuf* pb = gdk_pixbuf_loader_get_pixbuf(loader.get());
  if (!pb) return std::nullopt;
  GObjectPtr<GdkPixbuf> rgba(gdk_pixbuf_get_has_alpha(pb) ? GDK_PIXBUF(g_object_ref(pb))
                                                          : gdk_pixbuf_add_alpha(pb, FALSE, 0, 0, 0));
  Rgba out{gdk_pixbuf_get_width(rgba.get()), gdk_pixbuf_get_height(rgba.get()), {}};
  const int stride = gdk_pixbuf_get_rowstride(rgba.get());
  const guchar* data = gdk_pixbuf_read_pixels(rgba.get());
  for (int y = 0; y < out.height; ++y)
    out.pixels.insert(out.pixels.end(), data + y * stride, data + y * stride + out.width * 4);
  return out;
}

void set_launcher_count(std::uint32_t count) {
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  if (!bus) return;
  GVariantBuilder props;
  g_variant_builder_init(&props, G_VARIANT_TYPE("a{sv}"));
  g_variant_builder_add(&props, "{sv}", "count", g_variant_new_int64(count));
  g_variant_builder_add(&props, "{sv}", "count-visible", g_variant_new_boolean(count > 0));
  const std::string app_uri = "application://" + std::string(context::kIdentifier) + ".desktop";
  g_dbus_connection_emit_signal(bus, nullptr, "/com/quillmere/vedov/launcher", "com.canonical.Unity.LauncherEntry",
                                "Update", g_variant_new("(sa{sv})", app_uri.c_str(), &props), nullptr);
  g_object_unref(bus);
}

bool show_notification(const std::string& title, const std::string& body, bool im_sound) {
  // libnotify keeps its connection in globals of its own: one notification at a time.
  static std::mutex shown;
  std::lock_guard lock(shown);
  ensure_notify();
  gchar* escaped = g_markup_escape_text(body.c_str(), -1);
  GObjectPtr<NotifyNotification> n(notify_notification_new(title.c_str(), escaped, nullptr));
  g_free(escaped);
  // Attributed to the installed launcher entry: its name and icon, and its settings in the desktop.
  notify_notification_set_hint_string(n.get(), "desktop-entry", std::string(context::kIdentifier).c_str());
  if (im_sound) notify_notification_set_hint_string(n.get(), "sound-name", "message-new-instant");
  GError* err = nullptr;
  bool ok = notify_notification_show(n.get(), &err);
  if (err) {
    runtime::log(runtime::LogLevel::Debug, "qm_desktop_lib::notification_settings", "notification refused",
                 {{"error", err->message}});
    g_error_free(err);
  }
  return ok;
}

// Asked on the bus directly: libnotify 0.8.1 drops its cached proxy once too often when no
// server answers, and the next question then unrefs a freed object (a GLib critical, at worst
// a crash) — and the page asks each time the window is shown.
bool notification_server_answers() {
  constexpr int kAskLimitMs = 5000;
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  if (!bus) return false;
  GVariant* reply = g_dbus_connection_call_sync(
      bus, "org.freedesktop.Notifications", "/org/freedesktop/Notifications", "org.freedesktop.Notifications",
      "GetServerInformation", nullptr, G_VARIANT_TYPE("(ssss)"), G_DBUS_CALL_FLAGS_NONE, kAskLimitMs, nullptr, nullptr);
  g_object_unref(bus);
  if (!reply) return false;
  g_variant_unref(reply);
  return true;
}

namespace {

// GNOME keeps a relocatable schema per application, under the entry's id in lower case with
// every character other than a letter or digit turned into '-'. The schema may be missing
// (another desktop): then nothing is said.
bool gnome_turned_off() {
  GSettingsSchemaSource* schemas = g_settings_schema_source_get_default();
  if (!schemas) return false;
  GSettingsSchema* schema =
      g_settings_schema_source_lookup(schemas, "org.gnome.desktop.notifications.application", TRUE);
  if (!schema) return false;
  bool off = false;
  if (g_settings_schema_has_key(schema, "enable")) {
    std::string id(context::kIdentifier);
    for (char& c : id) c = g_ascii_isalnum(c) ? g_ascii_tolower(c) : '-';
    const std::string path = "/org/gnome/desktop/notifications/application/" + id + "/";
    GObjectPtr<GSettings> settings(g_settings_new_full(schema, nullptr, path.c_str()));
    off = !g_settings_get_boolean(settings.get(), "enable");
  }
  g_settings_schema_unref(schema);
  return off;
}

// KDE keeps the setting of applications that are not its own in plasmanotifyrc, group
// [Applications][<entry id>], key ShowPopups. (Its nested group headers are not GKeyFile's.)
bool kde_turned_off() {
  std::ifstream rc(std::filesystem::path(g_get_user_config_dir()) / "plasmanotifyrc");
  const std::string header = "[Applications][" + std::string(context::kIdentifier) + "]";
  bool in_group = false;
  for (std::string line; std::getline(rc, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.starts_with("["))
      in_group = line == header;
    else if (in_group && line == "ShowPopups=false")
      return true;
  }
  return false;
}

}  // namespace

std::string_view notification_permission(bool server_answers) {
  if (gnome_turned_off() || kde_turned_off()) return "denied";
  return server_answers ? "enabled" : "unknown";
}

bool open_notification_settings() {
  // Each desktop's own settings, at its notification page where it has one; the first that
  // is installed and starts.
  struct Tool {
    const char* program;
    const char* page;  // null: the program opens at its notification settings
  };
  static constexpr Tool kTools[] = {
      {"gnome-control-center", "notifications"}, {"systemsettings", "kcm_notifications"},
      {"kcmshell6", "kcm_notifications"},        {"kcmshell5", "kcm_notifications"},
      {"xfce4-notifyd-config", nullptr},
  };
  for (const auto& tool : kTools) {
    gchar* program = g_find_program_in_path(tool.program);
    if (!program) continue;
    gchar* argv[] = {program, const_cast<gchar*>(tool.page), nullptr};
    const bool started = g_spawn_async(nullptr, argv, nullptr, G_SPAWN_DEFAULT, nullptr, nullptr, nullptr, nullptr);
    g_free(program);
    if (started) return true;
  }
  return false;
}

bool open_uri(const std::string& uri) { return g_app_info_launch_default_for_uri(uri.c_str(), nullptr, nullptr); }

}  // namespace qm::desktop::platform
