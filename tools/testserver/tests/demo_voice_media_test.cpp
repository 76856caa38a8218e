// The demo's voice joins against a media server of its own: the join answers that server's
// address with a token it lets in, for the caller in the channel's room, where the second
// member already sits publishing his microphone; a guest's join is a grant for the guest; a
// moderator's removal reaches the media room.
#include "media_client.hpp"
// (first: it brings the WebSocket headers)

#include <set>

#include "demo_fixture.hpp"
#include "testserver/media/media_server.hpp"
#include "testserver/workspace.hpp"

namespace qm::testserver::demo::testing {
namespace {

using media::testing::MediaClient;

class DemoVoiceMedia : public DemoServer {
 protected:
  void SetUp() override {
    auto started = media::MediaServer::start();
    ASSERT_TRUE(started) << started.error();
    rooms = std::move(*started);
    ASSERT_TRUE(rooms->add_tone(std::string(workspace::kJunho), "박준호", std::string(workspace::kVoice), 330));
    start(true, {.colleague = false, .clock = false, .media = media_rooms(*rooms), .guests = 1});
  }
  void TearDown() override {
    stop();
    rooms.reset();
  }
  std::unique_ptr<media::MediaServer> rooms;
};

TEST_F(DemoVoiceMedia, AJoinLetsTheCallerIntoTheChannelsRoomWithTheSecondMember) {
  auto joined = call("POST", "/channels/" + std::string(workspace::kVoice) + "/voice/join", parse_json("{}"));
  ASSERT_TRUE(joined);
  EXPECT_EQ(text(*joined, "url"), rooms->url());
  EXPECT_EQ(member(*joined, "stand_in"), nullptr);

  MediaClient client;
  ASSERT_FALSE(client.open(rooms->port(), text(*joined, "token")));
  auto join = client.read();
  ASSERT_TRUE(join.has_join());
  EXPECT_EQ(join.join().participant().identity(), Demo::me());
  EXPECT_EQ(join.join().room().name(), workspace::kVoice);
  ASSERT_EQ(join.join().other_participants_size(), 1);
  const auto& junho = join.join().other_participants(0);
  EXPECT_EQ(junho.identity(), workspace::kJunho);
  EXPECT_EQ(junho.name(), "박준호");
  ASSERT_EQ(junho.tracks_size(), 1);
  EXPECT_EQ(junho.tracks(0).type(), livekit::AUDIO);
  EXPECT_EQ(junho.tracks(0).source(), livekit::TrackSource::MICROPHONE);
  EXPECT_FALSE(junho.tracks(0).muted());
}

TEST_F(DemoVoiceMedia, AGuestsJoinIsAGrantForTheGuestBesideTheUser) {
  const std::string path = "/channels/" + std::string(workspace::kVoice) + "/voice/join";
  ASSERT_EQ(demo->guests.size(), 1u);
  const auto& guest = demo->guests[0];
  auto mine = call("POST", path, parse_json("{}"));
  ASSERT_TRUE(mine);
  MediaClient user;
  ASSERT_FALSE(user.open(rooms->port(), text(*mine, "token")));
  ASSERT_TRUE(user.read().has_join());

  auto theirs = call_as(guest.token, "POST", path, parse_json("{}"));
  ASSERT_TRUE(theirs) << theirs.error().debug();
  EXPECT_EQ(text(*theirs, "url"), rooms->url());
  EXPECT_NE(text(*theirs, "token"), text(*mine, "token"));
  MediaClient client;
  ASSERT_FALSE(client.open(rooms->port(), text(*theirs, "token")));
  auto join = client.read();
  ASSERT_TRUE(join.has_join());
  EXPECT_EQ(join.join().participant().identity(), guest.user_id);
  EXPECT_EQ(join.join().participant().name(), guest.name);
  EXPECT_EQ(join.join().room().name(), workspace::kVoice);
  std::set<std::string> others;
  for (const auto& p : join.join().other_participants()) others.insert(p.identity());
  EXPECT_EQ(others, (std::set<std::string>{std::string(workspace::kJunho), std::string(Demo::me())}));
  // the service seats the guest in the room as it does the user
  auto seat = demo->store->get("voice_participants", guest.user_id);
  ASSERT_TRUE(seat);
  EXPECT_EQ(text(*seat, "channel_id"), workspace::kVoice);
  // a start again with the same guest: it sits nowhere until it joins
  rooms->remove(guest.user_id, std::string(workspace::kVoice));
  start(false, {.colleague = false, .clock = false, .media = media_rooms(*rooms), .guests = 1});
  EXPECT_FALSE(demo->store->get("voice_participants", demo->guests.at(0).user_id));
  EXPECT_TRUE(demo->store->get("voice_participants", std::string(workspace::kJunho)));
}

TEST_F(DemoVoiceMedia, AModeratorsRemovalEndsTheParticipantsMediaConnection) {
  const std::string room = "/channels/" + std::string(workspace::kVoice) + "/voice";
  auto joined = call("POST", room + "/join", parse_json("{}"));
  ASSERT_TRUE(joined);
  MediaClient client;
  ASSERT_FALSE(client.open(rooms->port(), text(*joined, "token")));
  ASSERT_TRUE(client.read().has_join());
  ASSERT_TRUE(call("DELETE", room + "/participants/" + std::string(Demo::me())));
  livekit::SignalResponse leave;
  do leave = client.read();  // 박준호's tone makes him a speaker meanwhile
  while (leave.has_speakers_changed());
  ASSERT_TRUE(leave.has_leave());
  EXPECT_EQ(leave.leave().reason(), livekit::PARTICIPANT_REMOVED);
  EXPECT_FALSE(leave.leave().can_reconnect());
  EXPECT_EQ(client.closed(), media::testing::websocket::close_code::normal);
}

TEST_F(DemoVoiceMedia, ATextChannelsVoiceChatIsARoomOfItsOwn) {
  // a text channel's voice chat gets a room of its own
  auto joined = call("POST", "/channels/" + std::string(workspace::kGeneral) + "/voice/join", parse_json("{}"));
  ASSERT_TRUE(joined);
  MediaClient client;
  ASSERT_FALSE(client.open(rooms->port(), text(*joined, "token")));
  auto join = client.read();
  ASSERT_TRUE(join.has_join());
  EXPECT_EQ(join.join().room().name(), workspace::kGeneral);
  EXPECT_EQ(join.join().other_participants_size(), 0);
}

}  // namespace
}  // namespace qm::testserver::demo::testing
