// qm-desktop: the desktop application. Headless flags answer without a display; otherwise the
// application context is built on a thread with an 8 MiB stack and the window runs.

#include <pthread.h>

#include <cstdio>
#include <cstdlib>
#include <optional>

#include "app/headless.hpp"
#include "app/logging.hpp"
#include "app/memory.hpp"
#include "app/window.hpp"

namespace {

using qm::desktop::context::AppContext;

struct ContextThread {
  std::optional<std::expected<AppContext, std::string>> result;
};

// Building the context needs more stack than a default thread may have.
std::expected<AppContext, std::string> build_on_big_stack() {
  ContextThread job;
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, 8 * 1024 * 1024);
  pthread_t thread;
  int rc = pthread_create(
      &thread, &attr,
      +[](void* p) -> void* {
        auto* j = static_cast<ContextThread*>(p);
        j->result.emplace(qm::desktop::context::build_app_context(qm::desktop::context::embedded_assets()));
        return nullptr;
      },
      &job);
  pthread_attr_destroy(&attr);
  if (rc != 0) {
    std::fputs("unable to create thread with 8MiB stack\n", stderr);
    std::abort();
  }
  pthread_join(thread, nullptr);
  if (!job.result) {
    std::fputs("threads should not terminate unexpectedly\n", stderr);
    std::abort();
  }
  return std::move(*job.result);
}

}  // namespace

int main(int argc, char** argv) {
  qm::desktop::app::Options options;
  std::vector<std::string> args(argv + 1, argv + argc);
  if (auto rc = qm::desktop::app::run_headless(args, options)) return *rc;

  qm::desktop::app::install_logging();
  qm::desktop::app::tune_allocator();
  auto context = build_on_big_stack();
  if (!context) {
    std::fprintf(stderr, "qm-desktop: the application context failed during creation: %s\n", context.error().c_str());
    return 101;
  }
  return qm::desktop::app::run_window(std::move(*context), options, argc, argv);
}
