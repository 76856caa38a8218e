#pragma once
// Whether the desktop shows tray items: a StatusNotifierWatcher on the session bus with a host
// registered with it. Watched on the GTK main thread's context; the answer follows the
// watcher as it appears and goes, and hosts as they register and leave.

#include <functional>
#include <memory>

namespace qm::desktop::platform {

class TrayHostWatch {
 public:
  // `changed` is called on the main thread with each new answer.
  explicit TrayHostWatch(std::function<void(bool)> changed = {});
  ~TrayHostWatch();
  TrayHostWatch(const TrayHostWatch&) = delete;
  TrayHostWatch& operator=(const TrayHostWatch&) = delete;

  bool present() const;

  struct State;

 private:
  std::unique_ptr<State> state_;
};

}  // namespace qm::desktop::platform
