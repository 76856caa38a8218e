// Every message record, fully populated, read from each input and written back unchanged.

#include <gtest/gtest.h>

#include "model/message.hpp"
#include "model/read_state.hpp"
#include "model/shares.hpp"
#include "model/tests/model_check.hpp"
#include "model/types.hpp"

namespace qm::model {
namespace {

using testing::expect_round_trip;
using testing::kId;
using testing::kId2;

// These tests hold one JSON text for each message record and check that it reads equally from
// text, bytes and a held value and is written back byte for byte. Since the input is also the
// expected output, each text must already have the writer's key order, spacing and number and time
// formats. The small texts are checked alone and then joined by `full_message` into one large
// `Message`. The last test looks the records up by name in the probe's catalogue.
std::string id(const char* s = kId) { return std::string("\"") + s + "\""; }

// In a raw string `\n` and `\"` stay as JSON escapes, so the writer has to produce the same
// escapes. The `timestamp` here is free text rather than a time, and the zero color and empty
// field value must not be dropped.
const std::string kEmbed =
    R"({"title":"T","description":"줄\n바꿈","url":"https://x/y","color":0,"author_name":"A",)"
    R"("fields":[{"name":"n","value":"v","inline":true},{"name":"m","value":"","inline":false}],)"
    R"("footer":"F","image_url":"https://x/i.png","timestamp":"어제 \"쯤\""})";
// The fraction `.500Z` must come back with all three digits, not shortened to `.5`. The size is
// the largest u64, which a double could not hold exactly.
const std::string kAttachment =
    R"({"id":)" + id() +
    R"(,"filename":"a.png","content_type":"image/png",)"
    R"("size":18446744073709551615,"retention":{"expires_at":"2024-05-01T09:30:00.500Z","extensions":255}})";
const std::string kOffer = R"({"offer_id":)" + id() +
                           R"(,"filename":"f.txt","content_type":"text/plain","size":5,)"
                           R"("withdrawn":true,"cloud_attachment_id":)" +
                           id(kId2) + "}";
// The count is the largest u32 although only two ids follow, and those are equal: the reader
// neither ties the count to the list nor removes repeats.
const std::string kReaction = R"({"emoji":"👍","count":4294967295,"user_ids":[)" + id() + "," + id() + "]}";
const std::string kButton =
    R"({"action_id":"vote","label":"투표","style":"danger","value":"1","url":"https://x","confirm":"정말?"})";
const std::string kCommand = R"({"user_id":)" + id() + R"(,"text":"/poll 점심"})";
const std::string kPreview =
    R"({"author_id":)" + id() + R"(,"author_name":"김","excerpt":"안녕","thread_id":)" + id(kId2) + "}";
// The last reply is one nanosecond past the second, so nine fraction digits must survive.
const std::string kThread = R"({"reply_count":3,"last_reply_at":"2024-05-01T09:30:00.000000001Z","participant_ids":[)" +
                            id(kId2) + "," + id() + "]}";
// There are three options but only two counts, so the lengths of these lists are not required to
// match.
const std::string kPoll =
    R"({"kind":"poll","title":"점심?","options":["a","b","c"],"multiple":true,"anonymous":true,)"
    R"("deadline":"2024-05-01T09:30:00Z","closed":true,"participants":4294967295,"counts":[1,2],"version":7})";
// `kind` chooses the form of the chat tool, and a ladder has different members from a poll. Rows
// may differ in length or be empty.
const std::string kLadder = R"({"kind":"ladder","title":"t","players":["a","b"],"rows":[[0,255],[1],[]]})";
// The modification time is an object of whole seconds and nanoseconds, unlike the text times
// elsewhere.
const std::string kUpload =
    R"({"channel_id":)" + id() + R"(,"thread_id":)" + id(kId2) +
    R"(,"also_in_channel":true,"modified":{"secs_since_epoch":1714555800,"nanos_since_epoch":123456789}})";

// Keys must stay in the order the writer uses, because the result is compared as text. `kPoll` is
// inserted unchanged, which the ladder test relies on to find and replace it.
std::string full_message() {
  return R"({"id":)" + id() + R"(,"channel_id":)" + id(kId2) + R"(,"author":{"user_id":)" + id() + R"(,"webhook_id":)" +
         id(kId2) + R"(,"name":"김민수","avatar_url":"https://x/a.png","is_bot":true},"content":"본문","embeds":[)" +
         kEmbed + R"(],"mentions":[)" + id() + R"(],"mention_everyone":true,"reply_to":)" + id(kId2) +
         R"(,"attachments":[)" + kAttachment + R"(],"p2p_files":[)" + kOffer +
         R"(],"created_at":"2024-05-01T09:30:00Z","edited_at":"2024-05-01T09:31:00.250Z","thread_id":)" + id() +
         R"(,"also_in_channel":true,"thread":)" + kThread + R"(,"reactions":[)" + kReaction +
         R"(],"mention_here":true,"buttons":[)" + kButton + R"(],"command":)" + kCommand +
         R"(,"deleted":{"deleted_at":"2024-05-02T00:00:00Z","deleted_by":)" + id() + R"(},"reply_preview":)" +
         kPreview + R"(,"forwarded_from":{"author_name":"이","created_at":"2024-04-30T23:59:59Z"},"chat_tool":)" +
         kPoll + "}";
}

TEST(Fixtures, EveryRecordReadsEqualAndWritesBack) {
  expect_round_trip<Embed>(kEmbed);
  expect_round_trip<Attachment>(kAttachment);
  expect_round_trip<P2pFile>(kOffer);
  expect_round_trip<Reaction>(kReaction);
  expect_round_trip<Button>(kButton);
  expect_round_trip<CommandInvocation>(kCommand);
  expect_round_trip<ReplyPreview>(kPreview);
  expect_round_trip<ThreadSummary>(kThread);
  expect_round_trip<ChatTool>(kPoll);
  expect_round_trip<ChatTool>(kLadder);
  expect_round_trip<UploadTarget>(kUpload);
  expect_round_trip<SharedFile>(R"({"path":"/home/kim/문서/a b.txt","filename":"a b.txt","size":5,"upload":)" +
                                kUpload + "}");
  expect_round_trip<ReadState>(R"({"channel_id":)" + id() + R"(,"last_read_id":)" + id() + R"(,"last_message_id":)" +
                               id(kId2) + R"(,"mention_count":4294967295,"unread_count":0})");
  // The empty `note` must stay an empty string and not turn into null.
  expect_round_trip<SavedItem>(R"({"id":)" + id() + R"(,"message_id":)" + id(kId2) + R"(,"channel_id":)" + id() +
                               R"(,"note":"","remind_at":"2024-05-01T09:30:00Z","reminded_at":"2024-05-01T09:30:01Z",)"
                               R"("completed_at":"2024-05-01T10:00:00.500Z","created_at":"2024-04-01T00:00:00Z"})");
  expect_round_trip<ScheduledMessage>(R"({"id":)" + id() + R"(,"channel_id":)" + id(kId2) + R"(,"thread_id":)" + id() +
                                      R"(,"also_in_channel":true,"content":"내일","send_at":"2024-05-02T00:00:00Z",)"
                                      R"("created_at":"2024-05-01T00:00:00Z"})");
  expect_round_trip<Message>(full_message());
}

TEST(Fixtures, MessageWithLadderAndTheSameFromAHeldEventPayload) {
  std::string json = full_message();
  // If `kPoll` were not found word for word, `replace` would get a position past the end and
  // throw.
  json.replace(json.find(kPoll), kPoll.size(), kLadder);
  expect_round_trip<Message>(json);
  // A payload kept before its tag was known reads as the one read in place.
  auto held = wire::parse_value(R"({"d":)" + json + R"(,"t":"message_create"})");
  ASSERT_TRUE(held);
  // Index 0 is the payload only because `d` is written before `t` in the text above. The value is
  // moved out, as `held` is not needed afterwards.
  auto payload = std::move(held->as<wire::Value::Object>()[0].second);
  // The results are compared without being unwrapped, so two equal errors would match too; the
  // round trip above already requires this text to read.
  EXPECT_EQ(wire::from_held<Message>(std::move(payload)), wire::from_text<Message>(json));
}

TEST(Fixtures, EveryRecordIsInTheProbeCatalogue) {
  for (const char* name : {"Message",    "MessageAuthor",     "ForwardedFrom",    "MessageDeletion",
                           "Embed",      "EmbedField",        "Attachment",       "AttachmentRetention",
                           "P2pFile",    "SharedFile",        "UploadTarget",     "Reaction",
                           "Button",     "CommandInvocation", "ReplyPreview",     "ThreadSummary",
                           "ReadState",  "SavedItem",         "ScheduledMessage", "ChatTool",
                           "ButtonStyle"}) {
    const auto* type = find_wire_type(name);
    ASSERT_NE(type, nullptr) << name;
    EXPECT_EQ(type->name, name);
  }
  // The catalogue's reader hides the record type and returns the written JSON, so the result is
  // compared with the fixture text itself.
  auto tool = find_wire_type("ChatTool")->from_text(kLadder);
  ASSERT_TRUE(tool);
  EXPECT_EQ(*tool, kLadder);
}

}  // namespace
}  // namespace qm::model
