/*
 * Moves the callable to the heap so that it outlives the caller; GLib's destroy callback deletes
 * it after its single run.
 */
#include "app/main_thread.hpp"

#include <memory>

namespace qm::desktop::app {

void post_main(std::function<void()> fn) {
  auto* boxed = std::make_unique<std::function<void()>>(std::move(fn)).release();  // freed by the source
  // On a thread that owns the default context, fn runs before this returns.
  g_main_context_invoke_full(
      nullptr, G_PRIORITY_DEFAULT,
      +[](gpointer p) -> gboolean {
        (*static_cast<std::function<void()>*>(p))();
        return G_SOURCE_REMOVE;
      },
      boxed, +[](gpointer p) { delete static_cast<std::function<void()>*>(p); });
}

}  // namespace qm::desktop::app
