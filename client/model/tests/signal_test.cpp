// The signalling union: its tag in either place, its variants' fields, and both readers.

#include <gtest/gtest.h>

#include "model/signal.hpp"
#include "model/tests/event_check.hpp"

namespace qm::model {
namespace {

using testing::held_outcome;
using testing::ids;
using testing::text_outcome;
using wire::testing::without_position;

// The tail of the unknown-variant message, with the eleven names in order. That order also gives
// the numbers used for a held tag, from 0 for `request` to 10 for `cloud_failed`, so moving a name
// changes more than this text.
const std::string kTypes =
    "expected one of `request`, `offer`, `answer`, `candidate`, `reject`, `cancel`, `relay`, `cloud_request`, "
    "`cloud_progress`, `cloud_ready`, `cloud_failed`";

// An empty `held` means that both readers must agree, so a row states a second outcome only where
// they are meant to differ.
struct Case {
  const char* input;
  std::string text;  // outcome from JSON text, without its position
  std::string held;  // outcome from a held value; empty when the same
};

// Runs each input through both readers. They part on a numeric tag: text refuses any number, while
// a held 1 selects `offer` and a held 11 is just past the last index.
TEST(RtcSignal, BothReaders) {
  const std::string offer = R"(OK {"type":"offer","sdp":"v=0"})";
  // Shared by three inputs: the two optional members absent, null in an object, and null in an
  // array.
  const std::string no_candidate_details =
      R"(OK {"type":"candidate","candidate":"c","sdp_mid":null,"sdp_mline_index":null})";
  // In the array form the tag comes first and isn't counted, so `["candidate","c"]` has length 1
  // and `["offer","a","b"]` length 2. Arrays must match exactly, even where an object could leave
  // members out. `cancel` ignores extra members in an object, but an extra element, as in
  // `["relay",1]`, is refused. `sdp_mline_index` takes 65535 and refuses 65536.
  const Case cases[] = {
      {R"({"sdp":"v=0","type":"offer"})", offer, ""},
      {R"({"type":"offer","sdp":"v=0","extra":[1,{"a":2}]})", offer, ""},
      {R"(["offer","v=0"])", offer, ""},
      {R"({"type":"offer"})", "ERR missing field `sdp`", ""},
      {R"({"type":"offer","sdp":null})", "ERR invalid type: null, expected a string", ""},
      {R"({"type":"offer","sdp":"a","sdp":"b"})", "ERR duplicate field `sdp`", ""},
      {R"({"type":"offer","type":"offer","sdp":"a"})", "ERR duplicate field `type`", ""},
      {R"({"sdp":"a"})", "ERR missing field `type`", ""},
      {"[]", "ERR missing field `type`", ""},
      {R"({"type":"Offer"})", "ERR unknown variant `Offer`, " + kTypes, ""},
      {R"({"type":1,"sdp":"v=0"})", "ERR invalid type: integer `1`, expected variant identifier", offer},
      {R"({"type":11})", "ERR invalid type: integer `11`, expected variant identifier",
       "ERR invalid value: integer `11`, expected variant index 0 <= i < 11"},
      {R"({"type":-1})", "ERR invalid type: integer `-1`, expected variant identifier", ""},
      {"null", "ERR invalid type: null, expected internally tagged enum RtcSignal", ""},
      {"5", "ERR invalid type: integer `5`, expected internally tagged enum RtcSignal", ""},
      {R"({"type":"cancel","anything":1})", R"(OK {"type":"cancel"})", ""},
      {R"(["cancel"])", R"(OK {"type":"cancel"})", ""},
      {R"(["relay",1])", "ERR invalid length 1, expected 0 elements in sequence", ""},
      {R"({"type":"candidate","candidate":"c"})", no_candidate_details, ""},
      {R"({"type":"candidate","candidate":"c","sdp_mid":null,"sdp_mline_index":null})", no_candidate_details, ""},
      {R"(["candidate","c",null,null])", no_candidate_details, ""},
      {R"(["candidate","c"])", "ERR invalid length 1, expected struct variant RtcSignal::Candidate with 3 elements",
       ""},
      {R"(["offer"])", "ERR invalid length 0, expected struct variant RtcSignal::Offer with 1 element", ""},
      {R"(["offer","a","b"])", "ERR invalid length 2, expected 1 element in sequence", ""},
      {R"({"type":"candidate","candidate":"c","sdp_mid":null,"sdp_mid":"0"})", "ERR duplicate field `sdp_mid`", ""},
      {R"({"type":"candidate","candidate":"c","sdp_mid":"0","sdp_mline_index":65535})",
       R"(OK {"type":"candidate","candidate":"c","sdp_mid":"0","sdp_mline_index":65535})", ""},
      {R"({"type":"candidate","candidate":"c","sdp_mline_index":65536})",
       "ERR invalid value: integer `65536`, expected u16", ""},
      {R"({"type":"candidate","candidate":"c","sdp_mline_index":-1})", "ERR invalid value: integer `-1`, expected u16",
       ""},
      {R"({"type":"candidate","candidate":"c","sdp_mline_index":0.5})",
       "ERR invalid type: floating point `0.5`, expected u16", ""},
      {R"({"type":"cloud_progress","bytes":18446744073709551615})",
       R"(OK {"type":"cloud_progress","bytes":18446744073709551615})", ""},
      {R"({"type":"cloud_progress","bytes":-1})", "ERR invalid value: integer `-1`, expected u64", ""},
      {R"({"type":"cloud_progress","bytes":1.5})", "ERR invalid type: floating point `1.5`, expected u64", ""},
      {R"({"type":"reject","reason":"busy"})", R"(OK {"type":"reject","reason":"busy"})", ""},
      {R"({"type":"reject","reason":"Busy"})",
       "ERR unknown variant `Busy`, expected one of `offline`, `unavailable`, `forbidden`, `busy`, `no_connection`",
       ""},
      // The fields are always read from what was held, so the held forms of a name serve.
      {R"({"type":"reject","reason":{"busy":{}}})", R"(OK {"type":"reject","reason":"busy"})", ""},
      {R"({"type":"reject","reason":{"busy":true}})", "ERR invalid type: boolean `true`, expected unit", ""},
      {R"({"type":"request","offer_id":"0190A1B2-0000-4000-8000-000000000001"})",
       ids(R"(OK {"type":"request","offer_id":"A"})"), ""},
      {R"({"type":"cloud_request","offer_id":5})", "ERR invalid type: integer `5`, expected a formatted UUID string",
       ""},
      {R"({"type":"cloud_failed","message":"디스크 가득 참"})",
       R"(OK {"type":"cloud_failed","message":"디스크 가득 참"})", ""},
      {R"({"type":"cloud_ready","attachment":{"id":"A","filename":"a.txt","content_type":"text/plain","size":3}})",
       ids(R"(OK {"type":"cloud_ready","attachment":{"id":"A","filename":"a.txt","content_type":"text/plain","size":3}})"),
       ""},
      {R"({"type":"cloud_ready","attachment":{"id":"A","filename":"a.txt","size":3}})",
       "ERR missing field `content_type`", ""},
  };
  for (const auto& c : cases) {
    // The short id "A" in the rows is expanded here, before either reader sees it, and expected
    // texts that contain an id go through the same call. Failure messages print the row as
    // written, not the expanded input.
    std::string input = ids(c.input);
    EXPECT_EQ(without_position(text_outcome<RtcSignal>(input)), c.text) << c.input;
    // The held outcome is compared without stripping anything, so an error from a held value must
    // carry no position.
    EXPECT_EQ(held_outcome<RtcSignal>(input), c.held.empty() ? c.text : c.held) << c.input << " (held)";
  }
}

// Checks that writing loses nothing, whichever reader takes the text back, and then fixes the
// exact spelling of three forms.
TEST(RtcSignal, WrittenFormsReadBackEqual) {
  // The values are ones that are easily lost: a line break that needs escaping, an index of 0 that
  // must not turn into null, the largest 64-bit count, and two variants without fields that only
  // their tag tells apart. The checks at the end pick entries by index, so new ones belong after
  // the last.
  const RtcSignal signals[] = {
      {RtcSignal::Offer{"v=0\r\na=x"}},
      {RtcSignal::Candidate{"candidate:1 1 udp", std::nullopt, 0}},
      {RtcSignal::Cancel{}},
      {RtcSignal::Relay{}},
      {RtcSignal::CloudProgress{18446744073709551615ULL}},
      {RtcSignal::Reject{RejectReason::NoConnection}},
  };
  for (const auto& s : signals) {
    std::string json = wire::to_json(s);
    EXPECT_EQ(*wire::from_text<RtcSignal>(json), s) << json;
    // Here the text is first parsed into a value and the signal is read from that, so the second
    // reader is held to the same result.
    EXPECT_EQ(*wire::from_held<RtcSignal>(*wire::parse_value(json)), s) << json;
  }
  // The absent `sdp_mid` is written as null, while the index of 0 stays a number.
  EXPECT_EQ(wire::to_json(signals[1]),
            R"({"type":"candidate","candidate":"candidate:1 1 udp","sdp_mid":null,"sdp_mline_index":0})");
  // A variant without fields is still an object holding its tag, not a bare string.
  EXPECT_EQ(wire::to_json(signals[2]), R"({"type":"cancel"})");
  // The reason is written as its lower-case name with an underscore, the same spelling the reader
  // accepts.
  EXPECT_EQ(wire::to_json(signals[5]), R"({"type":"reject","reason":"no_connection"})");
}

}  // namespace
}  // namespace qm::model
