/*
 * Checks the transfer table without a network: events are applied by hand and the sinks record
 * what the page and the user would get. The first tests fix the JSON text and the rule for alerts,
 * the next follows one entry through cancel, completion and failure, and the last drives the
 * progress throttle with a clock the test moves itself.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <mutex>
#include <vector>

#include "files/transfer_table.hpp"
#include "wire/json.hpp"

namespace qm::desktop::files {
namespace {

// Collects what the table sends out. The lambdas hold a pointer to this object, so it must stay
// where it was built; the mutex member already rules out copies and moves.
struct Seen {
  std::mutex mutex;
  std::vector<std::string> events, alerts;
  shell::Sinks sinks{[this](std::string_view, std::string json) {
                       std::lock_guard l(mutex);
                       events.push_back(std::move(json));
                     },
                     [this](std::string title, std::string body, bool flash) {
                       std::lock_guard l(mutex);
                       // Joins an alert into one string, such as "title|body", with "|flash" added
                       // when the window should flash, so one comparison covers all three
                       // arguments.
                       alerts.push_back(title + "|" + body + (flash ? "|flash" : ""));
                     }};
};

const Uuid kId = *Uuid::parse("11111111-2222-4333-8444-555555555555");
const Uuid kFile = *Uuid::parse("aaaaaaaa-bbbb-4ccc-8ddd-eeeeeeeeeeee");

// The total of 5,000,000,000 does not fit in 32 bits, so a narrowed field would show up in the
// JSON.
TransferEvent started(std::string name, TransferDirection d) {
  return {TransferStarted{kId, SendMode::P2p, d, std::move(name), 5'000'000'000, std::nullopt, kFile}};
}

TEST(TransferEventJson, WritesEveryVariantInItsFixedOrder) {
  struct Case {
    TransferEvent event;
    std::string json;
  } cases[] = {
      {started("a.txt", TransferDirection::Receive),
       R"({"kind":"started","id":"11111111-2222-4333-8444-555555555555","mode":"p2p","direction":"receive","filename":"a.txt","total":5000000000,"peer":null,"file_id":"aaaaaaaa-bbbb-4ccc-8ddd-eeeeeeeeeeee"})"},
      {{TransferProgress{kId, 4294967297, 5000000000}},
       R"({"kind":"progress","id":"11111111-2222-4333-8444-555555555555","bytes":4294967297,"total":5000000000})"},
      {{TransferRouted{kId, TransferRoute::Relay}},
       R"({"kind":"route","id":"11111111-2222-4333-8444-555555555555","route":"relay"})"},
      {{TransferCompleted{kId}}, R"({"kind":"completed","id":"11111111-2222-4333-8444-555555555555"})"},
      {{TransferFailed{kId, "오류"}},
       R"({"kind":"failed","id":"11111111-2222-4333-8444-555555555555","error":"오류"})"},
      {{TransferCancelled{kId}}, R"({"kind":"cancelled","id":"11111111-2222-4333-8444-555555555555"})"},
  };
  // The comparison is on text, so the order of the fields is checked as well as their values. The
  // progress count 4294967297 is 2^32 + 1 and would print as 1 if cut to 32 bits.
  for (const auto& c : cases) EXPECT_EQ(wire::to_json(c.event), c.json);
}

TEST(TransferTableTest, AlertsOnlyForCompletedReceivesAndForwardsEverything) {
  Seen seen;
  TransferTable table;
  table.apply_event(seen.sinks, {TransferProgress{kId, 1, 2}});  // unknown id: forwarded, no entry
  EXPECT_FALSE(table.entry(kId));
  table.apply_event(seen.sinks, started("first.txt", TransferDirection::Receive));
  // A second "started" for the same id updates the existing entry, so the alert later carries the
  // newer name.
  table.apply_event(seen.sinks, started("second.txt", TransferDirection::Receive));
  EXPECT_EQ(table.entry(kId)->name, "second.txt");
  table.apply_event(seen.sinks, {TransferCompleted{kId}});
  EXPECT_EQ(seen.alerts, std::vector<std::string>{"다운로드 완료|second.txt"});

  // Any UUID can serve as a transfer id; this one merely has to differ from kId.
  Uuid send = kFile;
  table.apply_event(seen.sinks,
                    {TransferStarted{send, SendMode::Server, TransferDirection::Send, "up.txt", 1, std::nullopt, kId}});
  table.apply_event(seen.sinks, {TransferCompleted{send}});
  Uuid unknown = *Uuid::parse("99999999-2222-4333-8444-555555555555");
  table.apply_event(seen.sinks, {TransferCompleted{unknown}});
  EXPECT_EQ(seen.alerts.size(), 1u);
  // Seven applied events: one progress, three starts and three completions. All were forwarded,
  // including the two for ids without an entry.
  EXPECT_EQ(seen.events.size(), 7u);
}

TEST(TransferTableTest, CancelAndCompletedPathFollowTheEntry) {
  Seen seen;
  TransferTable table;
  EXPECT_FALSE(table.cancel(kId));
  std::string path = ::testing::TempDir() + "/qm-table-done.txt";
  std::ofstream(path) << "x";
  auto abort = new_abort_flag();
  // A path without an abort flag is a transfer whose work has not begun, so cancel has nothing to
  // set.
  table.insert(kId, TransferEntry{.saved_path = path});
  EXPECT_FALSE(table.cancel(kId)) << "no work attached yet";
  table.attach_abort(kId, abort);
  EXPECT_TRUE(table.cancel(kId));
  EXPECT_TRUE(abort->load());
  // Cancelling only raises the flag. The entry keeps its path until a failed or cancelled event
  // arrives.
  EXPECT_EQ(table.completed_path(kId), std::filesystem::path(path));
  table.apply_event(seen.sinks, {TransferCompleted{kId}});
  EXPECT_FALSE(table.cancel(kId)) << "a finished transfer has nothing to stop";
  EXPECT_EQ(table.completed_path(kId), std::filesystem::path(path));
  std::filesystem::remove(path);
  EXPECT_FALSE(table.completed_path(kId)) << "the file was moved away";

  // The file is put back so that the empty result below can only come from the entry having lost
  // its path.
  std::ofstream(path) << "x";
  table.apply_event(seen.sinks, {TransferFailed{kId, "x"}});
  EXPECT_FALSE(table.completed_path(kId)) << "a failed transfer keeps no path even if the file exists";
  std::filesystem::remove(path);
}

TEST(ProgressReporterTest, ThrottlesOnTheInjectedClockButAlwaysSendsTheTotal) {
  Seen seen;
  TransferTable table;
  auto now = std::chrono::steady_clock::time_point{} + std::chrono::hours(1);
  // The clock lambda captures now by reference, so each change to it moves the reporter's time
  // without sleeping.
  ProgressReporter reporter(table, seen.sinks, kId, 100, [&] { return now; });
  reporter.report(0);   // first: at once
  reporter.report(10);  // dropped
  // Dropped reports do not restart the interval: it is measured from the report of 0, so 199 ms is
  // too early and one more millisecond is enough.
  now += std::chrono::milliseconds(199);
  reporter.report(20);  // dropped: 199 ms
  now += std::chrono::milliseconds(1);
  reporter.report(30);   // 200 ms: sent
  reporter.report(100);  // the total: sent at once
  reporter.report(100);  // and again
  // The four events are 0, 30, 100 and 100. No entry exists for the id, and the table forwards
  // them all the same.
  ASSERT_EQ(seen.events.size(), 4u);
  EXPECT_NE(seen.events[0].find("\"bytes\":0,"), std::string::npos);
  EXPECT_NE(seen.events[1].find("\"bytes\":30,"), std::string::npos);
  EXPECT_NE(seen.events[2].find("\"bytes\":100,"), std::string::npos);
}

}  // namespace
}  // namespace qm::desktop::files
