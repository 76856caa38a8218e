// The session's long-lived tasks end by themselves when aborted, whatever they are waiting on:
// the idle watcher between two readings, the configuration task between two fetches and in a
// fetch that the server never answers.

#include <gtest/gtest.h>
#include <atomic>
#include <future>
#include <thread>

#include "shell/session.hpp"
#include "tests/support/eventually.hpp"
#include "tests/support/silent_server.hpp"
#include "tests/support/temp_dir.hpp"

namespace qm::desktop::shell {
namespace {

using namespace std::chrono_literals;

class SteadySource final : public platform::IdleSource {
 public:
  std::optional<std::chrono::milliseconds> idle_time() override {
    ++reads;
    return 1000ms;
  }
  std::atomic<int> reads{0};
};

TEST(SessionTasks, AnAbortedIdleWatcherEndsWhileItWaitsForTheNextReading) {
  runtime::Runtime rt(2, 1);
  auto [tx, rx] = runtime::make_queue<gateway::ClientOp>();
  auto source = std::make_shared<SteadySource>();
  auto task = rt.spawn(idle_watcher(Sinks{}, tx, std::make_shared<runtime::WakeSignal>(), source,
                                    {.period = std::chrono::hours(1), .threshold = 600'000ms}));
  qm::testing::eventually([&] { return source->reads != 0; });
  ASSERT_EQ(source->reads, 1);
  EXPECT_TRUE(task.abort_and_wait(kTaskEndLimit)) << "the watcher was still waiting for its period";
}

TEST(SessionTasks, AnAbortedConfigurationTaskEndsBetweenFetchesAndInAFetchThatHangs) {
  qm::testing::TempDir home;
  struct Case {
    const char* name;
    bool server_hangs;  // else nothing listens: the fetch fails at once and the task waits to retry
  };
  for (const Case c : {Case{"waiting to retry", false}, Case{"in a fetch that is never answered", true}}) {
    SCOPED_TRACE(c.name);
    // The runtime goes last: the hanging fetch returns once the server has gone.
    runtime::Runtime rt(2, 2);
    std::optional<qm::testing::SilentServer> server;
    if (c.server_hangs) server.emplace();
    auto client = api::ApiClient::create(server ? server->address() : "https://127.0.0.1:1", "token", home.path);
    ASSERT_TRUE(client);
    auto refresh = std::make_shared<runtime::WakeSignal>();
    auto task = rt.spawn(client_config_task(rt, *client, nullptr, std::make_shared<ConfigHolder>(), refresh,
                                            {.retry = std::chrono::hours(1), .refresh = std::chrono::hours(1)}));
    if (server) {
      ASSERT_TRUE(server->connected(10s));
    }
    EXPECT_TRUE(task.abort_and_wait(kTaskEndLimit));
  }
}

}  // namespace
}  // namespace qm::desktop::shell
