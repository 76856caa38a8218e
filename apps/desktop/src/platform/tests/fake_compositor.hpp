#pragma once
// A test-owned Wayland compositor on its own thread and socket: the globals a client binds to
// learn of the user's idleness (a seat and, if asked, ext-idle-notify-v1's notifier), with the
// test deciding when the user turns idle or active.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace qm::desktop::platform::testing {

class FakeCompositor {
 public:
  struct Offers {
    bool idle_notifier = true;
    bool seat = true;
  };
  // Listens on `socket` under $XDG_RUNTIME_DIR.
  FakeCompositor(std::string socket, Offers offers);
  ~FakeCompositor();
  FakeCompositor(const FakeCompositor&) = delete;
  FakeCompositor& operator=(const FakeCompositor&) = delete;

  // Sends every idle notification its "idled" (true) or "resumed" (false) event, and returns
  // once the events are on their way to the clients.
  void set_idle(bool idle);
  // The timeouts of the idle notifications that clients asked for, in milliseconds.
  std::vector<std::uint32_t> timeouts();
  // Closes every client's connection.
  void disconnect_clients();

  struct State;

 private:
  // Runs `work` on the compositor's thread and waits for it.
  void on_loop(std::function<void()> work);
  std::unique_ptr<State> state_;
};

}  // namespace qm::desktop::platform::testing
