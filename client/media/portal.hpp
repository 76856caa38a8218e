#pragma once
// A screen share under Wayland goes through the desktop's screen-cast portal: the portal lets
// the user pick a screen or a window and opens a PipeWire stream of it, which the engine reads
// with pipewiresrc. No D-Bus type appears here.
//
//   if (portal_screen(source.device)) source.cast = pick_screen();   // blocks while the user picks
//
// The portal's session stays open while the ScreenCast lives; the desktop shows the share as
// going on until then.

#include <chrono>
#include <cstdint>
#include <expected>
#include <memory>
#include <mutex>
#include <string>

#include "media/errors.hpp"

namespace qm::media {

class ScreenCast {
 public:
  ~ScreenCast();
  ScreenCast(const ScreenCast&) = delete;
  ScreenCast& operator=(const ScreenCast&) = delete;

  // The PipeWire connection the portal opened, owned by the cast, and the stream's node on it.
  int fd() const;
  std::uint32_t node() const;

  struct Impl;
  explicit ScreenCast(std::unique_ptr<Impl> impl);

 private:
  std::unique_ptr<Impl> impl_;
};

// Whether sharing the screen `display` (an X display's name, or empty for the session's own)
// asks the portal: a Wayland session with no X display named.
bool portal_screen(const std::string& display);

// Calls off a pick from any thread: its dialog closes, its portal session ends and pick_screen
// answers at once. One stopped before the pick begins stops it as it begins.
class PickStop {
 public:
  void stop();
  bool stopped() const;

  // The picking thread's wait, woken by stop(); `context` is its main context.
  void attach(void* context);
  void detach();

 private:
  mutable std::mutex mutex_;
  bool stopped_ = false;
  void* context_ = nullptr;
};

// Asks the portal on the session bus for a screen or window, waiting until the user picked one
// or refused, `limit` passed or `stop` was stopped. A refusal (or no answer in time) is the screen
// share's Denied; a stopped pick is Other; a desktop without the portal is Missing.
std::expected<std::shared_ptr<ScreenCast>, DeviceError> pick_screen(
    std::chrono::milliseconds limit = std::chrono::minutes(5), std::shared_ptr<PickStop> stop = nullptr);

}  // namespace qm::media
