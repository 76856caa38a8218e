// The decoders of opened frames: presence batches, rosters and server event text.

#include <gtest/gtest.h>

#include "frame_fixtures.hpp"
#include "gateway/frames.hpp"

namespace qm::gateway {
namespace {

using namespace fixtures;

// A text that does not parse fails the calling test but does not stop it.
wire::Uuid uuid(std::string_view text) {
  wire::Uuid u;
  EXPECT_TRUE(wire::Uuid::parse_hyphenated(text, u));
  return u;
}

// Covers surrounding whitespace, a braced upper-case UUID and the same user twice: the batch keeps
// both entries in their order, the later one not replacing the earlier.
TEST(PresenceBatch, DecodesPairsInOrderWhateverTheUuidForm) {
  std::string json = std::string(" [[\"") + std::string(kUserA) + "\",true],[\"{" +
                     "0190A1B2-0000-4000-8000-00000000000B" + "}\",false],[\"" + std::string(kUserA) +
                     "\",false]] \r\n\t";
  auto batch = decode_presence_batch(bytes_of(json));
  ASSERT_TRUE(batch) << batch.error().text();
  std::vector<PresenceEntry> expected{{uuid(kUserA), true}, {uuid(kUserB), false}, {uuid(kUserA), false}};
  EXPECT_EQ(*batch, expected);

  // An empty array is a valid batch with no entries, unlike empty input, which the next test
  // expects to be refused.
  auto empty = decode_presence_batch(bytes_of("[]"));
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->empty());
}

// A single bad item refuses the whole batch, so no entry of a partly readable one gets through.
// The flag must be a JSON boolean: 1, "true" and null are all refused.
TEST(PresenceBatch, RefusesTheWholeBatchForAnyFault) {
  std::string a(kUserA);
  const std::string cases[] = {
      "",                                             // nothing after the magic
      "{}",                                           // not an array
      "[[\"" + a + "\",true,1]]",                     // a third element
      "[{\"id\":\"" + a + "\",\"online\":true}]",     // an object item
      "[[\"" + a + "\",1]]",                          // a number for the flag
      "[[\"" + a + "\",\"true\"]]",                   // a string for the flag
      "[[\"" + a + "\",null]]",                       // null for the flag
      "[[\"not-a-uuid\",true]]",                      // not a UUID
      "[[\"" + a + "\"]]",                            // one element
      "[[\"" + a + "\",true]",                        // cut short
      "[[\"" + a + "\",true]] x",                     // trailing characters
      "[[\"" + a + "\",true]][]",                     // a second value
      std::string(200, '[') + std::string(200, ']'),  // too deep
  };
  for (const auto& c : cases) EXPECT_FALSE(decode_presence_batch(bytes_of(c))) << c;
}

// A batch entry carries only a user and an online flag, so the event built from it has auto_away
// false even for a user who is online.
TEST(PresenceBatch, BecomesPresenceUpdatesNeverAway) {
  auto event = presence_event(PresenceEntry{uuid(kUserC), true});
  auto* p = std::get_if<model::ServerEvent::PresenceUpdate>(&event.value);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->user_id, uuid(kUserC));
  EXPECT_TRUE(p->online);
  EXPECT_FALSE(p->auto_away);
}

// The state bytes decide against the JSON: 1 makes A online though its record says offline, 2
// makes B online and away though its record has no auto_away, and 0 makes C offline and not away
// though its record says both.
TEST(Roster, StateBytesOverrideTheJsonOnlineAndAway) {
  std::string json = members_array({member_json(kUserA, "a", false), member_json(kUserB, "b", true, ""),
                                    member_json(kUserC, "c", true, ",\"auto_away\":true")});
  // The length is given because the last state is a zero byte, at which a plain literal would end.
  std::string frame = roster_frame(3, std::string("\x01\x02\x00", 3), json);
  auto members = decode_roster_frame(bytes_of(frame));
  ASSERT_TRUE(members);
  ASSERT_EQ(members->size(), 3u);
  EXPECT_EQ((*members)[0].user.id, uuid(kUserA));
  EXPECT_TRUE((*members)[0].online);
  EXPECT_FALSE((*members)[0].auto_away);
  EXPECT_TRUE((*members)[1].online);
  EXPECT_TRUE((*members)[1].auto_away);
  EXPECT_FALSE((*members)[2].online);
  EXPECT_FALSE((*members)[2].auto_away);

  // A count of zero with an empty array is a valid roster, not a fault.
  auto none = decode_roster_frame(bytes_of(roster_frame(0, "", "[]")));
  ASSERT_TRUE(none);
  EXPECT_TRUE(none->empty());
}

// Most cases change one thing about a well-formed frame of two members, so that a refusal points
// to that one check.
TEST(Roster, RefusesEveryFaultyFrame) {
  std::string two = members_array({member_json(kUserA, "a", true), member_json(kUserB, "b", true)});
  std::string good = roster_frame(2, std::string("\x01\x01", 2), two);
  std::string bad_crc = good;
  // A gzip member ends with four bytes of CRC-32 and four of length, both lowest byte first. The
  // sixth byte from the end is therefore in the CRC, and the last one is the top byte of the
  // length.
  bad_crc[bad_crc.size() - 6] ^= 0x01;  // inside the CRC-32 of the trailer
  std::string bad_length = good;
  bad_length[bad_length.size() - 1] ^= 0x01;  // the length of the trailer
  // Written by hand because member_json always includes the online flag. The state byte would
  // override its value, yet the record is still refused without it.
  std::string no_online =
      members_array({"{\"user\":{\"id\":\"" + std::string(kUserA) +
                     "\",\"username\":\"a\",\"display_name\":\"a\",\"avatar_url\":null,"
                     "\"is_bot\":false},\"role_ids\":[],\"is_disabled\":false,\"profile\":{\"away\":false}}"});
  // The count is checked against both the bytes that follow and the number of members: 0xffffffff
  // with no state bytes fails, and so do 1 and 3 for a list of two.
  const std::pair<const char*, std::string> cases[] = {
      {"eight bytes, no gzip member", std::string("QMR1\0\0\0\0", 8)},
      {"shorter than the header", "QMR1"},
      {"presence magic", "QMP1" + good.substr(4)},
      {"count beyond the frame", roster_frame(0xffffffffu, "", "[]")},
      {"one member more than counted", roster_frame(1, "\x01", two)},
      {"one member fewer than counted", roster_frame(3, std::string("\x01\x01\x01", 3), two)},
      {"state byte 3", roster_frame(2, std::string("\x01\x03", 2), two)},
      {"state byte 255", roster_frame(2, std::string("\xff\x00", 2), two)},
      {"member without online", roster_frame(1, "\x01", no_online)},
      {"damaged CRC-32", bad_crc},
      {"damaged length", bad_length},
      {"cut short", good.substr(0, good.size() - 3)},
      {"not JSON", roster_frame(0, "", "nope")},
      {"trailing characters", roster_frame(0, "", "[] x")},
      {"not gzip", std::string("QMR1\0\0\0\0", 8) + "[]"},
  };
  for (const auto& [name, frame] : cases) EXPECT_FALSE(decode_roster_frame(bytes_of(frame))) << name;
}

// The decoder stops at the end of the first member, so extra bytes behind it do not spoil a frame,
// while extra characters inside the decompressed JSON do.
TEST(Roster, BytesAfterTheFirstGzipMemberAreNotRead) {
  std::string frame = roster_frame(0, "", "[]") + "trailing garbage";
  EXPECT_TRUE(decode_roster_frame(bytes_of(frame)));
}

// Two brackets and limit - 2 spaces make exactly 64 MiB, which passes; one space more goes over.
// The spaces compress well, so the frames themselves stay small.
TEST(Roster, ContentOfExactlyTheLimitIsReadAndOneByteMoreIsNot) {
  // Whitespace inside the array keeps the JSON valid at any length.
  std::string at_limit = "[" + std::string(kRosterJsonLimit - 2, ' ') + "]";
  EXPECT_TRUE(decode_roster_frame(bytes_of(roster_frame(0, "", at_limit))));
  std::string over = "[" + std::string(kRosterJsonLimit - 1, ' ') + "]";
  EXPECT_FALSE(decode_roster_frame(bytes_of(roster_frame(0, "", over))));
}

// Eight MiB of zeros are refused under a cap of one MiB and returned whole under a cap equal to
// their size, so the cap is inclusive; "abc" shows the same with 2 and 3. Empty input holds no
// member and gives none.
TEST(Gunzip, StopsAtItsCapWhateverTheRatio) {
  std::string bomb = gzip(std::string(8 * 1024 * 1024, '\0'));
  EXPECT_FALSE(gunzip_limited(bytes_of(bomb), 1024 * 1024));
  auto whole = gunzip_limited(bytes_of(bomb), 8 * 1024 * 1024);
  ASSERT_TRUE(whole);
  EXPECT_EQ(whole->size(), 8u * 1024 * 1024);
  EXPECT_FALSE(gunzip_limited(bytes_of(gzip("abc")), 2));
  EXPECT_TRUE(gunzip_limited(bytes_of(gzip("abc")), 3));
  EXPECT_FALSE(gunzip_limited({}, 10));
}

// Only the first four bytes pick a binary kind, so "QMR1..." is a roster here although it would
// not decode. "QMP" is too short for a magic and falls through to text, as does an empty frame,
// while 0xff can never occur in UTF-8.
TEST(FrameKinds, MagicsFirstThenUtf8) {
  EXPECT_EQ(classify_frame(bytes_of("QMP1")), FrameKind::Presence);
  EXPECT_EQ(classify_frame(bytes_of("QMR1...")), FrameKind::Roster);
  EXPECT_EQ(classify_frame(bytes_of("QMP")), FrameKind::Text);
  EXPECT_EQ(classify_frame(bytes_of("")), FrameKind::Text);
  EXPECT_EQ(classify_frame(bytes_of("{\"t\":\"ready\"}")), FrameKind::Text);
  EXPECT_EQ(classify_frame(bytes_of("\xff\xfe")), FrameKind::Invalid);
}

TEST(ServerEventText, DecodesOneEventAndRefusesAnythingElse) {
  auto frames = recorded_frames();
  ASSERT_FALSE(frames.empty());
  auto ready = decode_server_event(frames[0]);
  ASSERT_TRUE(ready) << ready.error().text();
  EXPECT_TRUE(std::holds_alternative<model::ServerEvent::Ready>(ready->value));
  // The acknowledgement needs no "d", and whitespace around the value is accepted.
  auto ack = decode_server_event(" {\"t\":\"heartbeat_ack\"}\n");
  ASSERT_TRUE(ack);
  EXPECT_TRUE(std::holds_alternative<model::ServerEvent::HeartbeatAck>(ack->value));

  // Among these are an unknown event name, two events in one frame, values the decoder does not
  // know inside known events, text that is not JSON, and an empty frame.
  const std::string cases[] = {
      R"({"t":"no_such_event","d":{}})",
      R"({"t":"activity_update","d":{"unseen":1}}{"t":"activity_update","d":{"unseen":2}})",
      R"({"t":"presence_devices","d":{"devices":{")" + std::string(kUserA) + R"(":["watch"]}}})",
      R"({"t":"notify","d":{"channel_id":")" + std::string(kUserA) + R"(","message_id":")" + std::string(kUserB) +
          R"(","reason":"shout"}})",
      "ok",
      "",
  };
  for (const auto& c : cases) {
    auto e = decode_server_event(c);
    // Stops the test on a decoded case, as there would be no error to read on the next line. The
    // session logs that text for a skipped event, so it must not be empty.
    ASSERT_FALSE(e) << c;
    EXPECT_FALSE(e.error().text().empty());
  }
  // An unknown name in otherwise valid JSON still gives an error that carries a position in the
  // text.
  auto unknown = decode_server_event("{\"t\":\"no_such_event\",\n\"d\":{}}");
  ASSERT_FALSE(unknown);
  EXPECT_TRUE(unknown.error().has_position());
}

}  // namespace
}  // namespace qm::gateway
