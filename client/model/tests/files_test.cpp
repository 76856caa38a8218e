// Stored files and file offers: retention and withdrawal defaults, the keys left out when
// none, the array forms, and the readers of command arguments.

#include <gtest/gtest.h>

#include "model/attachment.hpp"
#include "model/offer.hpp"
#include "model/tests/model_check.hpp"

namespace qm::model {
namespace {

using testing::at_first;
using testing::expect_all;
using testing::kId;
using testing::kId2;

// Adds the quotes but escapes nothing, so it suits ids and other text without quotes or
// backslashes.
std::string q(const char* s) { return std::string("\"") + s + "\""; }

// Stops before the closing brace so that a case can append more keys and then close the object
// itself. The strings further down that are built from it need it initialised first, which the
// order of definition within one source file ensures.
const std::string kHead = R"({"id":)" + q(kId) + R"(,"filename":"a","content_type":"","size":0)";
const std::string kBare = "OK " + kHead + "}";
// The written form of a retention: UTC with a Z, and expires_at before extensions whatever order
// the input had. The input 2024-05-01 18:30:00+09:00 is nine hours ahead of UTC, so it comes out
// as 09:30:00Z.
const std::string kRetention = R"({"expires_at":"2024-05-01T09:30:00Z","extensions":0})";

// A missing key, an explicit null and a four-element array give the same result. Keys match by
// exact case, so "Id" is skipped as unknown and does not count as a second id. The largest size,
// 18446744073709551615 or 2^64 - 1, has to come back digit for digit.
TEST(Attachment, RetentionIsLeftOutWhenNone) {
  expect_all<Attachment>({
      {kHead + "}", kBare},
      {kHead + R"(,"retention":null})", kBare},
      {kHead + R"(,"Id":5})", kBare},
      {"[" + q(kId) + R"(,"a","",0])", kBare},
      {"[" + q(kId) + R"(,"a","",0,null])", kBare},
      {"[" + q(kId) + R"(,"a","",0,["2024-05-01 18:30:00+09:00",0]])",
       "OK " + kHead + R"(,"retention":)" + kRetention + "}"},
      {kHead + R"(,"retention":{"extensions":0,"expires_at":"2024-05-01T09:30:00Z"}})",
       "OK " + kHead + R"(,"retention":)" + kRetention + "}"},
      {R"({"id":)" + q(kId) + R"(,"filename":"a","content_type":"","size":18446744073709551615})",
       R"(OK {"id":)" + q(kId) + R"(,"filename":"a","content_type":"","size":18446744073709551615})"},
  });
}

TEST(Attachment, Refusals) {
  auto with_retention = [](std::string r) { return kHead + R"(,"retention":)" + r + "}"; };
  // The marker is looked up in the complete document, not in r, because error columns count from
  // the start of the outer object. It must first occur where reading stops, since the expected
  // column is that of the marker's last character.
  auto ret = [&](std::string r, std::string msg, std::string marker) {
    return testing::Expect{with_retention(r), "ERR " + msg + at_first(with_retention(r), marker)};
  };
  // A third string is the outcome for an already parsed value, given where dropping the position
  // is not enough. With a surplus element, reading text stops at the sixth one, while the held
  // array knows its length is 6. Text after the object fails in parsing itself, so both outcomes
  // keep a position. A duplicate key is reported at the end of its second name, hence the document
  // cut off there. The colon in ":-1" keeps the marker from matching inside the id.
  expect_all<Attachment>({
      {"[" + q(kId) + R"(,"a",""])",
       "ERR invalid length 3, expected struct Attachment with 5 elements" + at_first("[" + q(kId) + R"(,"a",""])")},
      {"[" + q(kId) + R"(,"a","",0,null,1])",
       "ERR trailing characters" + at_first("[" + q(kId) + R"(,"a","",0,null,1])", "null,1"),
       "ERR invalid length 6, expected 5 elements in sequence"},
      {R"({"filename":"a","content_type":"","size":0})", "ERR missing field `id` at line 1 column 43"},
      {R"({"ID":")" + std::string(kId) + R"(","filename":"a","content_type":"","size":0})",
       "ERR missing field `id`" +
           at_first(R"({"ID":")" + std::string(kId) + R"(","filename":"a","content_type":"","size":0})")},
      {R"({"id":)" + q(kId) + R"(,"filename":"a","content_type":"","size":-1})",
       "ERR invalid value: integer `-1`, expected u64" +
           at_first(R"({"id":)" + q(kId) + R"(,"filename":"a","content_type":"","size":-1})", ":-1")},
      {R"({"id":)" + q(kId) + R"(,"filename":"a","content_type":"","size":"5"})",
       R"(ERR invalid type: string "5", expected u64)" +
           at_first(R"({"id":)" + q(kId) + R"(,"filename":"a","content_type":"","size":"5"})", "\"5\"")},
      ret(R"({"expires_at":"2024-05-01T09:30:00Z","extensions":256})", "invalid value: integer `256`, expected u8",
          "256"),
      ret(R"({"expires_at":"2024-05-01T09:30:00Z","extensions":-1})", "invalid value: integer `-1`, expected u8",
          ":-1"),
      ret(R"({"expires_at":"2024-05-01T09:30:00Z","extensions":1.5})",
          "invalid type: floating point `1.5`, expected u8", "1.5"),
      ret("{}", "missing field `expires_at`", "retention\":{}"),
      ret(R"({"expires_at":"2024-05-01T09:30:00Z"})", "missing field `extensions`", "00Z\"}"),
      ret(R"(["2024-05-01T09:30:00Z"])", "invalid length 1, expected struct AttachmentRetention with 2 elements",
          "00Z\"]"),
      ret(R"("2024-05-01T09:30:00Z")",
          R"(invalid type: string "2024-05-01T09:30:00Z", expected struct AttachmentRetention)", "00Z\""),
      ret("true", "invalid type: boolean `true`, expected struct AttachmentRetention", "true"),
      {kHead + R"(,"retention":null,"retention":null})",
       "ERR duplicate field `retention`" + at_first(kHead + R"(,"retention":null,"retention")")},
      {kHead + "} x", "ERR trailing characters" + at_first(kHead + "} x"),
       "ERR trailing characters" + at_first(kHead + "} x")},
      {kHead + "} \n\r\t", kBare},
  });
}

const std::string kOfferHead = R"({"offer_id":)" + q(kId) + R"(,"filename":"f","content_type":"text/plain","size":5)";

// The two trailing fields differ. A missing withdrawn reads as false and is still written, but an
// explicit null for it is refused; cloud_attachment_id accepts null and is then omitted. In the
// array form four elements are enough, and three stop at the absent size.
TEST(P2pFile, DefaultsAndTheAttachmentIdLeftOutWhenNone) {
  std::string not_withdrawn = "OK " + kOfferHead + R"(,"withdrawn":false})";
  expect_all<P2pFile>({
      {kOfferHead + "}", not_withdrawn},
      {kOfferHead + R"(,"cloud_attachment_id":null})", not_withdrawn},
      {"[" + q(kId) + R"(,"f","text/plain",5])", not_withdrawn},
      {"[" + q(kId) + R"(,"f","text/plain",5,true])", "OK " + kOfferHead + R"(,"withdrawn":true})"},
      {kOfferHead + R"(,"cloud_attachment_id":")" + kId2 + R"(","withdrawn":true})",
       "OK " + kOfferHead + R"(,"withdrawn":true,"cloud_attachment_id":")" + kId2 + R"("})"},
      {kOfferHead + R"(,"withdrawn":null})",
       "ERR invalid type: null, expected a boolean" + at_first(kOfferHead + R"(,"withdrawn":null)")},
      {kOfferHead + R"(,"size":1})", "ERR duplicate field `size`" + at_first(kOfferHead + R"(,"size")")},
      {"[" + q(kId) + R"(,"f","text/plain"])", "ERR invalid length 3, expected struct P2pFile with 6 elements" +
                                                   at_first("[" + q(kId) + R"(,"f","text/plain"])")},
      {"[" + q(kId) + R"(,"f","",5,false,null,1])",
       "ERR trailing characters" + at_first("[" + q(kId) + R"(,"f","",5,false,null,1])", "null,1"),
       "ERR invalid length 7, expected 6 elements in sequence"},
  });
}

// From a command's arguments: the held-value rules, with the surplus of array elements worded
// for an argument at every depth, and no position.
TEST(CommandArguments, AttachmentAndOffer) {
  struct Case {
    std::string json, outcome;
  };
  // The parse result is dereferenced unchecked, so a case here has to be well-formed JSON; the
  // errors under test come from the reader of the value.
  auto attachment = [](const std::string& json) {
    auto r = attachment_from_argument(*wire::parse_value(json));
    return r ? "OK " + wire::to_json(*r) : "ERR " + r.error().text();
  };
  auto offer = [](const std::string& json) {
    auto r = p2p_file_from_argument(*wire::parse_value(json));
    return r ? "OK " + wire::to_json(*r) : "ERR " + r.error().text();
  };
  // The surplus wording also applies inside the nested retention array. In the last case the bad
  // id wins over the surplus, because elements are read before the length is judged; its "at 1" is
  // a place within the id text, not a JSON position.
  const Case attachments[] = {
      {kHead + "}", kBare},
      {"[" + q(kId) + R"(,"a","",0,null,1])", "ERR invalid length 6, expected fewer elements in array"},
      {"[" + q(kId) + R"(,"a","",0,["2024-05-01T09:30:00Z",1,2]])",
       "ERR invalid length 3, expected fewer elements in array"},
      {kHead + R"(,"retention":{"expires_at":"2024-05-01T09:30:00Z"}})", "ERR missing field `extensions`"},
      {R"(["nope","a","",0,null,1])", "ERR UUID parsing failed: invalid character: found `n` at 1"},
  };
  for (const auto& c : attachments) EXPECT_EQ(attachment(c.json), c.outcome) << c.json;
  // The last case puts text resembling a surplus error into size. It must come back unchanged
  // inside the type error, so the wording for arguments cannot be made by replacing text wherever
  // it appears in a message.
  const Case offers[] = {
      {kOfferHead + "}", "OK " + kOfferHead + R"(,"withdrawn":false})"},
      {"[" + q(kId) + R"(,"f","",5,false,null,1])", "ERR invalid length 7, expected fewer elements in array"},
      {R"({"filename":"f"})", "ERR missing field `offer_id`"},
      {R"({"offer_id":")" + std::string(kId) +
           R"(","filename":"f","content_type":"","size":"invalid length 3, expected 2 elements in sequence"})",
       R"(ERR invalid type: string "invalid length 3, expected 2 elements in sequence", expected u64)"},
  };
  for (const auto& c : offers) EXPECT_EQ(offer(c.json), c.outcome) << c.json;
}

}  // namespace
}  // namespace qm::model
