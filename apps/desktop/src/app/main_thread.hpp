#pragma once
// Work handed to the GTK main thread from the runtime's threads.

#include <glib.h>

#include <functional>
#include <future>
#include <type_traits>
#include <utility>

namespace qm::desktop::app {

// Runs fn on the main thread and waits for its result (call from other threads only).
template <class F>
auto on_main(F fn) -> std::invoke_result_t<F> {
  using R = std::invoke_result_t<F>;
  struct Call {
    F fn;
    std::promise<R> done;
  } call{std::move(fn), {}};
  auto result = call.done.get_future();
  g_main_context_invoke(
      nullptr,
      +[](gpointer p) -> gboolean {
        auto* c = static_cast<Call*>(p);
        if constexpr (std::is_void_v<R>) {
          c->fn();
          c->done.set_value();
        } else {
          c->done.set_value(c->fn());
        }
        return G_SOURCE_REMOVE;
      },
      &call);
  return result.get();
}

// Posts fn to the main thread; calls posted from one thread run in order.
void post_main(std::function<void()> fn);

}  // namespace qm::desktop::app
