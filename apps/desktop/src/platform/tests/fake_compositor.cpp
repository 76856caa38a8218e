/*
 * Runs a Wayland server loop on its own thread and lets a test steer it from another. libwayland's
 * server objects are not made for use from several threads, so the public methods hand closures to
 * on_loop, which queues them under a mutex, wakes the loop through an eventfd and blocks until
 * they have run. Client requests arrive on the same loop thread and fill the notification and
 * timeout lists in the shared State, which therefore need no lock. The constructor sets up socket,
 * globals and wake source before the thread starts, and the destructor joins it before tearing
 * them down.
 */
#include "platform/tests/fake_compositor.hpp"

#include <sys/eventfd.h>
#include <unistd.h>
#include <wayland-server.h>

#include <algorithm>
#include <deque>
#include <future>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "ext-idle-notify-v1-protocol.h"

namespace qm::desktop::platform::testing {

struct FakeCompositor::State {
  wl_display* display = wl_display_create();
  int wake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  wl_event_source* waking = nullptr;
  std::mutex mutex;
  std::deque<std::function<void()>> work;
  std::vector<wl_resource*> notifications;  // on the compositor's thread only
  // Grows with each request and keeps its entries after a notification is destroyed, unlike the
  // list above.
  std::vector<std::uint32_t> timeouts;
  std::thread thread;
};

namespace {

using State = FakeCompositor::State;

void destroy(wl_client*, wl_resource* resource) { wl_resource_destroy(resource); }

const struct ext_idle_notification_v1_interface kNotification = {destroy};

void get_idle_notification(wl_client* client, wl_resource* notifier, uint32_t id, uint32_t timeout, wl_resource*) {
  auto* state = static_cast<State*>(wl_resource_get_user_data(notifier));
  wl_resource* n =
      wl_resource_create(client, &ext_idle_notification_v1_interface, wl_resource_get_version(notifier), id);
  // The destructor callback runs when the client destroys the notification and also when its
  // connection ends, so set_idle does not send to a freed resource.
  wl_resource_set_implementation(
      n, &kNotification, state, +[](wl_resource* gone) {
        auto* s = static_cast<State*>(wl_resource_get_user_data(gone));
        std::erase(s->notifications, gone);
      });
  state->notifications.push_back(n);
  state->timeouts.push_back(timeout);
}

const struct ext_idle_notifier_v1_interface kNotifier = {destroy, get_idle_notification};

void bind_notifier(wl_client* client, void* state, uint32_t version, uint32_t id) {
  wl_resource* r = wl_resource_create(client, &ext_idle_notifier_v1_interface, static_cast<int>(version), id);
  wl_resource_set_implementation(r, &kNotifier, state, nullptr);
}

// A seat without devices: the client only names it.
void bind_seat(wl_client* client, void*, uint32_t, uint32_t id) {
  wl_resource* r = wl_resource_create(client, &wl_seat_interface, 1, id);
  wl_resource_set_implementation(r, nullptr, nullptr, nullptr);
}

}  // namespace

FakeCompositor::FakeCompositor(std::string socket, Offers offers) : state_(std::make_unique<State>()) {
  if (!state_->display || state_->wake < 0 || wl_display_add_socket(state_->display, socket.c_str()) != 0)
    throw std::runtime_error("the test compositor cannot listen on " + socket);
  // The State given here reaches bind_notifier as its data, becomes the notifier's user data
  // there, and is read back from it in get_idle_notification.
  if (offers.idle_notifier)
    wl_global_create(state_->display, &ext_idle_notifier_v1_interface, 1, state_.get(), bind_notifier);
  if (offers.seat) wl_global_create(state_->display, &wl_seat_interface, 1, nullptr, bind_seat);
  state_->waking = wl_event_loop_add_fd(
      wl_display_get_event_loop(state_->display), state_->wake, WL_EVENT_READABLE,
      +[](int fd, uint32_t, void* p) -> int {
        auto* state = static_cast<State*>(p);
        uint64_t count = 0;
        // One read takes the whole counter and resets it, so two quick writes may cause a single
        // wake-up. The loop below therefore empties the queue rather than running one item.
        if (read(fd, &count, sizeof count) < 0) return 0;
        for (;;) {
          std::function<void()> next;
          {
            std::lock_guard lock(state->mutex);
            if (state->work.empty()) break;
            next = std::move(state->work.front());
            state->work.pop_front();
          }
          // Runs with the mutex released, so other callers can queue work meanwhile.
          next();
        }
        return 0;
      },
      state_.get());
  state_->thread = std::thread([display = state_->display] { wl_display_run(display); });
}

FakeCompositor::~FakeCompositor() {
  // Because on_loop waits, the loop is certainly running when it is told to stop; wl_display_run
  // would otherwise set its running flag again on entry.
  on_loop([this] { wl_display_terminate(state_->display); });
  state_->thread.join();
  wl_event_source_remove(state_->waking);
  // Destroying the clients fires the notifications' destructor callbacks, which still use the
  // State.
  wl_display_destroy_clients(state_->display);
  wl_display_destroy(state_->display);
  close(state_->wake);
}

void FakeCompositor::on_loop(std::function<void()> work) {
  std::promise<void> done;
  {
    std::lock_guard lock(state_->mutex);
    // Capturing by reference is sound because the caller stays blocked until done is set. For the
    // same reason on_loop must not be called from the loop's own thread, where it would wait for
    // itself.
    state_->work.push_back([&] {
      work();
      // What the work sent is in the clients' sockets before the caller goes on.
      wl_display_flush_clients(state_->display);
      done.set_value();
    });
  }
  const uint64_t one = 1;
  if (write(state_->wake, &one, sizeof one) < 0) throw std::runtime_error("cannot wake the test compositor");
  done.get_future().wait();
}

void FakeCompositor::set_idle(bool idle) {
  on_loop([&] {
    for (wl_resource* n : state_->notifications)
      idle ? ext_idle_notification_v1_send_idled(n) : ext_idle_notification_v1_send_resumed(n);
  });
}

std::vector<std::uint32_t> FakeCompositor::timeouts() {
  std::vector<std::uint32_t> out;
  on_loop([&] { out = state_->timeouts; });
  return out;
}

void FakeCompositor::disconnect_clients() {
  on_loop([&] { wl_display_destroy_clients(state_->display); });
}

}  // namespace qm::desktop::platform::testing
