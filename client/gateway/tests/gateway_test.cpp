// The gateway task against the loopback test server, on a scaled-down clock.

#include <gtest/gtest.h>

#include <condition_variable>
#include <future>
#include <mutex>
#include <set>
#include <thread>

#include "frame_fixtures.hpp"
#include "gateway/connection.hpp"
#include "gateway/handle.hpp"
#include "probe/run_probe.hpp"
#include "protocol/sealed.hpp"
#include "runtime/log.hpp"
#include "tests/support/eventually.hpp"
#include "tests/support/run_on.hpp"
#include "tests/support/silent_server.hpp"
#include "tests/support/temp_dir.hpp"
#include "testserver/gateway.hpp"
#include "testserver/test_server.hpp"
#include "wire/json.hpp"

namespace qm::gateway {
namespace {

using namespace std::chrono_literals;
using namespace fixtures;
using qm::testing::run_on;
using testserver::GatewayAction;
using testserver::GatewayConnection;
using testserver::GatewayPlan;
using Conns = std::vector<GatewayConnection>;

// Tests compare this whole string with the target the server saw, so adding, dropping or
// reordering a parameter in the request makes them fail.
constexpr std::string_view kQuery = "/api/v1/gateway?roster=gzip-v1&presence=batch-v1&devices=v1&idle=v1";

// Every event the task hands on, with the time it came.
class Recorder {
 public:
  // The returned function keeps a pointer to this recorder, so the recorder has to outlive the
  // task that holds the sink. One lock covers both pushes, which keeps events_[i] and times_[i] a
  // pair.
  EventSink sink() {
    return [this](GatewayEvent e) {
      std::lock_guard lock(mutex_);
      events_.push_back(std::move(e));
      times_.push_back(std::chrono::steady_clock::now());
      changed_.notify_all();
    };
  }
  // Waits until `done` holds for the events so far.
  bool wait(const std::function<bool(const std::vector<GatewayEvent>&)>& done, std::chrono::milliseconds limit = 20s) {
    // `done` runs with mutex_ held, and the mutex is not recursive: a predicate that called
    // events(), times() or words() on the same recorder would deadlock. It should work on the
    // vector it is given. It is tested before the first sleep, so events that came earlier count,
    // and a timeout gives the predicate's last answer.
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, limit, [&] { return done(events_); });
  }
  bool wait_count(std::size_t n, std::chrono::milliseconds limit = 20s) {
    return wait([n](const auto& e) { return e.size() >= n; }, limit);
  }
  // Hands back a copy made under the lock, so callers can index it while the task goes on
  // recording. Two calls in a row may differ in length.
  std::vector<GatewayEvent> events() {
    std::lock_guard lock(mutex_);
    return events_;
  }
  // Index i here belongs to index i of events(): after "connecting" and "connected", times()[1] is
  // the moment of "connected".
  std::vector<std::chrono::steady_clock::time_point> times() {
    std::lock_guard lock(mutex_);
    return times_;
  }
  // Statuses and notices as words: "connecting", "retry 2 20", and "event <t>" for events.
  std::vector<std::string> words() {
    std::vector<std::string> out;
    for (const auto& e : events()) out.push_back(word(e));
    return out;
  }
  // Takes no lock and touches no member, which is what lets predicates call it from inside wait().
  // A value that is neither a status nor a retry notice must be a ServerEvent, or std::get throws.
  static std::string word(const GatewayEvent& e) {
    if (auto* s = std::get_if<ConnectionStatus>(&e.value)) return std::string(status_name(*s));
    if (auto* r = std::get_if<RetryInfo>(&e.value))
      return "retry " + std::to_string(r->attempt) + " " + std::to_string(r->delay_ms);
    auto& ev = std::get<model::ServerEvent>(e.value);
    // The name is looked up by the variant's alternative index, so wire_variants has to list its
    // names in the order of the alternatives.
    return "event " + std::string(model::ServerEvent::wire_variants[ev.value.index()]);
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<GatewayEvent> events_;
  std::vector<std::chrono::steady_clock::time_point> times_;
};

// Matches the whole word: "retry" does not count "retry 1 10".
std::size_t count_word(const std::vector<std::string>& words, std::string_view w) {
  return static_cast<std::size_t>(std::count(words.begin(), words.end(), w));
}

// Works on raw events rather than on words(), so it can be used in a predicate while the
// recorder's lock is held.
bool has_word(const std::vector<GatewayEvent>& events, std::string_view w) {
  for (const auto& e : events)
    if (Recorder::word(e) == w) return true;
  return false;
}

// Log records, for the checks on what is logged and what never is.
class LogCapture {
 public:
  LogCapture() {
    // set_log_sink returns the sink it replaces. It is kept here and put back by the destructor,
    // whose body runs before the mutex and the records are destroyed.
    previous_ = runtime::set_log_sink([this](const runtime::LogRecord& r) {
      std::lock_guard lock(mutex_);
      records_.push_back(r);
    });
  }
  ~LogCapture() { runtime::set_log_sink(std::move(previous_)); }
  std::vector<runtime::LogRecord> records() {
    std::lock_guard lock(mutex_);
    return records_;
  }

 private:
  std::mutex mutex_;
  std::vector<runtime::LogRecord> records_;
  runtime::LogSink previous_;
};

// The raw string stops just before the number and the closing braces are added after it:
// activity(7) gives {"t":"activity_update","d":{"unseen":7}}.
std::string activity(std::uint32_t unseen) {
  return R"({"t":"activity_update","d":{"unseen":)" + std::to_string(unseen) + "}}";
}

// The `unseen` counts of the activity updates among the events, in order.
std::vector<std::uint32_t> unseen_counts(const std::vector<GatewayEvent>& events) {
  // Two filters apply: statuses and retry notices drop out first, then server events of other
  // kinds. "connecting", "connected", activity 1, calendar_sync, activity 2 gives {1, 2}.
  std::vector<std::uint32_t> out;
  for (const auto& e : events)
    if (auto* ev = std::get_if<model::ServerEvent>(&e.value))
      if (auto* a = std::get_if<model::ServerEvent::ActivityUpdate>(&ev->value)) out.push_back(a->unseen);
  return out;
}

// With these values the retry delays run 10, 20, 40, 80, 160 and then 300 ms, since doubling 160
// would pass the ceiling. Tests spell these delays out in words such as "retry 2 20", so a change
// here has to be carried over to them.
Timing fast_timing() {
  Timing t;
  t.connect_timeout = 5000ms;
  t.heartbeat = 60000ms;  // no heartbeat unless a test asks for one
  t.dead_after = 120000ms;
  t.initial_backoff = 10ms;
  t.max_backoff = 300ms;
  return t;
}

// Members are destroyed in reverse order of declaration: the runtime goes first, while the
// recorder, the server and the temporary folder still exist for whatever runs on it. Keep rt_ last
// when adding members.
class GatewayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure in SetUp makes gtest skip the test body, so tests may use server_ without
    // checking it.
    auto started = testserver::TestServer::start({base_, 0, std::chrono::minutes(3), "gateway-test-token"});
    ASSERT_TRUE(started) << started.error();
    server_ = std::move(*started);
  }

  // The caller has to keep the returned handle: dropping it stops the task. The default token is
  // the one the server was started with.
  GatewayHandle start(Timing timing = fast_timing(), std::string token = "gateway-test-token") {
    return start_into(recorder_, timing, std::move(token));
  }
  // The same, handing events to a recorder of the caller's (one per case of a table).
  GatewayHandle start_into(Recorder& recorder, Timing timing = fast_timing(),
                           std::string token = "gateway-test-token") {
    auto url = api::Url::parse(server_->base_url());
    // base_ is where the client finds the server's development certificate. The test that passes
    // an empty path instead is refused before any upgrade.
    return spawn(rt_, gateway_target(*url, token), recorder.sink(), Settings{timing, base_});
  }
  testserver::Gateway& gw() { return server_->gateway(); }
  // Waits for at least n upgrade requests. Refused ones count too: a 401 answer still adds one
  // entry to the server's list.
  bool connections(std::size_t n) {
    return gw().wait_for([n](const Conns& c) { return c.size() >= n; });
  }
  static std::string ready() { return recorded_frames()[0]; }

  // Has to stay above base_, whose initialiser reads home_.path.
  qm::testing::TempDir home_{"qm-gateway"};
  std::filesystem::path base_ = home_.path;
  std::unique_ptr<testserver::TestServer> server_;
  Recorder recorder_;  // outlives the handles of the tests
  runtime::Runtime rt_{2, 1};
};

// Both operations are queued before a connection exists, so their arrival shows that the queue is
// kept until the session opens, and their order shows that it is sent first in, first out.
TEST_F(GatewayTest, UpgradesWithTheSealMarkAndTokenAndSealsOperationsUnderTheConnectionKey) {
  auto handle = start();
  wire::Uuid channel;
  ASSERT_TRUE(wire::Uuid::parse_hyphenated("0190a1b2-1000-4000-8000-0000000000c1", channel));
  handle.send_op(ClientOp{ClientOp::Typing{channel}});  // queued before the first connection
  handle.send_op(ClientOp{ClientOp::Idle{true}});
  // Waiting for both frames first makes the indexing below valid, as the task sends them on its
  // own threads.
  ASSERT_TRUE(gw().wait_for([](const Conns& c) { return !c.empty() && c[0].received.size() >= 2; }));
  auto c = gw().connections()[0];
  EXPECT_EQ(c.target, kQuery);
  ASSERT_NE(c.header("Authorization"), nullptr);
  EXPECT_EQ(*c.header("Authorization"), "Bearer gateway-test-token");
  ASSERT_NE(c.header("x-vantrel-seal"), nullptr);
  EXPECT_EQ(*c.header("x-vantrel-seal"), "v1");
  ASSERT_NE(c.header("Upgrade"), nullptr);
  EXPECT_EQ(c.key.size(), 24u);
  // The server holds the frames to the key of this connection; the flag would be set had one of
  // them not opened.
  EXPECT_FALSE(c.unopened_frame);
  EXPECT_EQ(c.received[0], R"({"op":"typing","channel_id":"0190a1b2-1000-4000-8000-0000000000c1"})");
  EXPECT_EQ(c.received[1], R"({"op":"idle","idle":true})");
  // The server may have read the frames before this thread looks at the recorder, so the two
  // statuses are waited for separately before they are indexed.
  ASSERT_TRUE(recorder_.wait_count(2));
  EXPECT_EQ(recorder_.words()[0], "connecting");
  EXPECT_EQ(recorder_.words()[1], "connected");

  // A new connection has a new key.
  gw().act({GatewayAction::drop()});
  // The task reconnects by itself after the first back-off step of 10 ms; no signal is fired here.
  ASSERT_TRUE(connections(2));
  auto all = gw().connections();
  EXPECT_NE(all[0].key, all[1].key);
  EXPECT_EQ(all[1].target, kQuery);
}

// Calls connect_websocket directly, without the gateway task, so no back-off lies between the
// attempts.
TEST_F(GatewayTest, EveryAttemptSendsAKeyNoEarlierAttemptSent) {
  constexpr std::size_t kAttempts = 200;
  // The address and the folder come in as by-value parameters, not captures: a coroutine copies
  // its parameters into its frame, while captures stay in the lambda object and would be lost if
  // that went first.
  auto attempts = [](std::string address, std::filesystem::path base) -> runtime::Task<std::vector<std::string>> {
    std::vector<std::string> keys;
    for (std::size_t i = 0; i < kAttempts; ++i) {
      auto opened = co_await connect_websocket(address, "Bearer gateway-test-token", base, 5000ms);
      if (!opened) break;  // the count below shows it
      // This is the client's own view of the key. It is compared further down with what the server
      // read from the request.
      keys.push_back(opened->connection_key);
    }
    co_return keys;
  };
  auto keys = run_on(rt_, attempts(gateway_address(*api::Url::parse(server_->base_url())), base_));
  ASSERT_EQ(keys.size(), kAttempts);
  // A set drops duplicates, so a single repeated key would leave 199 entries instead of 200.
  EXPECT_EQ(std::set<std::string>(keys.begin(), keys.end()).size(), kAttempts);
  // Each key is the one its request carried: 16 bytes in base64.
  ASSERT_TRUE(connections(kAttempts));
  // Attempts are made one after another, so entry i on the server's side belongs to keys[i].
  auto seen = gw().connections();
  for (std::size_t i = 0; i < kAttempts; ++i) {
    EXPECT_EQ(seen[i].key, keys[i]);
    EXPECT_EQ(keys[i].size(), 24u);
    // Sixteen bytes are five groups of three with one byte left over: 5 × 4 + 4 = 24 characters,
    // and the last group carries one byte, hence two padding signs.
    EXPECT_TRUE(keys[i].ends_with("==")) << keys[i];
  }
}

TEST_F(GatewayTest, AFrameSealedForAnEarlierConnectionDoesNotOpenOnALaterOne) {
  // One worker, so that every key of the task is drawn on the same thread.
  runtime::Runtime one{1, 1};
  // Plans are taken one per connection in the order they are queued, so this one serves the first
  // connection.
  gw().plan(GatewayPlan{101, {GatewayAction::sealed(activity(1))}});
  auto handle = spawn(one, gateway_target(*api::Url::parse(server_->base_url()), "gateway-test-token"),
                      recorder_.sink(), Settings{fast_timing(), base_});
  // The first event must be in before the drop further down, and by then the server has a first
  // connection whose key can be read.
  ASSERT_TRUE(recorder_.wait([](const auto& e) { return unseen_counts(e).size() == 1; }));
  // The first connection's first server frame, offered first on each later connection.
  std::string first_key = gw().connections()[0].key;
  // Token and frame number are the ones a genuine first frame of a later connection would have.
  // The connection key in the context is the one thing that differs, so a refusal can be put down
  // to it.
  auto replayed = protocol::seal_record(bytes_of("gateway-test-token"), bytes_of("ws/" + first_key + "/server/1"),
                                        bytes_of(activity(99)));
  ASSERT_TRUE(replayed);
  // Twelve later connections get the replayed frame and the one after them a good frame. All are
  // planned before the drop, because the task starts reconnecting 10 ms after it.
  constexpr std::size_t kLater = 12;
  for (std::size_t i = 0; i < kLater; ++i)
    gw().plan(GatewayPlan{101, {GatewayAction::raw(std::string(replayed->begin(), replayed->end()))}});
  gw().plan(GatewayPlan{101, {GatewayAction::sealed(activity(2))}});
  gw().act({GatewayAction::drop()});
  ASSERT_TRUE(recorder_.wait([](const auto& e) { return unseen_counts(e).size() >= 2; }));
  // Had the replayed frame opened even once, 99 would stand between 1 and 2.
  EXPECT_EQ(unseen_counts(recorder_.events()), (std::vector<std::uint32_t>{1, 2}));
  // One disconnect comes from the drop and twelve from replayed frames, 13 in all. The last
  // connection stays open, so the server has seen 1 + 12 + 1 = 14.
  EXPECT_EQ(count_word(recorder_.words(), "disconnected"), kLater + 1);
  auto seen = gw().connections();
  ASSERT_EQ(seen.size(), kLater + 2);
  for (const auto& c : seen) EXPECT_FALSE(c.unopened_frame);
}

// Covers the other way in: the target is taken from an ApiClient instead of a URL and a token. The
// header has the "Bearer " prefix while the sealing key is the bare token, and mixing them up
// would break one or the other.
TEST_F(GatewayTest, StartsFromTheSignedInClient) {
  auto client = api::ApiClient::create(server_->base_url(), "gateway-test-token", base_);
  ASSERT_TRUE(client);
  auto target = gateway_target(*client);
  EXPECT_EQ(target.authorization, "Bearer gateway-test-token");
  EXPECT_EQ(std::string(target.key.begin(), target.key.end()), "gateway-test-token");
  // Queued before the task is spawned; otherwise the first connection could open without it and
  // the event would not come.
  gw().plan(GatewayPlan{101, {GatewayAction::sealed(R"({"t":"calendar_sync"})")}});
  auto handle = spawn(rt_, *client, recorder_.sink(), Settings{fast_timing(), base_});
  ASSERT_TRUE(recorder_.wait_count(3));
  EXPECT_EQ(recorder_.words(), (std::vector<std::string>{"connecting", "connected", "event calendar_sync"}));
  EXPECT_EQ(gw().connections()[0].target, kQuery);
}

// Four heartbeats at 100 ms take about 400 ms, twice dead_after. The session lasts that long
// because the server answers them.
TEST_F(GatewayTest, SendsHeartbeatsAtEveryTick) {
  Timing t = fast_timing();
  t.heartbeat = 100ms;
  t.dead_after = 200ms;
  gw().plan(GatewayPlan{101, {}, true});
  auto handle = start(t);
  ASSERT_TRUE(gw().wait_for([](const Conns& c) { return !c.empty() && c[0].received.size() >= 4; }));
  ASSERT_TRUE(recorder_.wait_count(2));
  auto c = gw().connections()[0];
  // Index 1 is "connected", which the wait for two events has made sure of.
  auto connected_at = recorder_.times()[1];
  for (const auto& r : c.received) EXPECT_EQ(r, R"({"op":"heartbeat"})");
  // The first heartbeat comes a full tick after connecting, not at once. The bound lies 10 ms
  // under the tick because the two times are taken at different ends.
  EXPECT_GE(c.received_at[0] - connected_at, 90ms);
  // Gaps between arrivals may shrink when one frame is delayed and the next is not, so half a tick
  // is enough. There is no upper bound, which keeps a slow machine from failing the test.
  for (std::size_t i = 1; i < c.received_at.size(); ++i) EXPECT_GE(c.received_at[i] - c.received_at[i - 1], 50ms);
  // The acknowledgements kept the session alive and were never handed on.
  auto words = recorder_.words();
  EXPECT_EQ(count_word(words, "disconnected"), 0u);
  EXPECT_EQ(count_word(words, "event heartbeat_ack"), 0u);
}

// The same set-up as the heartbeat test but without a plan that has the server answer, so the
// client hears nothing after the upgrade.
TEST_F(GatewayTest, GivesASilentConnectionUpAfterTheLimit) {
  Timing t = fast_timing();
  t.heartbeat = 50ms;
  t.dead_after = 150ms;
  auto handle = start(t);
  ASSERT_TRUE(recorder_.wait([](const auto& e) { return has_word(e, "retry 1 10"); }));
  auto words = recorder_.words();
  auto times = recorder_.times();
  ASSERT_GE(words.size(), 4u);
  EXPECT_EQ(words[1], "connected");
  EXPECT_EQ(words[2], "disconnected");
  EXPECT_EQ(words[3], "retry 1 10");
  // Measured from "connected" to "disconnected". The comparison is strict: the session must
  // outlast the 150 ms limit, and ticks at 50 and 100 ms fall before it.
  EXPECT_GT(times[2] - times[1], 150ms);
  auto c = gw().connections()[0];
  EXPECT_GE(c.received.size(), 2u);  // heartbeats went out until the limit was passed
}

TEST_F(GatewayTest, BacksOffFromOneStepDoublingToTheCeiling) {
  // A port where nobody listens.
  std::uint16_t port = server_->port();
  // The port was read while the server was still running. With the server stopped, attempts fail
  // before any upgrade, so no "connected" comes in to reset the back-off.
  server_->stop();
  Timing t = fast_timing();
  auto url = api::Url::parse("https://127.0.0.1:" + std::to_string(port));
  auto handle = spawn(rt_, gateway_target(*url, "tok"), recorder_.sink(), Settings{t, base_});
  // The attempt number keeps growing while no session opens, so this word appears once, after
  // seven earlier notices.
  ASSERT_TRUE(recorder_.wait([](const auto& e) { return has_word(e, "retry 8 300"); }));
  std::vector<std::string> retries;
  for (const auto& w : recorder_.words())
    if (w.starts_with("retry")) retries.push_back(w);
  // Steps double from 10 up to 160. The next would be 320, which the ceiling cuts to 300, and it
  // stays there.
  std::vector<std::string> expected{"retry 1 10",  "retry 2 20",  "retry 3 40",  "retry 4 80",
                                    "retry 5 160", "retry 6 300", "retry 7 300", "retry 8 300"};
  // The task goes on retrying while this thread reads, so a ninth notice may already be in the
  // list.
  retries.resize(8);
  EXPECT_EQ(retries, expected);
  auto words = recorder_.words();
  EXPECT_EQ(words[0], "connecting");
  EXPECT_EQ(words[1], "disconnected");
  EXPECT_EQ(words[2], "retry 1 10");
  EXPECT_EQ(words[3], "connecting");
}

// Two refusals take the back-off to its second step before a session opens. After that session is
// lost the notice reads "retry 1 10"; without the reset it would be "retry 3 40". The fourth plan
// repeats this with a clean close.
TEST_F(GatewayTest, ALostConnectionStartsTheBackOffAgain) {
  gw().plan(GatewayPlan{500});
  gw().plan(GatewayPlan{500});
  gw().plan(GatewayPlan{101, {GatewayAction::drop()}});
  gw().plan(GatewayPlan{101, {GatewayAction::close(1000)}});
  auto handle = start();
  // Counting two "connected" words first also guarantees that the list is not empty when e.back()
  // is read. The last condition holds the test until the notice after the second session has come.
  ASSERT_TRUE(recorder_.wait([](const auto& e) {
    return std::count_if(e.begin(), e.end(), [](const auto& x) { return Recorder::word(x) == "connected"; }) >= 2 &&
           has_word(e, "retry 1 10") && Recorder::word(e.back()).starts_with("retry");
  }));
  std::vector<std::string> expected{"connecting", "disconnected", "retry 1 10",   "connecting",   "disconnected",
                                    "retry 2 20", "connecting",   "connected",    "disconnected", "retry 1 10",
                                    "connecting", "connected",    "disconnected", "retry 1 10"};
  auto words = recorder_.words();
  // A further attempt may have started by now, so the list is cut to the part under test.
  words.resize(expected.size());
  EXPECT_EQ(words, expected);
}

// Fires the signal until `done` holds: a firing reaches only a task that waits at that moment.
bool fire_until(GatewayHandle& handle, Recorder& recorder,
                const std::function<bool(const std::vector<GatewayEvent>&)>& done) {
  // Each round fires once and then gives the task up to 20 ms to react. That wait paces the loop,
  // so no extra pause is asked for between rounds.
  return qm::testing::eventually(
      [&] {
        handle.reconnect_now();
        return recorder.wait(done, 20ms);
      },
      20s, 0ms);
}

// Does for raw events what count_word does for words, so that predicates can count without taking
// the recorder's lock.
std::size_t count_of(const std::vector<GatewayEvent>& events, std::string_view w) {
  return static_cast<std::size_t>(
      std::count_if(events.begin(), events.end(), [&](const GatewayEvent& e) { return Recorder::word(e) == w; }));
}

TEST_F(GatewayTest, TheReconnectSignalEndsTheWaitAtOnce) {
  gw().plan(GatewayPlan{500});
  gw().plan(GatewayPlan{500});
  Timing t = fast_timing();
  t.initial_backoff = 60000ms;  // only the signal can end this wait within the test
  // The ceiling is twice the first step on purpose: if the signal did not take the delay back to
  // that step, the second notice would read 120000, and a lower ceiling would hide the difference.
  t.max_backoff = 120000ms;
  auto handle = start(t);
  ASSERT_TRUE(recorder_.wait([](const auto& e) { return has_word(e, "retry 1 60000"); }));
  ASSERT_TRUE(fire_until(handle, recorder_, [](const auto& e) { return count_of(e, "connecting") >= 2; }));
  // The next notice counts on and starts again from the first step.
  ASSERT_TRUE(recorder_.wait([](const auto& e) { return has_word(e, "retry 2 60000"); }));
  // Fire only until the third attempt has begun: a firing during it would start it over and
  // leave the server an abandoned connection that may look newer than the one the task keeps.
  auto attempts = count_of(recorder_.events(), "connecting");
  // `attempts` is read after the second notice, so one more "connecting" than that means the new
  // attempt has begun and the firing stops.
  ASSERT_TRUE(
      fire_until(handle, recorder_, [attempts](const auto& e) { return count_of(e, "connecting") > attempts; }));
  ASSERT_TRUE(recorder_.wait([](const auto& e) { return has_word(e, "connected"); }));
  // A firing during an attempt starts it over with a new "connecting"; everything else keeps
  // its order.
  std::vector<std::string> others;
  // How often "connecting" appears depends on when the firings hit, so it is left out and the
  // remaining words are compared exactly.
  for (const auto& w : recorder_.words())
    if (w != "connecting") others.push_back(w);
  std::vector<std::string> expected{"disconnected", "retry 1 60000", "disconnected", "retry 2 60000", "connected"};
  EXPECT_EQ(others, expected);
  // While connected the signal does nothing.
  auto before = recorder_.events().size();
  // Taken before the signal, so an extra upgrade caused by it would show in the last check.
  auto upgrades = gw().connections().size();
  handle.reconnect_now();
  // Sent after the signal so that there is something definite to wait for. Exactly one more event
  // and an unchanged number of upgrades mean the session carried on.
  gw().act({GatewayAction::sealed(R"({"t":"activity_update","d":{"unseen":7}})")});
  ASSERT_TRUE(recorder_.wait_count(before + 1));
  EXPECT_EQ(recorder_.words().back(), "event activity_update");
  EXPECT_EQ(recorder_.events().size(), before + 1);
  EXPECT_EQ(gw().connections().size(), upgrades);
}

// Three answers mean stop: status 401 to the upgrade and close codes 4001 and 4003. The close
// codes are tried with three ways of ending the transport, since a read error after the close
// frame could otherwise pass for a lost connection and be retried.
TEST_F(GatewayTest, StopsForGoodWhenTheServerRefusesTheCredentials) {
  struct Case {
    const char* name;
    GatewayPlan plan;
    std::vector<std::string> expected;
  };
  const std::vector<Case> cases = {
      {"401 to the upgrade", GatewayPlan{401}, {"connecting", "unauthorized"}},
      {"close 4001", GatewayPlan{101, {GatewayAction::close(4001)}}, {"connecting", "connected", "unauthorized"}},
      {"close 4003", GatewayPlan{101, {GatewayAction::close(4003)}}, {"connecting", "connected", "unauthorized"}},
      // A close frame that arrived decides, however the transport then ends.
      {"close 4001, then dropped at once",
       GatewayPlan{101, {GatewayAction::close_then_drop(4001)}},
       {"connecting", "connected", "unauthorized"}},
      {"close 4003, then dropped at once",
       GatewayPlan{101, {GatewayAction::close_then_drop(4003)}},
       {"connecting", "connected", "unauthorized"}},
      {"close 4001, dropped after the reply",
       GatewayPlan{101, {GatewayAction::close_then_drop_on_reply(4001)}},
       {"connecting", "connected", "unauthorized"}},
      {"close 4003, dropped after the reply",
       GatewayPlan{101, {GatewayAction::close_then_drop_on_reply(4003)}},
       {"connecting", "connected", "unauthorized"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Declared before the handle so that it is destroyed after it. A fresh recorder per case keeps
    // one case's words out of the next.
    Recorder recorder;
    auto before = gw().connections().size();
    gw().plan(c.plan);
    auto handle = start_into(recorder);
    // "disconnected" is accepted as well, so a wrongly retried case fails at once on the
    // comparison below instead of running into the time limit.
    ASSERT_TRUE(
        recorder.wait([](const auto& e) { return has_word(e, "unauthorized") || has_word(e, "disconnected"); }));
    // The task ends after it: nothing more comes, and an operation goes nowhere.
    EXPECT_TRUE(qm::testing::eventually([&] { return handle.finished(); }));
    // Both calls must be harmless on a task that has ended. The checks that follow then see no new
    // word and no second upgrade.
    handle.send_op(ClientOp{ClientOp::Idle{false}});
    handle.reconnect_now();
    EXPECT_EQ(recorder.words(), c.expected);
    EXPECT_EQ(gw().connections().size(), before + 1);
  }
}

// A sealed event frame whose message is `size` bytes long, padded with whitespace.
std::string event_of_message_size(std::size_t size) {
  // Sealing adds kRecordOverhead bytes, so the text is padded to that much less than `size`. JSON
  // allows trailing whitespace, so it still parses. `size` must be at least the overhead plus the
  // 21 characters of the event: less would cut the JSON, and less than the overhead would wrap
  // around.
  std::string frame = R"({"t":"calendar_sync"})";
  frame.resize(size - protocol::kRecordOverhead, ' ');
  return frame;
}

TEST_F(GatewayTest, OtherRefusalsAndCloseCodesAreRetriedAndTheEndIsLoggedWithItsReason) {
  struct Case {
    const char* name;
    GatewayPlan plan;
    // Says whether the upgrade succeeds, and so which word must follow "connecting".
    bool connected;
    // The one "gateway session ended" record: its reason and detail ("" for none).
    const char* reason;
    // A null detail is not compared, as for "dropped". An empty one is compared: the record must
    // then carry no detail text.
    const char* detail;
  };
  // The two refused upgrades have a null reason: no session was opened, so none can be logged as
  // ended. The frame cases expect "frame 1" because the faulty frame is the first the server sends
  // on that connection.
  const std::vector<Case> cases = {
      {"403 to the upgrade", GatewayPlan{403}, false, nullptr, nullptr},
      {"500 to the upgrade", GatewayPlan{500}, false, nullptr, nullptr},
      {"close 1000", GatewayPlan{101, {GatewayAction::close(1000)}}, true, "close", "code 1000"},
      {"close 4000", GatewayPlan{101, {GatewayAction::close(4000)}}, true, "close", "code 4000"},
      {"close 4002", GatewayPlan{101, {GatewayAction::close(4002)}}, true, "close", "code 4002"},
      {"close without a code", GatewayPlan{101, {GatewayAction::close_without_code()}}, true, "close", "no code"},
      {"close 1011, then dropped at once", GatewayPlan{101, {GatewayAction::close_then_drop(1011)}}, true, "close",
       "code 1011"},
      {"close 4000, dropped after the reply", GatewayPlan{101, {GatewayAction::close_then_drop_on_reply(4000)}}, true,
       "close", "code 4000"},
      {"dropped", GatewayPlan{101, {GatewayAction::drop()}}, true, "read error", nullptr},
      {"unsealed text", GatewayPlan{101, {GatewayAction::unsealed(R"({"t":"calendar_sync"})")}}, true, "bad frame",
       "unsealed text message"},
      {"frame number skipped", GatewayPlan{101, {GatewayAction::skip_number(ready())}}, true, "frame not opened",
       "frame 1"},
      {"frame of the other direction", GatewayPlan{101, {GatewayAction::other_context(ready())}}, true,
       "frame not opened", "frame 1"},
      {"not UTF-8", GatewayPlan{101, {GatewayAction::sealed("\xff\xfe\xfd")}}, true, "bad frame",
       "neither a binary frame nor UTF-8"},
      {"presence batch before ready", GatewayPlan{101, {GatewayAction::sealed("QMP1[]")}}, true, "bad frame",
       "roster before ready does not decode"},
      {"faulty roster", GatewayPlan{101, {GatewayAction::sealed(roster_frame(1, "\x01", "[]"))}}, true, "bad frame",
       "roster before ready does not decode"},
      {"faulty presence batch",
       GatewayPlan{101, {GatewayAction::sealed(ready()), GatewayAction::sealed("QMP1[[\"x\",true]]")}}, true,
       "bad frame", "presence batch does not decode"},
      {"a message one byte over the limit",
       GatewayPlan{101, {GatewayAction::sealed(event_of_message_size(kMaxMessageSize + 1))}}, true, "message too large",
       ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Stands before the recorder and the handle, so it is destroyed last and the task is told to
    // stop while the capture is still in place.
    LogCapture logs;
    Recorder recorder;
    auto before = gw().connections().size();
    gw().plan(c.plan);
    auto handle = start_into(recorder);
    // A second upgrade proves the retry. It finds no plan of its own and stays open, which is why
    // exactly one ended session is expected below.
    ASSERT_TRUE(gw().wait_for([&](const Conns& all) { return all.size() >= before + 2; }));
    ASSERT_TRUE(recorder.wait([](const auto& e) { return has_word(e, "retry 1 10"); }));
    auto words = recorder.words();
    EXPECT_EQ(count_word(words, "unauthorized"), 0u);
    EXPECT_EQ(words[1], c.connected ? "connected" : "disconnected");
    // A batch that does not decode is dropped as a whole: no update may be handed on from its
    // readable part.
    for (const auto& w : words) EXPECT_FALSE(w.starts_with("event presence_update")) << w;

    std::vector<runtime::LogRecord> ended;
    for (const auto& r : logs.records())
      if (r.message == "gateway session ended") ended.push_back(r);
    if (!c.reason) {
      EXPECT_TRUE(ended.empty());
      continue;
    }
    ASSERT_EQ(ended.size(), 1u);
    EXPECT_EQ(ended[0].target, "qm_client::gateway");
    ASSERT_GE(ended[0].fields.size(), 1u);
    EXPECT_EQ(ended[0].fields[0].name, "reason");
    EXPECT_EQ(ended[0].fields[0].value, c.reason);
    if (c.detail) {
      // Field 0 is the reason and field 1, if present, the detail. A record with the reason alone
      // gives "", which is what "message too large" expects.
      std::string detail = ended[0].fields.size() > 1 ? ended[0].fields[1].value : "";
      EXPECT_EQ(detail, c.detail);
    }
    // The token is both credential and sealing key here, so it must not turn up in a reason or a
    // detail.
    for (const auto& f : ended[0].fields) EXPECT_EQ(f.value.find("gateway-test-token"), std::string::npos);
  }
}

// The limit is inclusive: a message of exactly kMaxMessageSize passes, while the table above shows
// one byte more ending the session. The small event behind it shows that the session goes on.
TEST_F(GatewayTest, AcceptsAMessageOfTheLargestSize) {
  gw().plan(GatewayPlan{
      101, {GatewayAction::sealed(event_of_message_size(kMaxMessageSize)), GatewayAction::sealed(activity(1))}});
  auto handle = start();
  ASSERT_TRUE(recorder_.wait_count(4));
  auto words = recorder_.words();
  EXPECT_EQ(words,
            (std::vector<std::string>{"connecting", "connected", "event calendar_sync", "event activity_update"}));
}

TEST_F(GatewayTest, ADropOnAWorkerLeavesTheTaskToEndOnItsOwn) {
  // One worker, so that a drop there that waited for the task would hold the only thread the
  // task can unwind on.
  runtime::Runtime one{1, 1};
  // A marker for the sink's lifetime. It is moved into the sink, leaving the test no strong
  // reference, so the weak pointer expires when the last copy of the sink is destroyed.
  auto sink_life = std::make_shared<int>(0);
  std::weak_ptr<int> sink_alive = sink_life;
  // Held in an optional so that the handle can be moved into the coroutine and destroyed there at
  // a chosen point.
  auto handle = std::make_optional(spawn(
      one, gateway_target(*api::Url::parse(server_->base_url()), "gateway-test-token"),
      [this, life = std::move(sink_life)](GatewayEvent e) { recorder_.sink()(std::move(e)); },
      Settings{fast_timing(), base_}));
  ASSERT_TRUE(recorder_.wait([](const auto& e) { return has_word(e, "connected"); }));

  // Another task keeps running on the runtime meanwhile.
  std::atomic<int> beats{0};
  // Beats about once a millisecond on the single worker, so it stalls as soon as something blocks
  // that thread. The counter is passed by reference and lives in the test body.
  auto other = one.spawn([](std::atomic<int>& count) -> runtime::Task<> {
    for (;;) {
      ++count;
      co_await runtime::sleep_for(1ms);
    }
  }(beats));
  std::promise<int> dropped;
  auto beats_at_drop = dropped.get_future();
  one.spawn_detached(
      [](std::optional<GatewayHandle> h, std::atomic<int>& count, std::promise<int> done) -> runtime::Task<> {
        // The handle's destructor runs here, on the one worker. The promise is set after it, so
        // the future becomes ready only if the destructor returns.
        h.reset();
        done.set_value(count.load());
        co_return;
      }(std::move(handle), beats, std::move(dropped)));

  ASSERT_EQ(beats_at_drop.wait_for(20s), std::future_status::ready);
  int at_drop = beats_at_drop.get();
  // The task unwound on the worker after the drop: the connection closed, the sink released.
  ASSERT_TRUE(gw().wait_for([](const Conns& c) { return !c.empty() && c[0].ended; }));
  // Expiry means the task has let go of its sink, so its frame has been unwound and not merely
  // cancelled.
  EXPECT_TRUE(qm::testing::eventually([&] { return sink_alive.expired(); }, 20s));
  // Five beats more than at the drop show that the worker is free again for other tasks.
  EXPECT_TRUE(qm::testing::eventually([&] { return beats.load() >= at_drop + 5; }, 20s));
  EXPECT_GE(beats.load(), at_drop + 5);
  // A drop is not reported as a lost connection: no "disconnected" follows.
  EXPECT_EQ(recorder_.words(), (std::vector<std::string>{"connecting", "connected"}));
  // The task uses `beats`, a local of this test, so it has to be over before the test returns.
  other.abort_and_wait(5s);
}

TEST_F(GatewayTest, ARosterReplacesTheSnapshotMembers) {
  // The length is given because the second byte is NUL, where a plain C string would end. The
  // flags passed to member_json are the opposite of the online values expected below.
  std::string roster = roster_frame(2, std::string("\x02\x00", 2),
                                    members_array({member_json(kUserA, "a", false), member_json(kUserB, "b", true)}));
  std::string other = roster_frame(1, "\x01", members_array({member_json(kUserC, "c", true)}));
  // Two rosters precede the first ready and one lies between the two. The first ready comes out
  // with members a and b, so the first roster is the one used, and c from the others does not
  // appear.
  gw().plan(GatewayPlan{101,
                        {GatewayAction::sealed(roster), GatewayAction::sealed(other), GatewayAction::sealed(ready()),
                         GatewayAction::sealed(other), GatewayAction::sealed(ready())}});
  auto handle = start();
  // Two statuses and two ready events make four; the three rosters add none.
  ASSERT_TRUE(recorder_.wait_count(4));
  auto events = recorder_.events();
  auto& first = std::get<model::ServerEvent>(events[2].value);
  auto* r1 = std::get_if<model::ServerEvent::Ready>(&first.value);
  ASSERT_NE(r1, nullptr);
  ASSERT_EQ(r1->value.members.size(), 2u);
  EXPECT_EQ(r1->value.members[0].user.username, "a");
  EXPECT_TRUE(r1->value.members[0].online);
  EXPECT_TRUE(r1->value.members[0].auto_away);
  EXPECT_EQ(r1->value.members[1].user.username, "b");
  EXPECT_FALSE(r1->value.members[1].online);
  // The second ready keeps its own members: the roster was taken, and one after ready is ignored.
  auto own = wire::from_text<model::ServerEvent>(ready());
  ASSERT_TRUE(own);
  auto& second = std::get<model::ServerEvent>(events[3].value);
  // Comparing with the fixture parsed directly covers the whole event, not just its members.
  EXPECT_EQ(second, *own);
  EXPECT_EQ(count_word(recorder_.words(), "disconnected"), 0u);
}

TEST_F(GatewayTest, PresenceBatchesBecomeUpdatesInOrder) {
  // Three spellings of an id are mixed on purpose: the plain form, upper case and braces. There is
  // also a space after the prefix. The checks expect the plain lower-case form for all three.
  std::string batch = "QMP1 [[\"" + std::string(kUserA) + "\",true],[\"0190A1B2-0000-4000-8000-00000000000B\",false]," +
                      "[\"{" + std::string(kUserC) + "}\",true]]";
  gw().plan(GatewayPlan{101,
                        {GatewayAction::sealed(ready()), GatewayAction::sealed("QMP1[]"), GatewayAction::sealed(batch),
                         GatewayAction::sealed(roster_frame(0, "", "[]")),
                         GatewayAction::sealed(R"({"t":"activity_update","d":{"unseen":1}})")}});
  auto handle = start();
  // Two statuses, the ready, three updates and the closing activity make seven. The empty batch
  // and the late roster yield nothing, so had either done so, the positions below would be off.
  ASSERT_TRUE(recorder_.wait_count(7));
  auto events = recorder_.events();
  const std::string_view ids[] = {kUserA, kUserB, kUserC};
  const bool online[] = {true, false, true};
  for (int i = 0; i < 3; ++i) {
    // Positions 0 to 2 hold "connecting", "connected" and "event ready", so the updates start at
    // 3.
    auto& e = std::get<model::ServerEvent>(events[3 + i].value);
    auto* p = std::get_if<model::ServerEvent::PresenceUpdate>(&e.value);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->user_id.to_string(), ids[i]);
    EXPECT_EQ(p->online, online[i]);
    EXPECT_FALSE(p->auto_away);
  }
  EXPECT_EQ(Recorder::word(events[6]), "event activity_update");
}

TEST_F(GatewayTest, AnUnknownEventIsLoggedAndSkippedAndEventsKeepTheirOrder) {
  LogCapture logs;
  std::vector<GatewayAction> actions{GatewayAction::sealed(ready()),
                                     GatewayAction::sealed(R"({"t":"no_such_event","d":{}})"),
                                     GatewayAction::sealed("ok"), GatewayAction::sealed(R"({"t":"heartbeat_ack"})")};
  // Rising counts make a lost, doubled or swapped event visible at its position.
  for (int i = 0; i < 30; ++i)
    actions.push_back(GatewayAction::sealed(R"({"t":"activity_update","d":{"unseen":)" + std::to_string(i) + "}}"));
  gw().plan(GatewayPlan{101, std::move(actions)});
  auto handle = start();
  // Two statuses, one ready and thirty updates make 33. The three frames between them hand on
  // nothing.
  ASSERT_TRUE(recorder_.wait_count(33));
  auto events = recorder_.events();
  EXPECT_EQ(Recorder::word(events[2]), "event ready");
  for (int i = 0; i < 30; ++i) {
    auto& e = std::get<model::ServerEvent>(events[3 + i].value);
    auto* a = std::get_if<model::ServerEvent::ActivityUpdate>(&e.value);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->unseen, static_cast<std::uint32_t>(i));
  }
  EXPECT_EQ(count_word(recorder_.words(), "disconnected"), 0u);
  std::vector<std::string> errors;
  for (const auto& r : logs.records())
    if (r.message == "unknown gateway event") {
      EXPECT_EQ(r.level, runtime::LogLevel::Warn);
      EXPECT_EQ(r.target, "qm_client::gateway");
      ASSERT_EQ(r.fields.size(), 1u);
      EXPECT_EQ(r.fields[0].name, "error");
      errors.push_back(r.fields[0].value);
    }
  // One error is for the unknown event name and one for the text "ok". The heartbeat
  // acknowledgement is known, so it is skipped without a record.
  ASSERT_EQ(errors.size(), 2u);
  EXPECT_NE(errors[0].find("line 1 column"), std::string::npos) << errors[0];
  for (const auto& r : logs.records())
    for (const auto& f : r.fields) EXPECT_EQ(f.value.find("gateway-test-token"), std::string::npos);
}

TEST_F(GatewayTest, AnInvalidTokenIsRetriedWithoutTraffic) {
  LogCapture logs;
  // The hex escape ends before the "t", which is no hex digit, so the token contains the control
  // character DEL. An HTTP header value may not hold that.
  auto handle = start(fast_timing(), "bad\x7ftoken");
  // Waiting for the second notice shows two failed attempts, so a bad token is handled like any
  // failed connect and does not end the task.
  ASSERT_TRUE(recorder_.wait([](const auto& e) { return has_word(e, "retry 2 20"); }));
  EXPECT_TRUE(gw().connections().empty());
  EXPECT_EQ(count_word(recorder_.words(), "unauthorized"), 0u);
  bool logged = false;
  for (const auto& r : logs.records())
    if (r.message == "gateway connect failed" && !r.fields.empty() && r.fields[0].value == "invalid token")
      logged = true;
  EXPECT_TRUE(logged);
}

// The TLS handshake fails before a request is sent, so the server records no connection, and the
// task backs off as it does for an unreachable server.
TEST_F(GatewayTest, AnUntrustedCertificateIsRefused) {
  LogCapture logs;
  auto url = api::Url::parse(server_->base_url());
  // No development certificate folder: only the system's roots, which do not hold it.
  auto handle = spawn(rt_, gateway_target(*url, "gateway-test-token"), recorder_.sink(), Settings{fast_timing(), {}});
  ASSERT_TRUE(recorder_.wait([](const auto& e) { return has_word(e, "retry 1 10"); }));
  EXPECT_TRUE(gw().connections().empty());
  EXPECT_EQ(count_word(recorder_.words(), "connected"), 0u);
}

TEST_F(GatewayTest, DroppingTheHandleStopsTheTaskWithNoEventAfter) {
  gw().plan(GatewayPlan{101, {GatewayAction::sealed(ready())}});
  std::size_t seen = 0;
  {
    auto handle = start();
    ASSERT_TRUE(recorder_.wait_count(3));
    gw().act({GatewayAction::sealed(R"({"t":"activity_update","d":{"unseen":1}})")});
    ASSERT_TRUE(recorder_.wait_count(4));
    // Four events by now: two statuses, the ready and the first update. The handle goes out of
    // scope right after this.
    seen = recorder_.events().size();
  }
  // Sent once the handle is gone: a task still running would hand it on as a fifth event.
  gw().act({GatewayAction::sealed(R"({"t":"activity_update","d":{"unseen":2}})")});
  // The checks wait until the server has seen the connection end. A single connection afterwards
  // means the task did not reconnect.
  ASSERT_TRUE(gw().wait_for([](const Conns& c) { return !c.empty() && c[0].ended; }));
  EXPECT_EQ(recorder_.events().size(), seen);
  EXPECT_EQ(gw().connections().size(), 1u);
}

// Stopped off the runtime, the task ends by itself wherever it waits, with every wait far
// longer than the test: in an open session, in an attempt the server never answers, and in a
// back-off.
TEST_F(GatewayTest, StoppingEndsTheTaskWhereverItWaits) {
  Timing slow = fast_timing();
  // An hour for each wait means that no timeout can end the task by itself; the connect limit
  // matters to the second case and the back-off to the third.
  slow.connect_timeout = std::chrono::hours(1);
  slow.initial_backoff = std::chrono::hours(1);
  slow.max_backoff = std::chrono::hours(1);
  {
    SCOPED_TRACE("in an open session");
    Recorder recorder;
    auto handle = start_into(recorder, slow);
    ASSERT_TRUE(recorder.wait([](const auto& e) { return has_word(e, "connected"); }));
    EXPECT_TRUE(handle.stop());
  }
  {
    SCOPED_TRACE("in an attempt that is never answered");
    qm::testing::SilentServer silent;
    Recorder recorder;
    auto handle =
        spawn(rt_, gateway_target(*api::Url::parse(silent.address()), "tok"), recorder.sink(), Settings{slow, base_});
    // Stopping before the server has taken the connection would test an earlier stage, so the
    // attempt must first be under way.
    ASSERT_TRUE(silent.connected(20s));
    EXPECT_TRUE(handle.stop());
  }
  {
    SCOPED_TRACE("backing off after a refused upgrade");
    gw().plan(GatewayPlan{503, {}});
    Recorder recorder;
    auto handle = start_into(recorder, slow);
    // One hour is 3,600,000 ms. Once this notice is out, the task has its longest wait ahead of
    // it.
    ASSERT_TRUE(recorder.wait([](const auto& e) { return has_word(e, "retry 1 3600000"); }));
    EXPECT_TRUE(handle.stop());
  }
}

TEST_F(GatewayTest, TheProbePrintsEachItemAsOneJsonLine) {
  gw().plan(GatewayPlan{101,
                        {GatewayAction::sealed(R"({"t":"activity_update","d":{"unseen":4}})"),
                         GatewayAction::sealed(R"({"t":"calendar_sync"})"), GatewayAction::close(4001)}});
  // The probe finds the development certificate under its home folder.
  ::setenv("HOME", base_.c_str(), 1);
  // The close with 4001 ends the run, so the 20 seconds act as an upper bound and not as the
  // expected duration.
  auto run = probe::testing::run_probe(
      "gateway --server " + server_->base_url() + " --token gateway-test-token --seconds 20", "");
  EXPECT_EQ(run.status, 3);
  // Compared as exact text, so the order of lines and of keys counts, as does the absence of
  // spaces. An event without data, such as calendar_sync, is printed without a "d" key.
  EXPECT_EQ(run.out,
            "{\"event\":\"gateway://status\",\"payload\":\"connecting\"}\n"
            "{\"event\":\"gateway://status\",\"payload\":\"connected\"}\n"
            "{\"event\":\"gateway://event\",\"payload\":{\"t\":\"activity_update\",\"d\":{\"unseen\":4}}}\n"
            "{\"event\":\"gateway://event\",\"payload\":{\"t\":\"calendar_sync\"}}\n"
            "{\"event\":\"gateway://status\",\"payload\":\"unauthorized\"}\n");
  // The token was given on the command line and must not be echoed in the output.
  EXPECT_EQ(run.out.find("gateway-test-token"), std::string::npos);
}

}  // namespace
}  // namespace qm::gateway
