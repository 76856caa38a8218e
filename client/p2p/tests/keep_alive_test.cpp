// The keep-alive of a direct link: when each end says it, when a silent peer counts as gone,
// and what the data channel's pump takes out of the messages it delivers.
#include <gtest/gtest.h>

#include "p2p/link.hpp"

namespace qm::p2p {
namespace {

using namespace std::chrono_literals;
using Clock = Hearing::Clock;

// One moment of a case: the peer is heard (saying the keep-alive or anything else), or the
// keep-alive is asked what to do.
struct Moment {
  // Offset from the start time that the test adds to it. Within a case the offsets never go
  // backwards.
  std::chrono::milliseconds at;
  // The two expectations below are compared only for Ask; for the heard kinds they are ignored.
  enum { HeardKeepAlive, HeardOther, Ask } what;
  bool say = false;
  bool gone = false;
};

// Times are handed in rather than waited for, so silences of many seconds are tested without
// sleeping.
TEST(KeepAlive, SaysAndJudgesSilenceOnlyOfAPeerThatKeepsAlive) {
  struct Case {
    std::string name;
    LinkSide side;
    std::vector<Moment> moments;
  };
  // Rows written in terms of the limit follow it when it changes. The row that hears data at 20000
  // ms and asks at 30000 ms does not: it needs a limit of at least 10 s, and proves that data
  // counts only while the limit is under 30 s.
  const auto limit = std::chrono::duration_cast<std::chrono::milliseconds>(kSilenceLimit);
  // Both boundaries are pinned. Having spoken at 2000 ms, the receiver is quiet at 3999 and speaks
  // at the next ask, 4100. Silence of exactly the limit is still allowed: a peer last heard at
  // limit - 5000 is present at 2 * limit - 5000 and gone one millisecond later. A step that finds
  // the peer gone says nothing.
  const Case cases[] = {
      {"the receiver says it at once and then every interval",
       LinkSide::Receiver,
       {{0ms, Moment::Ask, true},
        {1999ms, Moment::Ask},
        {2000ms, Moment::Ask, true},
        {3999ms, Moment::Ask},
        {4100ms, Moment::Ask, true}}},
      {"the sender keeps quiet until the receiver says it, then answers at once",
       LinkSide::Sender,
       {{0ms, Moment::Ask},
        {9000ms, Moment::HeardOther},
        {9000ms, Moment::Ask},
        {9500ms, Moment::HeardKeepAlive},
        {9500ms, Moment::Ask, true},
        {11000ms, Moment::Ask},
        {11500ms, Moment::Ask, true}}},
      {"a peer that kept alive and fell silent is gone once the limit has passed",
       LinkSide::Receiver,
       {{0ms, Moment::HeardKeepAlive}, {limit, Moment::Ask, true}, {limit + 1ms, Moment::Ask, false, true}}},
      {"a peer paused for less than the limit is not gone, and its silence counts from its return",
       LinkSide::Sender,
       {{0ms, Moment::HeardKeepAlive},
        {limit - 5000ms, Moment::HeardOther},
        {limit, Moment::Ask, true},
        {2 * limit - 5000ms, Moment::Ask, true},
        {2 * limit - 4999ms, Moment::Ask, false, true}}},
      {"data counts as much as the keep-alive",
       LinkSide::Receiver,
       {{0ms, Moment::HeardKeepAlive}, {20000ms, Moment::HeardOther}, {30000ms, Moment::Ask, true}}},
      {"a peer that never says it (an older one) is never gone, however long it is silent",
       LinkSide::Receiver,
       {{0ms, Moment::HeardOther}, {0ms, Moment::Ask, true}, {10 * limit, Moment::Ask, true}}},
  };
  const auto start = Clock::now();
  for (const auto& c : cases) {
    // A fresh pair for each case, so nothing heard or said in one case carries into the next. The
    // test feeds the same object that the keep-alive consults.
    auto hearing = std::make_shared<Hearing>();
    KeepAlive keep_alive(c.side, hearing);
    for (const auto& m : c.moments) {
      const auto when = start + m.at;
      if (m.what != Moment::Ask) {
        hearing->heard(m.what == Moment::HeardKeepAlive, when);
        continue;
      }
      // Asked once per moment and kept, since asking has an effect: a step that says the
      // keep-alive starts the interval for the following asks.
      auto step = keep_alive.at(when, kKeepAliveInterval, kSilenceLimit);
      EXPECT_EQ(step.say, m.say) << c.name << " at " << m.at.count() << " ms";
      EXPECT_EQ(step.gone, m.gone) << c.name << " at " << m.at.count() << " ms";
    }
  }
}

// A data channel whose messages the test delivers through the handlers the pump installs.
class FakeChannel final : public DataChannel {
 public:
  // Public so that the test can play the remote end by calling the handlers itself.
  Handlers handlers;
  void set_handlers(Handlers h) override { handlers = std::move(h); }
  // Completes before returning, so a sender is never left waiting on this channel.
  void send_text(std::string, RtcDone<> done) override { done({}); }
  void send_binary(std::vector<std::uint8_t>, RtcDone<> done) override { done({}); }
  void close() override {}
};

// Copies the payload into a string, so text and binary events compare the same way.
std::string text_of(const PeerEvent& e) {
  auto p = e.payload();
  return {p.begin(), p.end()};
}

TEST(KeepAlive, ThePumpHearsEveryMessageAndDeliversAllButTheKeepAlive) {
  auto channel = std::make_shared<FakeChannel>();
  auto hearing = std::make_shared<Hearing>();
  // The handlers are in place once this returns, so the test can call them straight away.
  auto inbox = pump_data_channel(channel, hearing);
  const std::string header = R"({"type":"header","filename":"a","size":1,"progress":true})";
  // Differs from the keep-alive by one trailing space, which would expose a prefix or trimmed
  // comparison.
  const std::string near_miss = std::string(kKeepAlive) + " ";

  channel->handlers.text(header);
  EXPECT_FALSE(hearing->keeps_alive());
  // Taken after the header was delivered, so the check on the last hearing can pass only if the
  // keep-alive itself refreshed it.
  const auto before = Clock::now();
  channel->handlers.text(std::string(kKeepAlive));
  EXPECT_TRUE(hearing->keeps_alive());
  EXPECT_GE(hearing->last(), before);
  channel->handlers.binary({1, 2, 3});
  channel->handlers.text(near_miss);  // only the exact text is the keep-alive
  channel->handlers.closed();

  struct Expected {
    PeerEvent::Kind kind;
    std::string payload;
  };
  // The keep-alive was delivered between the header and the bytes, yet has no entry here. The near
  // miss does, as an ordinary control message.
  const Expected expected[] = {{PeerEvent::Kind::Control, header},
                               {PeerEvent::Kind::Data, "\x01\x02\x03"},
                               {PeerEvent::Kind::Control, near_miss},
                               {PeerEvent::Kind::Closed, ""}};
  for (const auto& e : expected) {
    bool ended = false;
    // Taken without waiting: the handlers ran on this thread, so their events must already be
    // queued, in order of delivery.
    auto event = inbox.try_take(&ended);
    ASSERT_TRUE(event) << e.payload;
    EXPECT_EQ(event->kind, e.kind) << e.payload;
    EXPECT_EQ(text_of(*event), e.payload);
  }
  // Nothing may be left over, which would also reveal a keep-alive queued out of place.
  EXPECT_FALSE(inbox.ready());
}

}  // namespace
}  // namespace qm::p2p
