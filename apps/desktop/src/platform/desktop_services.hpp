#pragma once
// Operating-system services of the Linux desktop: the tray (a StatusNotifierItem with its
// menu over D-Bus, tray.cpp), desktop notifications (libnotify), the launcher-entry count and
// the default handlers of addresses (GIO). Call from the GTK main thread unless said.

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qm::desktop::platform {

struct Rgba {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> pixels;
};

// A PNG decoded to RGBA; none when it does not decode.
std::optional<Rgba> decode_png(std::span<const unsigned char> png);

class Tray {
 public:
  struct Actions {
    std::function<void()> open;
    std::function<void()> quit;
  };
  // The tray entry with its two items, showing the greyed icon (none without an icon). A left
  // or middle click on it opens; the menu holds open and quit. It shows whenever a tray watcher
  // is on the session bus, and registers again with each new one.
  static std::expected<std::unique_ptr<Tray>, std::string> create(std::optional<Rgba> icon, Actions actions);
  ~Tray();
  Tray(const Tray&) = delete;
  Tray& operator=(const Tray&) = delete;

  // Tooltip and picture for a count: the icon in colour above 0, greyed at 0.
  std::expected<void, std::string> set_unread(std::uint32_t count);

  struct Impl;

 private:
  explicit Tray(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

// The launcher entry's count (hidden at 0), for docks that show one. Never fails.
void set_launcher_count(std::uint32_t count);

// Any thread. One desktop notification; false when no server took it. The body is shown as
// plain text (markup escaped); `im_sound` asks for the instant-message sound.
bool show_notification(const std::string& title, const std::string& body, bool im_sound);
// Any thread. Whether a notification server answers on the session bus.
bool notification_server_answers();
// Any thread. The permission the interface is told: "denied" where the desktop turned this
// application's notifications off (GNOME's per-application setting, KDE's popups setting),
// else "enabled" when a server answers, else "unknown".
std::string_view notification_permission(bool server_answers);
// The desktop's notification settings; false when there are none to open.
bool open_notification_settings();
// The address with its default handler (no shell involved); false when none took it.
bool open_uri(const std::string& uri);

}  // namespace qm::desktop::platform
