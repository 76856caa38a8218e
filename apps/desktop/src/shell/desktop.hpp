#pragma once
// The desktop services that commands reach: the unread badge and the desktop notifications.
// The application implements them with the window, the tray and the notification server;
// tests pass a recorder. Every member may be called from any thread.

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

namespace qm::desktop::shell {

class Desktop {
 public:
  virtual ~Desktop() = default;
  // Badge, tray picture and tooltip for `count`; the failure's text otherwise.
  virtual std::expected<void, std::string> set_tray_unread(std::uint32_t count) = 0;
  // The notification permission as the interface names it: "enabled", "denied" or "unknown".
  virtual std::string_view notification_permission() = 0;
  // Shows one notification; false when the server did not take it.
  virtual bool show_notification(const std::string& title, const std::string& body, bool im_sound) = 0;
  virtual bool open_notification_settings() = 0;
};

}  // namespace qm::desktop::shell
