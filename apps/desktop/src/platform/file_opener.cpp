#include "platform/file_opener.hpp"

#include <gio/gio.h>

#include <memory>

namespace qm::desktop::platform {

namespace {

struct GFree {
  void operator()(gchar* p) const { g_free(p); }
};
struct ErrorFree {
  void operator()(GError* e) const { g_error_free(e); }
};

// The file:// address of a path, every byte that needs it escaped.
std::unique_ptr<gchar, GFree> file_uri(const std::filesystem::path& path) {
  std::unique_ptr<GError, ErrorFree> error;
  GError* raw = nullptr;
  gchar* uri = g_filename_to_uri(std::filesystem::absolute(path).c_str(), nullptr, &raw);
  error.reset(raw);
  return std::unique_ptr<gchar, GFree>(uri);
}

std::expected<void, std::string> launch(const std::filesystem::path& path) {
  auto uri = file_uri(path);
  if (!uri) return std::unexpected(std::string("invalid path"));
  GError* raw = nullptr;
  if (!g_app_info_launch_default_for_uri(uri.get(), nullptr, &raw)) {
    std::unique_ptr<GError, ErrorFree> error(raw);
    return std::unexpected(std::string(error ? error->message : "no application"));
  }
  return {};
}

}  // namespace

std::expected<void, std::string> reveal_file(const std::filesystem::path& file) {
  auto uri = file_uri(file);
  if (!uri) return std::unexpected(std::string("invalid path"));
  GError* raw = nullptr;
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &raw);
  std::unique_ptr<GError, ErrorFree> error(raw);
  if (bus) {
    const gchar* uris[] = {uri.get(), nullptr};
    raw = nullptr;
    GVariant* reply = g_dbus_connection_call_sync(
        bus, "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1", "org.freedesktop.FileManager1",
        "ShowItems", g_variant_new("(^ass)", uris, ""), nullptr, G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, &raw);
    error.reset(raw);
    g_object_unref(bus);
    if (reply) {
      g_variant_unref(reply);
      return {};
    }
  }
  return launch(file.parent_path());
}

std::expected<void, std::string> open_file(const std::filesystem::path& file) { return launch(file); }

}  // namespace qm::desktop::platform
