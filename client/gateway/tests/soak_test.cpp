// A long run of the gateway task against the test server, which mixes seeded faults into the
// connections: dropped connections, close codes, abrupt teardowns after a close frame,
// silence, frames that do not open, unreadable and unknown events, refused upgrades. It ends
// with a refusal of the credentials. Run by `make soak` (ctest label "soak"), not by CI.
//
//   QM_SOAK_SECONDS  how long to run (default 180)
//   QM_SOAK_SEED     the seed of the fault mix (default 25)

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <random>
#include <set>
#include <thread>

#include "frame_fixtures.hpp"
#include "gateway/handle.hpp"
#include "runtime/log.hpp"
#include "tests/support/temp_dir.hpp"
#include "testserver/gateway.hpp"
#include "testserver/test_server.hpp"

namespace qm::gateway {
namespace {

using namespace std::chrono_literals;
using testserver::GatewayAction;
using testserver::GatewayPlan;

long setting(const char* name, long fallback) {
  const char* value = std::getenv(name);
  return value && *value ? std::strtol(value, nullptr, 10) : fallback;
}

std::size_t resident_bytes() {
  std::ifstream statm("/proc/self/statm");
  std::size_t pages = 0, resident = 0;
  statm >> pages >> resident;
  return resident * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
}

// How a planned connection ends, and whether every event sent before the end must arrive
// (a dropped TCP connection may lose what was still in flight).
struct Ending {
  const char* name;
  GatewayAction action;
  bool all_arrive;
};

const std::vector<Ending>& endings() {
  static const std::vector<Ending> table = {
      {"drop", GatewayAction::drop(), false},
      {"close 1000", GatewayAction::close(1000), true},
      {"close 1001", GatewayAction::close(1001), true},
      {"close 1011", GatewayAction::close(1011), true},
      {"close 4000", GatewayAction::close(4000), true},
      {"close without a code", GatewayAction::close_without_code(), true},
      {"close 1011, dropped at once", GatewayAction::close_then_drop(1011), false},
      {"close 1000, dropped after the reply", GatewayAction::close_then_drop_on_reply(1000), false},
      {"frame number skipped", GatewayAction::skip_number(R"({"t":"calendar_sync"})"), true},
      {"frame of the other direction", GatewayAction::other_context(R"({"t":"calendar_sync"})"), true},
      {"unsealed text", GatewayAction::unsealed(R"({"t":"calendar_sync"})"), true},
      {"not UTF-8", GatewayAction::sealed("\xff\xfe"), true},
      {"silence", GatewayAction::sealed(R"({"t":"heartbeat_ack"})"), true},  // then nothing more
  };
  return table;
}

const std::string& ready_frame() {
  static const std::string frame = fixtures::recorded_frames()[0];
  return frame;
}

struct Planned {
  bool accepted = true;
  std::vector<std::uint32_t> events;
  bool all_arrive = true;
};

// Builds the fault mix: each plan a refused upgrade, or an accepted connection with a ready
// event, a run of numbered events with noise between them, and one ending.
class Planner {
 public:
  explicit Planner(unsigned seed) : random_(seed) {}

  GatewayPlan next(Planned& planned) {
    if (chance(0.08)) {
      planned.accepted = false;
      return GatewayPlan{chance(0.5) ? 500u : 403u};
    }
    GatewayPlan plan;
    plan.on_open.push_back(GatewayAction::sealed(ready_frame()));
    std::size_t count = std::uniform_int_distribution<std::size_t>(0, 40)(random_);
    for (std::size_t i = 0; i < count; ++i) {
      if (chance(0.1)) plan.on_open.push_back(GatewayAction::sealed(R"({"t":"no_such_event","d":{}})"));
      if (chance(0.05)) plan.on_open.push_back(GatewayAction::sealed("QMP1[]"));
      planned.events.push_back(++sequence_);
      plan.on_open.push_back(
          GatewayAction::sealed(R"({"t":"activity_update","d":{"unseen":)" + std::to_string(sequence_) + "}}"));
    }
    const Ending& ending = endings()[std::uniform_int_distribution<std::size_t>(0, endings().size() - 1)(random_)];
    plan.on_open.push_back(ending.action);
    planned.all_arrive = ending.all_arrive;
    return plan;
  }

  GatewayPlan refusal(Planned& planned) {
    planned.events.push_back(++sequence_);
    std::uint16_t code = chance(0.5) ? 4001 : 4003;
    GatewayAction end =
        chance(0.5) ? GatewayAction::close_then_drop(code) : GatewayAction::close_then_drop_on_reply(code);
    return GatewayPlan{
        101,
        {GatewayAction::sealed(ready_frame()),
         GatewayAction::sealed(R"({"t":"activity_update","d":{"unseen":)" + std::to_string(sequence_) + "}}"), end}};
  }

 private:
  bool chance(double p) { return std::bernoulli_distribution(p)(random_); }
  std::mt19937 random_;
  std::uint32_t sequence_ = 0;
};

// What the task handed on, reduced to what the checks need.
struct Seen {
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<std::vector<std::uint32_t>> per_connection;  // activity numbers, one list per connected
  std::vector<RetryInfo> retries;
  std::vector<ConnectionStatus> statuses;
  std::size_t events = 0;
  bool unauthorized = false;

  void take(const GatewayEvent& e) {
    std::lock_guard lock(mutex);
    if (auto* s = std::get_if<ConnectionStatus>(&e.value)) {
      statuses.push_back(*s);
      if (*s == ConnectionStatus::Connected) per_connection.emplace_back();
      if (*s == ConnectionStatus::Unauthorized) unauthorized = true;
    } else if (auto* r = std::get_if<RetryInfo>(&e.value)) {
      retries.push_back(*r);
    } else {
      ++events;
      auto& ev = std::get<model::ServerEvent>(e.value);
      if (auto* a = std::get_if<model::ServerEvent::ActivityUpdate>(&ev.value)) {
        if (per_connection.empty()) per_connection.emplace_back();  // shows up as a failure below
        per_connection.back().push_back(a->unseen);
      }
    }
    changed.notify_all();
  }
};

TEST(GatewaySoak, HoldsUpUnderSeededFaults) {
  const auto seconds = std::chrono::seconds(setting("QM_SOAK_SECONDS", 180));
  const auto seed = static_cast<unsigned>(setting("QM_SOAK_SEED", 25));
  // The unknown events are logged by design; keep the run's output to its figures.
  std::atomic<std::size_t> logged{0};
  auto previous = runtime::set_log_sink([&](const runtime::LogRecord&) { ++logged; });

  qm::testing::TempDir home("qm-soak");
  auto base = home.path;
  auto started = testserver::TestServer::start({base, 0, seconds + std::chrono::minutes(2), "soak-token"});
  ASSERT_TRUE(started) << started.error();
  auto& server = **started;
  auto& gw = server.gateway();

  Timing timing;
  timing.connect_timeout = 5000ms;
  timing.heartbeat = 40ms;
  timing.dead_after = 100ms;
  timing.initial_backoff = 5ms;
  timing.max_backoff = 80ms;

  Planner planner(seed);
  std::vector<Planned> planned;
  auto plan_more = [&](std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
      planned.emplace_back();
      gw.plan(planner.next(planned.back()));
    }
  };
  plan_more(40);

  Seen seen;
  runtime::Runtime rt{2, 1};
  std::size_t rss_start = 0;
  std::size_t upgrades_at_start = 0;
  {
    auto handle = spawn(
        rt, gateway_target(*api::Url::parse(server.base_url()), "soak-token"),
        [&seen](GatewayEvent e) { seen.take(e); }, Settings{timing, base});
    auto start = std::chrono::steady_clock::now();
    bool measured = false;
    while (std::chrono::steady_clock::now() - start < seconds) {
      std::this_thread::sleep_for(20ms);
      if (gw.upgrades() + 20 > planned.size()) plan_more(40);
      if (!measured && std::chrono::steady_clock::now() - start > seconds / 10) {
        rss_start = resident_bytes();
        upgrades_at_start = gw.upgrades();
        measured = true;
      }
      std::lock_guard lock(seen.mutex);
      ASSERT_FALSE(seen.unauthorized) << "a refusal before the end";
    }
    // The end: every plan still queued, then a refusal that tears the connection down.
    planned.emplace_back();
    gw.plan(planner.refusal(planned.back()));
    std::unique_lock lock(seen.mutex);
    ASSERT_TRUE(seen.changed.wait_for(lock, 120s, [&] { return seen.unauthorized; }));
  }
  std::size_t rss_end = resident_bytes();
  runtime::set_log_sink(std::move(previous));

  // The refusal was final: nothing was asked after the refused connection.
  std::size_t upgrades = gw.upgrades();
  std::size_t accepted = 0;
  for (std::size_t i = 0; i < upgrades; ++i) accepted += planned[i].accepted;
  EXPECT_EQ(upgrades, planned.size());
  EXPECT_EQ(seen.statuses.back(), ConnectionStatus::Unauthorized);

  // Events in order on every connection, none twice; all of them where the connection ended
  // in an orderly way.
  ASSERT_EQ(seen.per_connection.size(), accepted);
  std::size_t connection = 0;
  std::set<std::uint32_t> distinct;
  std::size_t numbered = 0;
  for (std::size_t i = 0; i < upgrades; ++i) {
    if (!planned[i].accepted) continue;
    const auto& got = seen.per_connection[connection++];
    const auto& want = planned[i].events;
    SCOPED_TRACE("upgrade " + std::to_string(i));
    ASSERT_LE(got.size(), want.size());
    EXPECT_TRUE(std::equal(got.begin(), got.end(), want.begin()));
    if (planned[i].all_arrive) {
      EXPECT_EQ(got.size(), want.size());
    }
    distinct.insert(got.begin(), got.end());
    numbered += got.size();
  }
  EXPECT_EQ(distinct.size(), numbered);

  // The retry notices: the first after a connection counts 1 with the first step; each
  // refused upgrade in a row counts on and doubles the wait up to the ceiling.
  std::uint32_t attempt = 0;
  std::uint64_t delay = 5;
  std::size_t retry = 0;
  for (ConnectionStatus s : seen.statuses) {
    if (s == ConnectionStatus::Connected) {
      attempt = 0;
      delay = 5;
    } else if (s == ConnectionStatus::Disconnected) {
      ASSERT_LT(retry, seen.retries.size());
      EXPECT_EQ(seen.retries[retry], (RetryInfo{++attempt, delay}));
      delay = std::min<std::uint64_t>(delay * 2, 80);
      ++retry;
    }
  }
  EXPECT_EQ(retry, seen.retries.size());

  // Every connection had a key of its own.
  auto records = gw.connections();
  std::set<std::string> keys;
  for (const auto& c : records) keys.insert(c.key);
  EXPECT_EQ(keys.size(), records.size());

  long growth_kib = (static_cast<long>(rss_end) - static_cast<long>(rss_start)) / 1024;
  std::printf(
      "soak: %lld s, seed %u: %zu events (%zu numbered), %zu connections, %zu upgrade attempts, "
      "%zu retry notices, %zu log records, resident memory %+ld KiB (%zu KiB at the start)\n",
      static_cast<long long>(seconds.count()), seed, seen.events, numbered, accepted, upgrades, seen.retries.size(),
      logged.load(), growth_kib, rss_start / 1024);
  // What the test itself keeps of every connection is part of the figure: its plan and the
  // events it expects, the events seen, the test server's record (about 1.2 KiB together). A
  // connection leaking a kilobyte more than that shows within a run of the default length.
  const long kept_kib = 2 * static_cast<long>(upgrades - upgrades_at_start);
  EXPECT_LT(growth_kib, 4 * 1024 + kept_kib) << (upgrades - upgrades_at_start) << " connections since the start figure";
}

}  // namespace
}  // namespace qm::gateway
