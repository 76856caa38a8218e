// The command frame: exact names, argument texts, one answer per call.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <future>
#include <list>
#include <mutex>
#include <string>
#include <vector>

#include "commands/args.hpp"
#include "commands/context.hpp"
#include "commands/dispatch.hpp"
#include "commands/table.hpp"
#include "runtime/wake.hpp"

namespace qm::desktop::commands {
namespace {

// The commands of this table only count their calls.
std::atomic<int> calls{0};

// The runtime is declared last so that its workers stop before the state goes.
struct Fixture {
  shell::AppState state;
  api::LoginChoice choice;
  shell::Pending pending;
  runtime::Runtime rt{2, 1};
  // Built from the four members above, so it has to stay below them.
  Context ctx{rt, state, choice, pending};
};

using namespace std::chrono_literals;

// The responder keeps a reference to `answer`, so the promise must outlive the invocation and each
// copy of its responder. `args_json` must be valid JSON, as the parse result is dereferenced
// unchecked.
Invocation call(std::string name, std::string_view args_json, std::promise<Outcome>& answer) {
  Invocation inv;
  inv.command = std::move(name);
  inv.args = *wire::parse_value(args_json);
  inv.responder = Responder([&answer](Outcome o) { answer.set_value(std::move(o)); });
  return inv;
}

// Arguments are read in the order channelId, before, limit, and the first bad one ends the
// command. That is why `{"channelId":7}` is answered with the channelId error although limit is
// missing too.
runtime::Task<Outcome> echo_channel(Context&, Invocation& inv) {
  ++calls;
  Args a(inv);
  auto id = a.required<wire::Uuid>("channelId");
  if (!id) co_return rejected_text(id.error());
  // Two layers: the outer one says whether the argument was acceptable, the inner one whether
  // there was a value. A missing key and an explicit null both give an empty inner value.
  auto before = a.optional<wire::Uuid>("before");
  if (!before) co_return rejected_text(before.error());
  auto limit = a.required<std::uint32_t>("limit");
  if (!limit) co_return rejected_text(limit.error());
  // The id is printed from its parsed form, so upper case and braces in the input come back as
  // plain lower case. `limit` is checked but not echoed.
  co_return Outcome{true, "\"/channels/" + id->to_string() + "/messages" +
                              (*before ? "?before=" + (*before)->to_string() : std::string()) + "\""};
}

Outcome count_now(Context&, Invocation& inv) {
  auto n = Args(inv).required<std::uint32_t>("count");
  if (!n) return rejected_text(n.error());
  return resolved_null();
}

// Each entry fills one of two slots, a coroutine or a plain function, and leaves the other null.
constexpr CommandEntry kTable[] = {
    {"list_messages", &echo_channel, nullptr},
    {"set_tray_unread", nullptr, &count_now},
};

// Runs one call on a fresh fixture. For an unhandled name it returns a marker without touching the
// future, which nobody would settle. A slow answer is reported after five seconds, but `get` then
// goes on waiting for it.
Outcome run(std::string name, std::string_view args, bool* handled = nullptr) {
  Fixture f;
  std::promise<Outcome> answer;
  auto fut = answer.get_future();
  bool h = dispatch(kTable, f.ctx, f.rt, call(std::move(name), args, answer));
  if (handled) *handled = h;
  if (!h) return Outcome{false, "<not handled>"};
  EXPECT_EQ(fut.wait_for(5s), std::future_status::ready);
  return fut.get();
}

TEST(Dispatch, NamesMatchExactly) {
  calls = 0;
  // Near misses: other case, a trailing space, a missing last letter, nothing at all, and a mere
  // prefix of a listed name.
  for (const char* name : {"List_messages", "list_messages ", "list_message", "", "set_tray"}) {
    // Starts as true so that the expectation below fails unless `run` really writes false.
    bool handled = true;
    run(name, "{}", &handled);
    EXPECT_FALSE(handled) << name;
  }
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(not_found_text("Login"), "Command Login not found");
}

TEST(Dispatch, ArgumentTexts) {
  // The unhyphenated id has 33 hex digits, one more than a UUID's 32, and the error reports that
  // length. The position in "found `x` at 1" counts from one.
  const std::pair<const char*, const char*> cases[] = {
      {R"({"channelId":"0190A1B2-1000-4000-8000-0000000000C2","limit":5})",
       R"("/channels/0190a1b2-1000-4000-8000-0000000000c2/messages")"},
      {R"({"channelId":"{0190a1b2-1000-4000-8000-0000000000c2}","before":null,"limit":5})",
       R"("/channels/0190a1b2-1000-4000-8000-0000000000c2/messages")"},
      {R"({"channelId":"0190a1b210004000800000000000000c2","limit":5})",
       R"("invalid args `channelId` for command `list_messages`: UUID parsing failed: invalid length: found 33")"},
      {R"({"limit":5})",
       R"("invalid args `channelId` for command `list_messages`: command list_messages missing required key channelId")"},
      {R"({"channelId":7})",
       R"("invalid args `channelId` for command `list_messages`: invalid type: integer `7`, expected a formatted UUID string")"},
      {R"({"channelId":"0190a1b2-1000-4000-8000-0000000000c2","before":"x","limit":5})",
       R"("invalid args `before` for command `list_messages`: UUID parsing failed: invalid character: found `x` at 1")"},
  };
  for (auto [args, want] : cases) {
    Outcome o = run("list_messages", args);
    EXPECT_EQ(o.json, want) << args;
    // Success is derived from the expected text: a case that expects "invalid args" must be a
    // rejection, the others must resolve.
    EXPECT_EQ(o.ok, std::string_view(want).find("invalid args") == std::string_view::npos) << args;
  }
}

TEST(Dispatch, UnsignedCountsAreRangeChecked) {
  // An integer outside 0 to 4294967295 is an "invalid value", while a fraction or a string is an
  // "invalid type", even when the string reads "3". Its quotes appear escaped because the whole
  // answer is itself a JSON string.
  const std::pair<const char*, const char*> cases[] = {
      {R"({"count":0})", "null"},
      {R"({"count":4294967295})", "null"},
      {R"({"count":-1})",
       R"("invalid args `count` for command `set_tray_unread`: invalid value: integer `-1`, expected u32")"},
      {R"({"count":1.5})",
       R"("invalid args `count` for command `set_tray_unread`: invalid type: floating point `1.5`, expected u32")"},
      {R"({"count":"3"})",
       R"("invalid args `count` for command `set_tray_unread`: invalid type: string \"3\", expected u32")"},
      {R"({"count":4294967296})",
       R"("invalid args `count` for command `set_tray_unread`: invalid value: integer `4294967296`, expected u32")"},
      {"{}",
       R"("invalid args `count` for command `set_tray_unread`: command set_tray_unread missing required key count")"},
  };
  for (auto [args, want] : cases) EXPECT_EQ(run("set_tray_unread", args).json, want) << args;
}

TEST(Dispatch, RawBytesWhereAValueIsDue) {
  Fixture f;
  std::promise<Outcome> answer;
  Invocation inv = call("set_tray_unread", "null", answer);
  // With a bytes body the error names the payload kind instead of calling the key missing.
  inv.body = std::vector<std::uint8_t>{1, 2, 3};
  ASSERT_TRUE(dispatch(kTable, f.ctx, f.rt, std::move(inv)));
  // Taking the future after dispatch works because the promise's shared state keeps an answer that
  // was already set.
  EXPECT_EQ(
      answer.get_future().get().json,
      R"("invalid args `count` for command `set_tray_unread`: command set_tray_unread expected a value for key count but the IPC call used a bytes payload")");
}

// Blocks one of the runtime's workers until the gate opens.
runtime::Task<> hold(std::shared_future<void> gate) {
  // Blocks the thread itself instead of suspending the coroutine; a `co_await` would give the
  // worker back.
  gate.wait();
  co_return;
}

TEST(Dispatch, CommandsWhoseOrderMattersAreAnsweredInTheCallersTurn) {
  // watching a video off and on again: were the two run on the workers, the later could overtake
  const std::pair<const char*, const char*> cases[] = {
      {"media_video", R"({"identity":"them","source":"camera","on":false})"},
      {"media_video", R"({"identity":"them","source":"camera","on":true})"},
  };
  // A list, because responders hold references to these promises and `emplace_back` on a list
  // never moves existing elements.
  std::list<std::promise<Outcome>> answers;  // outlive the runtime, whenever they are settled
  Fixture f;
  std::promise<void> open;
  std::shared_future<void> gate = open.get_future().share();
  // Two holds go with the fixture's `rt{2, 1}`. Were there more workers than holds, a command
  // wrongly sent to a worker could still be answered and go unnoticed.
  for (int i = 0; i < 2; ++i) f.rt.spawn_detached(hold(gate));  // no worker is free meanwhile
  for (auto [name, args] : cases) {
    auto got = answers.emplace_back().get_future();
    EXPECT_TRUE(dispatch(command_table(), f.ctx, f.rt, call(name, args, answers.back()))) << name;
    // A zero wait succeeds only if the answer was given before dispatch returned. What the answer
    // says is not checked.
    EXPECT_EQ(got.wait_for(0s), std::future_status::ready) << name << " " << args;
  }
  // The checks above are EXPECTs, which do not return early, so the workers are released even
  // after a failure.
  open.set_value();
}

// ---- lanes ---------------------------------------------------------------------------------

// What the lane's commands did, in the order they did it.
struct LaneLog {
  std::mutex mutex;
  std::vector<std::string> seen;
  void note(std::string what) {
    std::lock_guard lock(mutex);
    seen.push_back(std::move(what));
  }
  // Returns a copy, so a test can walk it without holding the lock.
  std::vector<std::string> all() {
    std::lock_guard lock(mutex);
    return seen;
  }
};
// Global, since the table holds bare function pointers that cannot carry a test's state. Each lane
// test therefore clears the log before it sends anything.
LaneLog lane_log;
runtime::WakeSignal held_gate, handed_gate;

std::string name_of(Invocation& inv) { return *Args(inv).required<std::string>("name"); }

// Keeps its turn until the test opens the gate.
runtime::Task<Outcome> keep_turn(Context&, Invocation& inv) {
  lane_log.note(name_of(inv));
  // Suspends with the turn still held, so the later commands of the lane stay queued.
  co_await held_gate.wait();
  lane_log.note(name_of(inv) + " done");
  co_return resolved_null();
}

// Lets the next command go, then waits for one of them to open the gate.
runtime::Task<Outcome> hand_on(Context&, Invocation& inv) {
  lane_log.note(name_of(inv));
  // Must come before the wait: the command that opens the gate is in the same lane and could not
  // start otherwise. The gate may then be opened before the wait begins, so the test relies on the
  // signal keeping an early wake.
  inv.turn.release();
  co_await handed_gate.wait();
  lane_log.note(name_of(inv) + " done");
  co_return resolved_null();
}

runtime::Task<Outcome> open_gate(Context&, Invocation& inv) {
  lane_log.note(name_of(inv));
  handed_gate.wake();
  co_return resolved_null();
}

runtime::Task<Outcome> note_task(Context&, Invocation& inv) {
  lane_log.note(name_of(inv));
  co_return resolved_null();
}

Outcome note_now(Context&, Invocation& inv) {
  lane_log.note(name_of(inv));
  return resolved_null();
}

// "note" and "elsewhere" share one body and differ only in family, so any difference in when they
// run comes from the lane.
constexpr CommandEntry kLaneTable[] = {
    {"keep_turn", &keep_turn, nullptr, Family::Media}, {"hand_on", &hand_on, nullptr, Family::Media},
    {"open_gate", &open_gate, nullptr, Family::Media}, {"note", &note_task, nullptr, Family::Media},
    {"note_now", nullptr, &note_now, Family::Media},   {"elsewhere", &note_task, nullptr},
};

struct LaneCalls {
  std::list<std::promise<Outcome>> answers;
  std::vector<std::future<Outcome>> answered;
  Fixture f;  // last, so that its runtime stops before the answers go
  // Futures are stored in the order sent, so `answered[3]` is the fourth call. `name` is pasted
  // into the JSON unescaped and must contain no quotes or backslashes.
  void send(const char* command, const char* name) {
    answered.push_back(answers.emplace_back().get_future());
    EXPECT_TRUE(
        dispatch(kLaneTable, f.ctx, f.rt, call(command, std::string(R"({"name":")") + name + R"("})", answers.back())));
  }
  bool all_answered() {
    for (auto& a : answered)
      if (a.wait_for(20s) != std::future_status::ready) return false;
    return true;
  }
};

TEST(Lanes, AFamilyRunsOneAtATimeInTheOrderSentWhileOthersGoAhead) {
  lane_log.seen.clear();
  LaneCalls calls;
  calls.send("keep_turn", "first");
  calls.send("note", "second");
  calls.send("note_now", "third");  // a body for the calling thread waits its turn too
  calls.send("elsewhere", "free");
  // another family's command is answered while the lane is held
  ASSERT_EQ(calls.answered[3].wait_for(20s), std::future_status::ready);
  // Shows only that no answer has come yet; the order itself is proved by the log below.
  EXPECT_NE(calls.answered[1].wait_for(0s), std::future_status::ready) << "the second overtook the first";
  EXPECT_NE(calls.answered[2].wait_for(0s), std::future_status::ready) << "the third overtook the first";
  held_gate.wake();
  ASSERT_TRUE(calls.all_answered());
  // "free" is left out because it runs outside the lane and may be noted before or after "first".
  std::vector<std::string> lane;
  for (auto& what : lane_log.all())
    if (what != "free") lane.push_back(what);
  EXPECT_EQ(lane, (std::vector<std::string>{"first", "first done", "second", "third"}));
}

TEST(Lanes, ACommandThatHandsItsTurnOnLetsTheNextGoWhileItWaits) {
  lane_log.seen.clear();
  LaneCalls calls;
  calls.send("hand_on", "waiting");
  calls.send("open_gate", "next");  // would never run while the first held its turn
  calls.send("note", "last");
  ASSERT_TRUE(calls.all_answered()) << "the lane did not go on";
  auto seen = lane_log.all();
  // Every command makes its last note before it answers, so the log is complete once all three
  // have answered.
  ASSERT_EQ(seen.size(), 4u);
  EXPECT_EQ(seen[0], "waiting");
  EXPECT_EQ(seen[1], "next");
  // the last one follows the gate's opener; the first ends whenever the gate lets it
  EXPECT_LT(std::ranges::find(seen, "next"), std::ranges::find(seen, "last"));
  // "waiting done" may come before or after "last", so only its presence is checked.
  EXPECT_NE(std::ranges::find(seen, "waiting done"), seen.end());
}

TEST(Responder, SettlesOnceAndNeverLeavesACallHanging) {
  std::vector<Outcome> seen;
  {
    Responder r([&](Outcome o) { seen.push_back(std::move(o)); });
    Responder copy = r;
    // Copies share one settlement: the first call wins and returns true, and the copy's later
    // rejection returns false without calling the function again.
    EXPECT_TRUE(r.resolve("1"));
    EXPECT_FALSE(copy.reject("2"));
  }
  {
    // Never settled, so its destruction at the end of the block delivers the rejection. The
    // settled pair above adds nothing when destroyed, which is why exactly two outcomes are
    // expected.
    Responder forgotten([&](Outcome o) { seen.push_back(std::move(o)); });
  }
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0], (Outcome{true, "1"}));
  EXPECT_EQ(seen[1], (Outcome{false, "\"internal: the command ended without an answer\""}));
}

}  // namespace
}  // namespace qm::desktop::commands
