// The demo's guests: more members, each signed in with a session of their own, in the
// workspace and its channels only for a start that asks for them.

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "demo_fixture.hpp"
#include "testserver/demo/directory.hpp"
#include "testserver/workspace.hpp"

namespace qm::testserver::demo {
namespace {

using testing::DemoServer;

// Restarts the fixture's demo with a chosen guest count and compares the set of member ids before
// and after. SetUp has already started a fresh demo without guests, so ids read first in a test
// are the baseline. Each restart replaces `demo` and its guest list, so a test copies what it
// still needs from the earlier one. Requests then go out with a guest's own token, which shows
// whether that session still counts.
class DemoGuests : public DemoServer {
 protected:
  void start_with(std::size_t guests, bool fresh) {
    start(fresh, {.colleague = false, .clock = false, .guests = guests});
  }
  std::set<std::string> member_ids() {
    std::set<std::string> out;
    for (const auto& m : members(*demo->demo)) out.insert(text(*member(m, "user"), "id"));
    return out;
  }
  // A space fails too: it is the ASCII byte 0x20, so only an unspaced name passes.
  static bool korean(const std::string& name) {
    // a Hangul name has no ASCII byte in UTF-8 (a romanised or empty one would)
    return !name.empty() && std::all_of(name.begin(), name.end(), [](char c) { return (c & 0x80) != 0; });
  }
};

TEST_F(DemoGuests, EachGuestIsAMemberOfTheWorkspaceAndItsChannelsSignedInAsThemselves) {
  auto before = member_ids();
  start_with(2, true);
  // Fatal, because the next lines index both guests.
  ASSERT_EQ(demo->guests.size(), 2u);
  EXPECT_NE(demo->guests[0].user_id, demo->guests[1].user_id);
  EXPECT_NE(demo->guests[0].token, demo->guests[1].token);
  auto after = member_ids();
  EXPECT_EQ(after.size(), before.size() + 2);
  for (const auto& g : demo->guests) {
    SCOPED_TRACE(g.name);
    EXPECT_FALSE(before.contains(g.user_id));
    EXPECT_TRUE(after.contains(g.user_id));
    EXPECT_TRUE(korean(g.name)) << g.name;
    auto me = call_as(g.token, "GET", "/users/@me");
    ASSERT_TRUE(me) << me.error().debug();
    EXPECT_EQ(text(*member(*me, "user"), "id"), g.user_id);
    EXPECT_EQ(text(*member(*me, "user"), "display_name"), g.name);
    for (auto channel : {workspace::kVoice, workspace::kGeneral}) {
      auto in = call_as(g.token, "GET", "/channels/" + std::string(channel) + "/members");
      ASSERT_TRUE(in) << in.error().debug();
      const auto& list = in->as<Value::Array>();
      EXPECT_TRUE(std::any_of(list.begin(), list.end(), [&](const Value& m) {
        return text(m, "user_id") == g.user_id;
      })) << channel;
    }
    // not in the account's direct message with 박준호
    auto dm = call_as(g.token, "GET", "/channels/" + std::string(workspace::kDm) + "/members");
    // The guest may read this list although it does not hold them; the check is on its content,
    // not on a refusal.
    ASSERT_TRUE(dm) << dm.error().debug();
    const auto& people = dm->as<Value::Array>();
    EXPECT_FALSE(
        std::any_of(people.begin(), people.end(), [&](const Value& m) { return text(m, "user_id") == g.user_id; }));
  }
}

TEST_F(DemoGuests, AStartWithoutGuestsHasNoneAndEndsTheSessionsOfAnEarlierStartsGuests) {
  auto seeded = member_ids();
  EXPECT_TRUE(demo->guests.empty());
  start_with(3, false);
  ASSERT_EQ(demo->guests.size(), 3u);
  // A copy, since the next start destroys the demo that holds this list.
  auto earlier = demo->guests;
  // fewer guests: the one beyond them leaves, and every earlier session ends
  start_with(2, false);
  ASSERT_EQ(demo->guests.size(), 2u);
  // Guests do not pile up over starts on one home: 3 and then 2 leave the seeded members plus 2,
  // not plus 5.
  EXPECT_EQ(member_ids().size(), seeded.size() + 2);
  EXPECT_FALSE(member_ids().contains(earlier[2].user_id));
  for (const auto& g : earlier) {
    auto refused = call_as(g.token, "GET", "/users/@me");
    // api_error gives null for a success and for a failure without an error record, so this guards
    // the status read below.
    ASSERT_TRUE(api_error(refused)) << g.name;
    EXPECT_EQ(api_error(refused)->status, 401);
  }
  EXPECT_TRUE(call_as(demo->guests[1].token, "GET", "/users/@me"));
  start_with(0, false);
  EXPECT_TRUE(demo->guests.empty());
  EXPECT_EQ(member_ids(), seeded);
  // The first use of the account's own session in this test, so the sign-in happens on the last
  // server started.
  auto voice = call("GET", "/channels/" + std::string(workspace::kVoice) + "/members");
  ASSERT_TRUE(voice);
  for (const auto& m : voice->as<Value::Array>()) EXPECT_TRUE(seeded.contains(text(m, "user_id")));
}

TEST_F(DemoGuests, MoreGuestsThanTheDemoHasNamesAreRefused) {
  stop();
  auto s = TestServer::start({.base_folder = home.path, .lifetime = std::chrono::seconds(60)});
  ASSERT_TRUE(s) << s.error();
  // Called directly because start() treats a refusal as a test failure. One above kMostGuests is
  // the smallest count that must be refused.
  auto refused = start_demo(**s, {.home = home.path, .clock = false, .guests = kMostGuests + 1});
  ASSERT_FALSE(refused);
  EXPECT_NE(refused.error().find("guests"), std::string::npos) << refused.error();
  (*s)->stop();
}

}  // namespace
}  // namespace qm::testserver::demo
