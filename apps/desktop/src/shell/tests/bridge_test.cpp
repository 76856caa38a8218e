// The gateway bridge: what each item becomes for the page, the wake-ups it gives, the alerts
// it raises from its cache, and the stored sign-in it forgets when the token is refused.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <future>

#include "shell/bridge.hpp"
#include "wire/json.hpp"

namespace qm::desktop::shell {
namespace {

using namespace std::chrono_literals;
using model::ServerEvent;

const wire::Uuid kMe = *wire::Uuid::parse("0190a1b2-0000-4000-8000-000000000001");
const wire::Uuid kJunho = *wire::Uuid::parse("0190a1b2-0000-4000-8000-000000000002");
// ready() leaves this id out of its member list, so a call from it finds no name in the cache and
// the alert shows 상대방 instead.
const wire::Uuid kStranger = *wire::Uuid::parse("0190a1b2-0000-4000-8000-000000000009");
const wire::Uuid kGeneral = *wire::Uuid::parse("0190a1b2-1000-4000-8000-0000000000c1");
const wire::Uuid kDm = *wire::Uuid::parse("0190a1b2-1000-4000-8000-0000000000d1");

// Sets just the two fields the tests rely on; the rest of the member keeps its defaults.
model::Member member(wire::Uuid id, std::string name) {
  model::Member m;
  m.user.id = id;
  m.user.display_name = std::move(name);
  return m;
}

// Builds the snapshot that gives the bridge its names: the signed-in user, one named channel, one
// direct channel and two members. The direct channel gets no name, which is why alerts from it are
// titled with the author alone.
ServerEvent ready(std::optional<model::DndSchedule> schedule = std::nullopt) {
  model::ReadyPayload snap;
  snap.me.user.id = kMe;
  model::Channel general, dm;
  general.id = kGeneral;
  general.name = "일반";
  dm.id = kDm;
  dm.kind = model::ChannelKind::Dm;
  snap.channels = {general, dm};
  snap.members = {member(kMe, "김민지"), member(kJunho, "박준호")};
  // members[0] is the entry for kMe, so the schedule belongs to the signed-in user. Reordering the
  // list above would give it to somebody else.
  snap.members[0].profile.dnd_schedule = std::move(schedule);
  return ServerEvent{ServerEvent::Ready{std::move(snap)}};
}

// id_tail completes the last group of a UUID, so it must be exactly 12 hex digits; the parse
// result is used unchecked. The author's id stays at its default, so the name in alert titles
// comes from author.name.
ServerEvent message(std::string id_tail, wire::Uuid channel, std::string content) {
  model::Message m;
  m.id = *wire::Uuid::parse("01973c5e-8a00-7000-8000-" + id_tail);
  m.channel_id = channel;
  m.author.name = "박준호";
  m.content = std::move(content);
  return ServerEvent{ServerEvent::MessageCreate{std::move(m)}};
}

// Carries ids and a reason but no text. An alert can only be worded if message() was sent earlier
// with the same tail.
ServerEvent notify(std::string id_tail, wire::Uuid channel, model::NotificationKind reason) {
  return ServerEvent{ServerEvent::Notify{channel, *wire::Uuid::parse("01973c5e-8a00-7000-8000-" + id_tail), reason}};
}

ServerEvent call(wire::Uuid caller, wire::Uuid callee, model::CallStatus status) {
  return ServerEvent{ServerEvent::DmCall{kDm, kDm, caller, callee, status}};
}

// Replaces the time of day alone and leaves the rest of the clock at its defaults. The value is
// captured by copy because the lambda outlives this call.
Clock at(std::chrono::milliseconds local) {
  Clock c;
  c.local_time_of_day = [local] { return local; };
  return c;
}

// Both sinks append to vectors, so a test can check the text and the order of what came out. The
// store has no folder, so its operations fail without touching the disk or the keyring, and the
// time of day stands at noon.
struct Bridge : ::testing::Test {
  std::vector<std::string> page;    // "name payload"
  std::vector<std::string> alerts;  // "title|body|flash"
  BridgeContext ctx{
      Sinks{[this](std::string_view name, std::string json) { page.push_back(std::string(name) + " " + json); },
            [this](std::string t, std::string b, bool f) { alerts.push_back(t + "|" + b + "|" + (f ? "1" : "0")); }},
      SessionStore(std::unexpected(std::string("no folder"))), std::make_shared<runtime::WakeSignal>(),
      std::make_shared<runtime::WakeSignal>(), at(12h)};

  void send(ServerEvent e) { forward_gateway_event(ctx, gateway::GatewayEvent{std::move(e)}); }
  // Whether the signal holds a wake-up (taking it).
  static bool woken(runtime::WakeSignal& s) {
    // Waiting is a coroutine and needs a runtime to run on. The 10 ms limit turns a signal without
    // a wake-up into false instead of a hang.
    runtime::Runtime rt(1, 1);
    std::promise<bool> p;
    auto body = [](runtime::WakeSignal& s, std::promise<bool>& p) -> runtime::Task<> {
      p.set_value(co_await s.wait_for(10ms));
    };
    auto h = rt.spawn(body(s, p));
    // Blocks until the coroutine has stored its answer.
    return p.get_future().get();
  }
};

TEST_F(Bridge, ItemsBecomePageEventsInOrderAndSignalsStayInside) {
  forward_gateway_event(ctx, {gateway::ConnectionStatus::Connecting});
  forward_gateway_event(ctx, {gateway::RetryInfo{3, 4000}});
  model::RtcSignal rtc;
  send(ServerEvent{ServerEvent::Signal{kJunho, kDm, rtc}});
  send(ServerEvent{ServerEvent::ClientConfigChanged{}});
  // Checked before ready() is sent, so this wake-up can only come from the configuration change.
  // Reading a signal also takes its wake-up, which lets the second pair of checks start from empty
  // signals.
  EXPECT_TRUE(woken(*ctx.config_refresh));
  EXPECT_FALSE(woken(*ctx.idle_refresh));
  send(ready());
  EXPECT_TRUE(woken(*ctx.idle_refresh));
  EXPECT_FALSE(woken(*ctx.config_refresh));
  // Five items went in and four came out: the call signal between the two members is not passed to
  // the page.
  ASSERT_EQ(page.size(), 4u);
  EXPECT_EQ(page[0], R"(gateway://status "connecting")");
  EXPECT_EQ(page[1], R"(gateway://retry {"attempt":3,"delay_ms":4000})");
  EXPECT_EQ(page[2], R"(gateway://event {"t":"client_config_changed"})");
  EXPECT_TRUE(page[3].starts_with(R"(gateway://event {"t":"ready","d":{)")) << page[3];
}

TEST_F(Bridge, AlertsFollowTheCache) {
  using model::CallStatus;
  using model::NotificationKind;
  // Channel and member names must be in the cache before the messages and calls below refer to
  // them.
  send(ready());
  // Each 가 takes three bytes in UTF-8, so this text has 250 characters in 750 bytes. The expected
  // body has 200 characters, or 600 bytes, which shows that the cut counts characters and never
  // splits one.
  std::string long_text;
  for (int i = 0; i < 250; ++i) long_text += "가";
  std::string first_200;
  for (int i = 0; i < 200; ++i) first_200 += "가";
  send(message("000000000001", kGeneral, "  점심 먹었어요?"));
  send(message("000000000002", kGeneral, long_text));
  // Blank content with no attachment gives an empty body, while the leading spaces of the first
  // message are kept as they are.
  send(message("000000000003", kDm, "   "));
  struct Case {
    ServerEvent event;
    std::string alert;  // empty: none
  };
  // A call alerts only while it is ringing and only when the callee is the signed-in user; it does
  // not flash, whereas message alerts do. The reason changes the title: Channel adds a suffix in a
  // named channel but not in the direct one, and Thread adds its prefix in both.
  Case cases[] = {
      {call(kJunho, kMe, CallStatus::Ringing), "박준호님의 음성 통화 요청|앱을 열어 통화를 받거나 거절하세요.|0"},
      {call(kStranger, kMe, CallStatus::Ringing), "상대방님의 음성 통화 요청|앱을 열어 통화를 받거나 거절하세요.|0"},
      {call(kJunho, kJunho, CallStatus::Ringing), ""},
      {call(kJunho, kMe, CallStatus::Accepted), ""},
      {notify("000000000001", kGeneral, NotificationKind::Mention), "#일반 · 박준호|  점심 먹었어요?|1"},
      {notify("000000000001", kGeneral, NotificationKind::Channel), "#일반 · 박준호 (@channel)|  점심 먹었어요?|1"},
      {notify("000000000001", kGeneral, NotificationKind::Thread), "주제 대화 · #일반 · 박준호|  점심 먹었어요?|1"},
      {notify("000000000002", kGeneral, NotificationKind::Dm), "#일반 · 박준호|" + first_200 + "|1"},
      {notify("000000000003", kDm, NotificationKind::Channel), "박준호||1"},
      {notify("000000000003", kDm, NotificationKind::Thread), "주제 대화 · 박준호||1"},
      {notify("000000000099", kGeneral, NotificationKind::Dm), ""},  // message not seen
  };
  for (auto& c : cases) {
    alerts.clear();
    std::size_t before = page.size();
    // Keeps the first 40 bytes of the event's JSON as a label for failure messages.
    std::string name(wire::to_json(c.event), 0, 40);
    send(c.event);
    // Holds for the cases without an alert too: deciding against an alert must not keep the event
    // from the page.
    EXPECT_EQ(page.size(), before + 1) << name << ": forwarded either way";
    EXPECT_EQ(alerts, c.alert.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.alert}) << name;
  }
}

TEST_F(Bridge, AttachmentsNameTheBodyAndTheOldestMessageDropsOff) {
  send(ready());
  // The content is a single space, so the body has to come from the attachment's file name.
  auto with_file = message("000000000001", kGeneral, " ");
  std::get<ServerEvent::MessageCreate>(with_file.value).value.attachments.push_back(model::Attachment{});
  std::get<ServerEvent::MessageCreate>(with_file.value).value.attachments.back().filename = "보고서.pdf";
  send(with_file);
  send(notify("000000000001", kGeneral, model::NotificationKind::Mention));
  EXPECT_EQ(alerts, std::vector<std::string>{"#일반 · 박준호|📎 보고서.pdf|1"});
  // With the first message this makes 301, one more than the cache is expected to keep.
  for (int i = 0; i < 300; ++i) {
    // Twelve characters and the terminating NUL: a 1 and eleven padded digits, so i = 299 gives
    // 100000000299. The leading 1 keeps these ids apart from 000000000001.
    char tail[13];
    std::snprintf(tail, sizeof tail, "1%011d", i);
    send(message(tail, kGeneral, "x"));
  }
  alerts.clear();
  send(notify("000000000001", kGeneral, model::NotificationKind::Mention));
  EXPECT_TRUE(alerts.empty()) << "the 301st message pushed the first one out";
  // This is the message from i = 0, now the oldest one left. Finding it shows that only one
  // message was dropped.
  send(notify("100000000000", kGeneral, model::NotificationKind::Mention));
  EXPECT_EQ(alerts.size(), 1u);
}

TEST(DoNotDisturb, ScheduleOverMidnight) {
  using namespace std::chrono;
  struct Case {
    std::string start, end;
    milliseconds now;
    bool active;
  };
  // The start belongs to the span and the end does not: 09:00 is active, 18:00 is not. When the
  // start is later than the end, the span wraps past midnight, so 06:59:59 is active and 07:00 is
  // not. Equal times give an empty span, and a time that does not parse turns the schedule off,
  // even at 23:00.
  const Case cases[] = {
      {"22:00", "07:00", hours(23) + minutes(30), true},
      {"22:00", "07:00", hours(6) + minutes(59) + seconds(59), true},
      {"22:00", "07:00", hours(7), false},
      {"22:00", "07:00", hours(12), false},
      {"09:00", "18:00", hours(9), true},
      {"09:00", "18:00", hours(18), false},
      {"09:00", "09:00", hours(9), false},
      {"10:00pm", "07:00", hours(23), false},
      {"22:00", "7", hours(23), false},
  };
  for (const auto& c : cases) {
    GatewayCache cache;
    cache.my_profile.emplace();
    cache.my_profile->dnd_schedule = model::DndSchedule{c.start, c.end};
    EXPECT_EQ(dnd_active(cache, at(c.now)), c.active) << c.start << "-" << c.end << " at " << c.now.count();
  }
  // No schedule is set here, so dnd_until decides alone: active while it lies ahead, inactive once
  // it has passed.
  GatewayCache until;
  until.my_profile.emplace();
  until.my_profile->dnd_until = wire::Timestamp{4'000'000'000, 0};
  EXPECT_TRUE(dnd_active(until, at(hours(1))));
  until.my_profile->dnd_until = wire::Timestamp{1'000'000'000, 0};
  EXPECT_FALSE(dnd_active(until, at(hours(1))));
}

TEST_F(Bridge, DoNotDisturbSilencesAlertsButNotEvents) {
  // The fixture's clock stands at 12:00, inside this span. The same call raises an alert in
  // AlertsFollowTheCache, where no schedule is set.
  send(ready(model::DndSchedule{"11:00", "13:00"}));
  send(call(kJunho, kMe, model::CallStatus::Ringing));
  EXPECT_TRUE(alerts.empty());
  EXPECT_EQ(page.size(), 2u);
}

TEST(BridgeUnauthorized, ForgetsTheStoredSessionBeforeThePageHearsIt) {
  // mkdtemp overwrites the six X characters in place, so the pattern has to be a writable string.
  std::string pattern = (std::filesystem::temp_directory_path() / "qm-bridge-XXXXXX").string();
  std::filesystem::path root = mkdtemp(pattern.data());
  // The fixture's store cannot save anything, so this test builds its own context. Saving with
  // automatic sign-in puts the token in the credential store, so a Secret Service must be running.
  SessionStore store(root);
  ASSERT_TRUE(store.save_session("https://a.test", "tok-refused", true));
  std::vector<std::string> stored_when_told;
  // Looks into the store at the very moment the page is told. If the session were forgotten only
  // afterwards, the unauthorized line would end in "stored".
  BridgeContext ctx{Sinks{[&](std::string_view name, std::string json) {
                      auto s = store.load_stored_session();
                      stored_when_told.push_back(std::string(name) + " " + json + " " + (s && *s ? "stored" : "none"));
                    }},
                    store, std::make_shared<runtime::WakeSignal>(), std::make_shared<runtime::WakeSignal>()};
  // An ordinary disconnect comes first to show that it leaves the stored session alone.
  forward_gateway_event(ctx, {gateway::ConnectionStatus::Disconnected});
  forward_gateway_event(ctx, {gateway::ConnectionStatus::Unauthorized});
  EXPECT_EQ(stored_when_told, (std::vector<std::string>{R"(gateway://status "disconnected" stored)",
                                                        R"(gateway://status "unauthorized" none)"}));
  std::filesystem::remove_all(root);
}

}  // namespace
}  // namespace qm::desktop::shell
