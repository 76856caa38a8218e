// The demo's voice joins against a media server of its own: the join answers that server's
// address with a token it lets in, for the caller in the channel's room, where the second
// member already sits publishing his microphone; a guest's join is a grant for the guest; a
// moderator's removal reaches the media room; leaving the media room for good ends the seat
// there, a lost connection resumed in time does not.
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
  void SetUp() override { open_rooms(media::MediaOptions{}.resume_window); }
  void open_rooms(std::chrono::milliseconds resume_window) {
    auto started = media::MediaServer::start({.resume_window = resume_window});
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

  struct Entered {
    std::string sid, token;
  };
  // Joins the meeting room through the demo as the holder of `session` and opens its media room.
  Entered enter(const std::string& session, MediaClient& media) {
    auto joined =
        call_as(session, "POST", "/channels/" + std::string(workspace::kVoice) + "/voice/join", parse_json("{}"));
    EXPECT_TRUE(joined) << joined.error().debug();
    if (!joined) return {};
    EXPECT_FALSE(media.open(rooms->port(), text(*joined, "token")));
    auto join = media.read();
    EXPECT_TRUE(join.has_join());
    return {join.join().participant().sid(), text(*joined, "token")};
  }
  bool seated(const std::string& user) {
    auto seat = demo->store->get("voice_participants", user);
    return seat && text(*seat, "channel_id") == workspace::kVoice;
  }
};

livekit::SignalRequest leave_request() {
  livekit::SignalRequest leave;
  leave.mutable_leave()->set_reason(livekit::CLIENT_INITIATED);
  leave.mutable_leave()->set_action(livekit::LeaveRequest::DISCONNECT);
  return leave;
}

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

// However the guest leaves the media room for good, everyone is told it left the meeting room
// and its seat there is gone; the user and the second member stay.
TEST_F(DemoVoiceMedia, LeavingTheMediaRoomEndsTheSeatInTheChannel) {
  const auto& guest = demo->guests.at(0);
  struct Case {
    const char* name;
    std::function<void(MediaClient&)> leave;
  };
  const Case cases[] = {
      {"a leave message", [](MediaClient& c) { c.send(leave_request()); }},
      {"a message the server refuses",
       [](MediaClient& c) {
         c.ws.text(true);
         c.ws.write(media::testing::asio::buffer(std::string("hello")));
       }},
      {"a removal in the media room",
       [&](MediaClient&) { rooms->remove(guest.user_id, std::string(workspace::kVoice)); }},
  };
  MediaClient mine;
  enter(token(), mine);
  auto events = listen();
  for (const auto& c : cases) {
    MediaClient theirs;
    enter(guest.token, theirs);
    ASSERT_TRUE(seated(guest.user_id)) << c.name;
    c.leave(theirs);
    theirs.closed();  // read to the end, as a client does
    auto left = events->next_of("voice_leave");
    ASSERT_TRUE(left) << c.name;
    EXPECT_EQ(text(*left, "user_id"), guest.user_id) << c.name;
    EXPECT_EQ(text(*left, "channel_id"), workspace::kVoice) << c.name;
    EXPECT_FALSE(seated(guest.user_id)) << c.name;
    EXPECT_TRUE(seated(std::string(Demo::me()))) << c.name;
    EXPECT_TRUE(seated(std::string(workspace::kJunho))) << c.name;
  }
}

// A participant still in the media room keeps the seat: after a lost connection resumed within
// the window, or a second join of the same identity that replaced the first. The next leave the
// demo announces is the user's own, sent after either.
TEST_F(DemoVoiceMedia, StayingInTheMediaRoomKeepsTheSeat) {
  const auto& guest = demo->guests.at(0);
  auto events = listen();
  struct Case {
    const char* name;
    std::function<void(MediaClient& first, const Entered& entered, MediaClient& again)> stay;
  };
  const Case cases[] = {
      {"signalling lost and resumed",
       [&](MediaClient&, const Entered& entered, MediaClient& again) {
         ASSERT_TRUE(rooms->drop_signalling(guest.user_id, std::string(workspace::kVoice)));
         ASSERT_FALSE(again.open(rooms->port(), entered.token, nullptr, "&reconnect=1&sid=" + entered.sid));
         EXPECT_TRUE(again.read().has_reconnect());
       }},
      {"the same guest joining again",
       [&](MediaClient& first, const Entered&, MediaClient& again) {
         enter(guest.token, again);
         EXPECT_EQ(first.closed(), media::testing::websocket::close_code::normal);
       }},
  };
  for (const auto& c : cases) {
    MediaClient first, again, mine;
    c.stay(first, enter(guest.token, first), again);
    enter(token(), mine);
    mine.send(leave_request());
    mine.closed();
    auto left = events->next_of("voice_leave");
    ASSERT_TRUE(left) << c.name;
    EXPECT_EQ(text(*left, "user_id"), Demo::me()) << c.name;
    EXPECT_TRUE(seated(guest.user_id)) << c.name;
  }
}

class DemoVoiceMediaShortWait : public DemoVoiceMedia {
 protected:
  void SetUp() override { open_rooms(std::chrono::milliseconds(1)); }
};

// A lost connection not resumed within the window is a leave.
TEST_F(DemoVoiceMediaShortWait, ALostConnectionNotResumedEndsTheSeat) {
  const auto& guest = demo->guests.at(0);
  auto events = listen();
  MediaClient theirs;
  enter(guest.token, theirs);
  ASSERT_TRUE(rooms->drop_signalling(guest.user_id, std::string(workspace::kVoice)));
  auto left = events->next_of("voice_leave");
  ASSERT_TRUE(left);
  EXPECT_EQ(text(*left, "user_id"), guest.user_id);
  EXPECT_FALSE(seated(guest.user_id));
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
