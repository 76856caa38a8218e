// The voice room commands through the real dispatch: a join with the page's arguments against
// the test media server, the controls and their refusals, and the room left when the session
// ends. The engine plays to and captures from a sound server of the test's own.
#include <gtest/gtest.h>

#include "commands/tests/harness.hpp"
#include "media/controls.hpp"
#include "runtime/wake.hpp"
#include "sound_server.hpp"
#include "testserver/media/media_server.hpp"

namespace qm::desktop::commands {
namespace {

using testing::Harness;
using testserver::media::MediaServer;

const std::vector<std::string> kDevices{"module-sine-source source_name=qm_mic frequency=440",
                                        "module-null-sink sink_name=qm_out"};

class MediaCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(sound.ready());
    auto started = MediaServer::start();
    ASSERT_TRUE(started) << started.error();
    media_server = std::move(*started);
    h.sign_in();
  }

  // The page's join of `room`, its microphone published off.
  std::string join_args(const std::string& room = "room") const {
    return R"({"url":")" + media_server->url() + R"(","token":")" + media_server->grant("me", "me", room) +
           R"(","capture":{"audioinput":"","videoinput":"","audiooutput":"","noiseSuppression":false,)"
           R"("echoCancellation":true,"autoGainControl":false},"muted":true})";
  }

  std::vector<std::string> media_events() const {
    std::vector<std::string> out;
    for (const auto& e : h.recorder.seen())
      if (e.name == "media://event") out.push_back(e.json);
    return out;
  }

  media::testing::SoundServer sound{kDevices};
  std::unique_ptr<MediaServer> media_server;
  Harness h;
};

TEST_F(MediaCommands, JoinedTheControlsAnswerAndRefuseWhatTheyCannotDo) {
  ASSERT_EQ(h.invoke("media_join", join_args()), (Outcome{true, "null"}));
  EXPECT_TRUE(h.state.media().state().joined);
  auto told = media_events();
  ASSERT_FALSE(told.empty());
  EXPECT_EQ(told.front(), R"({"kind":"joined","room":"room","identity":"me"})");

  const std::string out_of_range = R"({"code":"media","message":"volume must be between 0 and 2"})";
  struct Case {
    const char* command;
    const char* args;
    Outcome outcome;
  } cases[] = {
      {"media_microphone", R"({"on":true})", {true, "true"}},
      {"media_deafen", R"({"deafened":true})", {true, "false"}},  // deafening turns the microphone off
      {"media_deafen", R"({"deafened":false})", {true, "true"}},  // and undeafening gives it back
      {"media_microphone", R"({"on":false})", {true, "false"}},
      {"media_deafen", R"({"deafened":false})", {true, "false"}},
      {"media_volume", R"({"identity":"them","volume":1.5})", {true, "null"}},
      {"media_volume", R"({"identity":"them","volume":0})", {true, "null"}},
      {"media_volume", R"({"identity":"them","volume":2.5})", {false, out_of_range}},
      {"media_volume", R"({"identity":"them","volume":-1})", {false, out_of_range}},
      {"media_video", R"({"identity":"them","source":"camera","on":true})", {true, "null"}},
      {"media_video", R"({"identity":"them","source":"screen","on":false})", {true, "null"}},
      {"media_video",
       R"({"identity":"them","source":"microphone","on":true})",
       {false, R"({"code":"media","message":"source must be camera or screen"})"}},
      {"media_share", R"({"source":"camera","on":false})", {true, "null"}},
      {"media_share",
       R"({"source":"microphone","on":true})",
       {false, R"({"code":"media","message":"source must be camera or screen"})"}},
  };
  for (const auto& c : cases) EXPECT_EQ(h.invoke(c.command, c.args), c.outcome) << c.command << " " << c.args;
  for (const char* bad : {R"({"identity":"them"})", R"({"identity":"them","volume":"loud"})"}) {
    auto o = h.invoke("media_volume", bad);
    EXPECT_FALSE(o.ok) << bad;
    EXPECT_NE(o.json.find("invalid args"), std::string::npos) << o.json;
  }

  EXPECT_EQ(h.invoke("media_leave", "{}"), (Outcome{true, "null"}));
  EXPECT_FALSE(h.state.media().state().engine);
  EXPECT_EQ(h.invoke("media_microphone", R"({"on":true})"),
            (Outcome{false, R"({"code":"media","message":"음성 채널에 연결되어 있지 않습니다."})"}));
}

// A long run of microphone and deafen changes sent in a row, none waiting for the one before,
// takes effect as the same run taken one step at a time: every answer is the microphone as that
// step leaves it, and the last step holds. Were each command run as it came, a mute could
// overtake the unmute sent before it.
TEST_F(MediaCommands, ControlsSentInARowTakeEffectInTheOrderSent) {
  ASSERT_EQ(h.invoke("media_join", join_args()), (Outcome{true, "null"}));
  struct Step {
    const char* command;
    const char* args;
    void (*apply)(media::Controls&);
  };
  const Step steps[] = {
      {"media_microphone", R"({"on":true})", [](media::Controls& c) { c.set_microphone(true); }},
      {"media_deafen", R"({"deafened":true})", [](media::Controls& c) { c.set_deafened(true); }},
      {"media_deafen", R"({"deafened":false})", [](media::Controls& c) { c.set_deafened(false); }},
      {"media_microphone", R"({"on":false})", [](media::Controls& c) { c.set_microphone(false); }},
      {"media_deafen", R"({"deafened":true})", [](media::Controls& c) { c.set_deafened(true); }},
      {"media_microphone", R"({"on":true})", [](media::Controls& c) { c.set_microphone(true); }},
      {"media_deafen", R"({"deafened":false})", [](media::Controls& c) { c.set_deafened(false); }},
      {"media_microphone", R"({"on":false})", [](media::Controls& c) { c.set_microphone(false); }},
      {"media_volume", R"({"identity":"them","volume":0.5})", nullptr},
      {"media_video", R"({"identity":"them","source":"camera","on":true})", nullptr},
  };
  media::Controls in_turn;  // the same run, one step at a time
  std::vector<std::future<Outcome>> answers;
  std::vector<Outcome> expected;
  std::vector<std::string> sent;
  for (int round = 0; round < 100; ++round)  // enough for a run taken as it came to go wrong
    for (const auto& step : steps) {
      if (step.apply) step.apply(in_turn);
      expected.push_back({true, step.apply ? (in_turn.microphone() ? "true" : "false") : "null"});
      answers.push_back(h.send(step.command, step.args));
      sent.push_back(std::string(step.command) + " " + step.args);
    }
  for (std::size_t i = 0; i < answers.size(); ++i) {
    ASSERT_EQ(answers[i].wait_for(std::chrono::seconds(20)), std::future_status::ready) << "step " << i;
    EXPECT_EQ(answers[i].get(), expected[i]) << "step " << i << ": " << sent[i];
  }
  // what holds now is what the last step left: the microphone off, not deafened
  EXPECT_EQ(h.invoke("media_deafen", R"({"deafened":false})"), (Outcome{true, "false"}));
}

// The page's media settings as media_capture sends them.
std::string capture_args(const std::string& microphone, const std::string& output, bool noise_suppression) {
  return R"({"capture":{"audioinput":")" + microphone + R"(","videoinput":"","audiooutput":")" + output +
         R"(","noiseSuppression":)" + (noise_suppression ? "true" : "false") +
         R"(,"echoCancellation":true,"autoGainControl":false}})";
}

TEST_F(MediaCommands, MediaSettingsApplyWhileJoinedAndAFailingDeviceIsNamed) {
  EXPECT_EQ(h.invoke("media_capture", capture_args("", "", false)),
            (Outcome{false, R"({"code":"media","message":"음성 채널에 연결되어 있지 않습니다."})"}));
  ASSERT_EQ(h.invoke("media_join", join_args()), (Outcome{true, "null"}));
  const std::string missing_mic = R"({"code":"media","message":"마이크 장치를 찾을 수 없습니다."})";
  const std::string missing_speaker = R"({"code":"media","message":"스피커 장치를 찾을 수 없습니다."})";
  struct Case {
    const char* what;
    std::string args;
    Outcome outcome;
  } cases[] = {
      {"the same settings", capture_args("", "", false), {true, "null"}},
      {"another microphone", capture_args("qm_mic", "", false), {true, "null"}},
      {"noise suppression on", capture_args("qm_mic", "", true), {true, "null"}},
      {"another output", capture_args("qm_mic", "qm_out", true), {true, "null"}},
      {"a microphone that is gone", capture_args("qm_no_such_mic", "qm_out", true), {false, missing_mic}},
      {"an output that is gone", capture_args("qm_mic", "qm_no_such_out", true), {false, missing_speaker}},
      {"back to the defaults", capture_args("", "", false), {true, "null"}},
  };
  for (const auto& c : cases) {
    auto o = h.invoke("media_capture", c.args);
    EXPECT_EQ(o, c.outcome) << c.what << ": " << o.json;
  }
  EXPECT_TRUE(h.state.media().state().joined) << "a failed switch leaves the room";
  EXPECT_FALSE(h.invoke("media_capture", R"({"capture":{"audioinput":1}})").ok);
}

TEST_F(MediaCommands, AJoinThatFailsAnswersTheEnginesReason) {
  auto args = join_args();
  auto at = args.find(R"("audioinput":"")");
  ASSERT_NE(at, std::string::npos);
  args.replace(at, 15, R"("audioinput":"qm_no_such_mic")");
  EXPECT_EQ(h.invoke("media_join", args),
            (Outcome{false, R"({"code":"media","message":"마이크 장치를 찾을 수 없습니다."})"}));
  EXPECT_FALSE(h.state.media().state().engine);
}

// The session held as a sign-in under way holds it, until let go.
struct SignInUnderWay {
  std::promise<void> holding;
  runtime::WakeSignal finish;
};
runtime::Task<> hold_session(shell::AppState& state, SignInUnderWay& sign_in) {
  auto slot = co_await state.lock_session();
  sign_in.holding.set_value();
  co_await sign_in.finish.wait();
}

// A join that waits for a sign-in still under way lets the room's other commands go ahead: a
// leave meanwhile is answered at once and calls the join off, which then never enters the room.
// Without a leave, the join waits and goes in once the sign-in ends.
TEST_F(MediaCommands, ALeaveDuringAJoinsWaitForTheSignInGoesAheadAndCallsTheJoinOff) {
  for (bool leave : {true, false}) {
    SCOPED_TRACE(leave ? "left meanwhile" : "waited");
    SignInUnderWay sign_in;
    h.rt.spawn_detached(hold_session(h.state, sign_in));
    sign_in.holding.get_future().get();
    auto join = h.send("media_join", join_args());
    if (leave) {
      auto left = h.send("media_leave", "{}");
      ASSERT_EQ(left.wait_for(std::chrono::seconds(20)), std::future_status::ready)
          << "the leave waited for the sign-in";
      EXPECT_EQ(left.get(), (Outcome{true, "null"}));
      EXPECT_EQ(join.wait_for(std::chrono::seconds(0)), std::future_status::timeout) << "the join did not wait";
    }
    sign_in.finish.wake();
    ASSERT_EQ(join.wait_for(std::chrono::seconds(20)), std::future_status::ready);
    if (leave) {
      EXPECT_EQ(join.get(), (Outcome{false, R"({"code":"media","message":"음성 채널 연결이 취소되었습니다."})"}));
      EXPECT_FALSE(h.state.media().state().engine) << "the join went on after the leave";
    } else {
      EXPECT_EQ(join.get(), (Outcome{true, "null"}));
      EXPECT_TRUE(h.state.media().state().joined);
      EXPECT_EQ(h.invoke("media_leave", "{}"), (Outcome{true, "null"}));
    }
  }
}

// Signing out, the window's quit (which takes the session) and another sign-in each leave the room.
TEST_F(MediaCommands, EndingTheSessionLeavesTheRoom) {
  enum class End { SignOut, Quit, AnotherSignIn };
  for (End end : {End::SignOut, End::Quit, End::AnotherSignIn}) {
    SCOPED_TRACE(static_cast<int>(end));
    h.sign_in();
    ASSERT_EQ(h.invoke("media_join", join_args()), (Outcome{true, "null"}));
    ASSERT_TRUE(h.state.media().state().engine);
    switch (end) {
      case End::SignOut:
        h.invoke("logout", "{}");
        break;
      case End::Quit: {
        std::promise<std::optional<shell::Session>> taken;
        h.rt.spawn_detached(testing::take_session(h.state, taken));
        taken.get_future().get();
        break;
      }
      case End::AnotherSignIn:
        h.sign_in();
        break;
    }
    EXPECT_FALSE(h.state.media().state().engine);
  }
  h.sign_out();
  EXPECT_EQ(h.invoke("media_join", join_args()).json, testing::unauthorized_json());
  EXPECT_FALSE(h.state.media().state().engine);
}

}  // namespace
}  // namespace qm::desktop::commands
