#include "webrtc/sdp.hpp"

#include <gtest/gtest.h>

namespace qm::webrtc {
namespace {

TEST(Sdp, MediaIdsFollowTheMLines) {
  const char* sdp =
      "v=0\r\no=- 1 0 IN IP4 0.0.0.0\r\ns=-\r\nt=0 0\r\na=group:BUNDLE data\r\n"
      "m=application 9 UDP/DTLS/SCTP webrtc-datachannel\r\na=mid:data\r\n"
      "m=audio 9 UDP/TLS/RTP/SAVPF 0\r\na=sendrecv\r\n"
      "m=video 9 UDP/TLS/RTP/SAVPF 96\na=mid:v\n";
  EXPECT_EQ(media_ids(sdp), (std::vector<std::string>{"data", "", "v"}));
  EXPECT_TRUE(media_ids("v=0\r\na=mid:orphan\r\n").empty());
}

TEST(Sdp, CandidateGoesToTheMLineItsMidNames) {
  std::vector<std::string> mids{"a", "b", "c"};
  struct Case {
    std::optional<std::string> mid;
    std::optional<std::uint16_t> index;
    unsigned expected;
  };
  for (const auto& c : std::vector<Case>{{"c", 0, 2},
                                         {"b", std::nullopt, 1},
                                         {"unknown", 1, 1},
                                         {std::nullopt, 2, 2},
                                         {"unknown", std::nullopt, 0},
                                         {std::nullopt, std::nullopt, 0}}) {
    EXPECT_EQ(candidate_mline({"candidate:1 1 udp 1 127.0.0.1 9 typ host", c.mid, c.index}, mids), c.expected)
        << c.mid.value_or("-") << " " << (c.index ? *c.index : -1);
  }
}

TEST(Sdp, CandidateLinesAreCheckedFieldByField) {
  const std::string good = "candidate:1 1 UDP 2015363327 127.0.0.1 41234 typ host";
  EXPECT_EQ(checked_candidate_line(good).value(), good);
  EXPECT_EQ(checked_candidate_line("a=" + good).value(), good);
  EXPECT_TRUE(checked_candidate_line("candidate:x+/ 2 tcp 1 ::1 9 typ srflx raddr 10.0.0.1 rport 5 tcptype active"));
  for (const char* bad : {"", "a=", "candidate:", "1 1 udp 1 127.0.0.1 9 typ host",
                          "candidate:1 1 udp 1 127.0.0.1 9 typ",                 // no type
                          "candidate:1 0 udp 1 127.0.0.1 9 typ host",            // component 0
                          "candidate:1 1 sctp 1 127.0.0.1 9 typ host",           // transport
                          "candidate:1 1 udp -1 127.0.0.1 9 typ host",           // priority
                          "candidate:1 1 udp 99999999999 127.0.0.1 9 typ host",  // priority too long
                          "candidate:1 1 udp 1 127.0.0.1 65536 typ host",        // port
                          "candidate:1 1 udp 1 127.0.0.1 9 type host",           // "typ"
                          "candidate:1 1 udp 1 127.0.0.1 9 typ local",           // type
                          "candidate:1 1 udp 1 127.0.0.1 9 typ host raddr",      // lone extension
                          "candidate:f*o 1 udp 1 127.0.0.1 9 typ host"}) {       // foundation
    EXPECT_FALSE(checked_candidate_line(bad)) << bad;
  }
}

TEST(Sdp, IceServersAreWrittenForTheStack) {
  std::vector<IceServer> servers{
      {{"stun:stun.example.org:3478", "STUN:second.example.org"}, "", ""},
      {{"turn:turn.example.org:3478?transport=udp", "turns://turn.example.org:5349"}, "us er@x", "p:w/d%"},
      {{"turn:open.example.org"}, "", ""},
      {{"http://nowhere", "stun:", "stuns:secure.example.org"}, "", ""},
  };
  auto out = stack_ice_servers(servers);
  EXPECT_EQ(out.stun, "stun://stun.example.org:3478");
  EXPECT_EQ(out.dropped_stun, 1u);
  EXPECT_EQ(out.unusable, 3u);
  EXPECT_EQ(out.turn, (std::vector<std::string>{"turn://us%20er%40x:p%3Aw%2Fd%25@turn.example.org:3478?transport=udp",
                                                "turns://us%20er%40x:p%3Aw%2Fd%25@turn.example.org:5349",
                                                "turn://:@open.example.org"}));
  EXPECT_FALSE(stack_ice_servers({}).stun);
}

}  // namespace
}  // namespace qm::webrtc
