// The desktop's own commands through the real dispatch, with a recording desktop in place of
// the window, tray and notification server.

#include <gtest/gtest.h>

#include <fstream>
#include <mutex>
#include <sstream>
#include <vector>

#include "commands/tests/harness.hpp"
#include "context/build_info.hpp"
#include "tests/support/canonical_json.hpp"

namespace qm::desktop::commands {
namespace {

// Records what the commands ask of it and answers from fields a test changes between calls.
// `server` drives both the permission text and the notification result, so one switch makes
// `notification_status` and `test_notification` see the same absent server.
struct FakeDesktop : shell::Desktop {
  std::mutex m;
  std::vector<std::uint32_t> counts;
  std::vector<std::tuple<std::string, std::string, bool>> shown;
  std::optional<std::string> unread_failure;
  bool server = true;
  std::string permission = "enabled";  // what the desktop says while a server answers
  bool settings = true;

  // The count is recorded before the failure is looked at, so a call that fails still adds to
  // `counts`.
  std::expected<void, std::string> set_tray_unread(std::uint32_t count) override {
    std::lock_guard lock(m);
    counts.push_back(count);
    if (unread_failure) return std::unexpected(*unread_failure);
    return {};
  }
  // The view points into `permission`, so it holds only until a test assigns that field again.
  std::string_view notification_permission() override {
    if (!server) return "unknown";
    return permission;
  }
  bool show_notification(const std::string& t, const std::string& b, bool im) override {
    std::lock_guard lock(m);
    // Recorded even when `server` is false: `shown` holds the attempts, not the successes.
    shown.emplace_back(t, b, im);
    return server;
  }
  bool open_notification_settings() override { return settings; }
};

struct DesktopCommands : ::testing::Test {
  testing::Harness h{false};
  FakeDesktop fake;
  // The context keeps a plain pointer to the fake, which lets a test set it to null to play a
  // missing window.
  void SetUp() override { h.ctx.desktop = &fake; }
};

TEST_F(DesktopCommands, TrayUnreadTakesAnUnsignedCount) {
  // 4294967295 is the largest `std::uint32_t`, and one more is refused. A refusal only has to
  // mention `count` here; the exact texts are pinned in the dispatch tests.
  struct Case {
    std::string_view args;
    bool ok;
  } cases[] = {{R"({"count":7})", true},   {R"({"count":0})", true},           {R"({"count":4294967295})", true},
               {R"({"count":-1})", false}, {R"({"count":4294967296})", false}, {R"({"count":"3"})", false},
               {R"({})", false},           {R"({"count":1.5})", false}};
  for (const auto& c : cases) {
    auto out = h.invoke("set_tray_unread", c.args);
    EXPECT_EQ(out.ok, c.ok) << c.args << " -> " << out.json;
    if (!c.ok) {
      EXPECT_NE(out.json.find("count"), std::string::npos) << out.json;
    }
  }
  // Eight calls leave three entries, so a refused argument never reaches the desktop. This
  // comparison has to precede the failing call below, which would append a 2.
  EXPECT_EQ(fake.counts, (std::vector<std::uint32_t>{7, 0, 4294967295u}));

  fake.unread_failure = "tray unavailable";
  EXPECT_EQ(h.invoke("set_tray_unread", R"({"count":2})"), (Outcome{false, R"("tray unavailable")"}));
  h.ctx.desktop = nullptr;
  EXPECT_EQ(h.invoke("set_tray_unread", R"({"count":2})"), (Outcome{false, R"("main window unavailable")"}));
}

TEST_F(DesktopCommands, NotificationCommandsAnswerTheirFixedTexts) {
  // Either value of `request` gets the same answer; the flag does not alter what is reported.
  for (auto request : {"true", "false"})
    EXPECT_EQ(h.invoke("notification_status", std::string(R"({"request":)") + request + "}"),
              (Outcome{true, R"({"platform":"linux","permission":"enabled"})"}));
  EXPECT_EQ(h.invoke("test_notification", "{}"), (Outcome{true, "null"}));
  ASSERT_EQ(fake.shown.size(), 1u);
  EXPECT_EQ(fake.shown[0], std::make_tuple(std::string("Vantrel Vedov"),
                                           std::string("테스트 알림입니다. 이 PC에서 알림을 받을 수 있습니다."), true));
  EXPECT_EQ(h.invoke("open_notification_settings", "{}"), (Outcome{true, "null"}));
  // Changed while `server` is still true, since without a server the fake would answer "unknown"
  // and hide it.
  fake.permission = "denied";
  EXPECT_EQ(h.invoke("notification_status", R"({"request":false})"),
            (Outcome{true, R"({"platform":"linux","permission":"denied"})"}));

  // `permission` stays "denied" from above, yet the answer becomes "unknown": the missing server
  // takes precedence.
  fake.server = false;
  fake.settings = false;
  EXPECT_EQ(h.invoke("notification_status", R"({"request":false})"),
            (Outcome{true, R"({"platform":"linux","permission":"unknown"})"}));
  EXPECT_EQ(h.invoke("test_notification", "{}"), (Outcome{false, R"("알림을 요청하지 못했습니다.")"}));
  EXPECT_EQ(h.invoke("open_notification_settings", "{}"),
            (Outcome{false, R"("시스템 설정을 열 수 없습니다. 알림 설정에서 Vantrel Vedov를 확인해 주세요.")"}));
  EXPECT_FALSE(h.invoke("notification_status", R"({"request":"yes"})").ok);
}

// The interface's examples of these commands are what they answer: with a notification server
// for every example but the one that names its absence.
TEST_F(DesktopCommands, TheInterfaceExamplesAreTheAnswers) {
  for (const char* command :
       {"set_tray_unread", "notification_status", "test_notification", "open_notification_settings"}) {
    std::ifstream in(std::string(QM_SOURCE_DIR) + "/tests/fixtures/contract/commands/" + command + ".json");
    std::stringstream text;
    text << in.rdbuf();
    auto doc = wire::parse_value(text.str());
    ASSERT_TRUE(doc) << command;
    // Points into `doc`, so it is usable only within this pass of the loop.
    const wire::Value* cases = nullptr;
    for (const auto& [k, v] : doc->as<wire::Value::Object>())
      if (k == "cases") cases = &v;
    // An empty list would let the loop below pass without having checked anything.
    ASSERT_TRUE(cases && !cases->as<wire::Value::Array>().empty()) << command;
    for (const auto& one : cases->as<wire::Value::Array>()) {
      std::string name, args, answer;
      for (const auto& [k, v] : one.as<wire::Value::Object>()) {
        if (k == "name") name = v.as<std::string>();
        // `invoke` takes text, so the parsed arguments are written back out; an example without
        // `args` sends an empty text.
        if (k == "args") wire::write_value(args, v);
        // The expected and the actual answer go through the same canonical form before they are
        // compared as strings.
        if (k == "answer") answer = qm::testing::canonical(v);
      }
      // Set anew for each example, because the one fake serves all four commands and would
      // otherwise stay without a server.
      fake.server = name != "no notification server";
      auto out = h.invoke(command, args);
      EXPECT_TRUE(out.ok) << command << "/" << name << " -> " << out.json;
      EXPECT_EQ(qm::testing::canonical(*wire::parse_value(out.json)), answer) << command << "/" << name;
    }
  }
}

TEST(BuildInfo, ServerAddressesAreTrimmed) {
  // Outer blanks go first, then trailing slashes, each once: " /// " becomes "///", then empty,
  // and is reported as no server. "/ /" has no outer blanks and loses its last slash; the blank
  // this exposes stays, giving "/ ".
  struct Case {
    std::optional<std::string> given;
    std::optional<std::string> reported;
  } cases[] = {
      {std::nullopt, std::nullopt},
      {"https://chat.quillmere.test", "https://chat.quillmere.test"},
      {"  https://chat.quillmere.test///  ", "https://chat.quillmere.test"},
      {"", std::nullopt},
      {" \t ", std::nullopt},
      {" /// ", std::nullopt},
      {"/ /", "/ "},
  };
  for (const auto& c : cases) {
    shell::AppState state({}, c.given);
    api::LoginChoice choice;
    runtime::Runtime rt{1, 1};
    shell::Pending pending;
    Context ctx{rt, state, choice, pending};
    Invocation inv;
    inv.command = "build_info";
    // Called directly rather than through dispatch, as the only input that varies is the address
    // given to the state.
    auto out = build_info(ctx, inv);
    ASSERT_TRUE(out.ok);
    auto info = wire::from_text<context::BuildInfo>(out.json);
    ASSERT_TRUE(info) << out.json;
    // A literal, so it has to change together with the version the build reports.
    EXPECT_EQ(info->version, "1.7.0");
    EXPECT_EQ(info->default_server, c.reported) << out.json;
  }
}

}  // namespace
}  // namespace qm::desktop::commands
