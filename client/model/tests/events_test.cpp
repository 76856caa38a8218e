// The gateway event envelope and the records of the field-carrying events.

#include <gtest/gtest.h>

#include <string>

#include "model/events.hpp"
#include "model/tests/event_check.hpp"
#include "model/types.hpp"

namespace qm::model {
namespace {

using testing::held_outcome;
using testing::ids;
using testing::text_outcome;
using wire::testing::without_position;

// Expands the ids before decoding, so columns in the expected errors refer to the expanded text.
// Each quoted letter grows from 3 to 38 characters.
std::string decoded(std::string_view json) { return text_outcome<ServerEvent>(ids(json)); }
// For cases where the position is of no interest or depends on the order of the members.
std::string decoded_bare(std::string_view json) { return without_position(decoded(json)); }

// The list ends every unknown-tag message and must match the decoder's table in content and order.
// Counting from 0, the place of a tag here is also its variant index, which
// VariantIndexFollowsTheTable checks, so a tag inserted in the middle moves the indices after it.
const std::string kAllTags =
    "expected one of `ready`, `heartbeat_ack`, `message_create`, `message_update`, `message_delete`, "
    "`channel_upsert`, `channel_remove`, `member_upsert`, `role_upsert`, `role_remove`, `me_update`, "
    "`presence_update`, `presence_devices`, `typing_start`, `voice_join`, `dm_call`, `voice_leave`, "
    "`channel_moderation`, `voice_note_update`, `voice_note_line`, `signal`, `reaction_update`, "
    "`channel_member_add`, `channel_member_remove`, `group_upsert`, `group_remove`, `org_update`, "
    "`commands_update`, `notify`, `read_update`, `dm_receipt`, `dm_hidden`, `activity_update`, `thread_update`, "
    "`sections_update`, `categories_update`, `saved_upsert`, `saved_remove`, `scheduled_upsert`, "
    "`scheduled_remove`, `ephemeral`, `voice_move`, `calendar_sync`, `notices_sync`, `approvals_sync`, "
    "`leave_calendar_sync`, `task_upsert`, `task_remove`, `project_upsert`, `project_remove`, `gtd_reviewed`, "
    "`client_config_changed`, `ai_suggestion`, `ai_suggestion_closed`";

TEST(ServerEventEnvelope, EitherOrderOfTagAndContent) {
  struct Case {
    const char* tag_first;
    const char* content_first;
    // What the writer gives back for both inputs: the tag first, unknown members gone and defaults
    // filled in.
    const char* written;
  };
  // With the content first, the decoder has to hold it until the tag says which record it is. The
  // cases cover what could differ on that path: defaults in `me_update`, an inner tag after its
  // field in `signal`, unknown members around tag and content, a record given as an array in
  // `task_upsert`, and a tag in object form. The time 10:00 at +09:00 becomes 01:00Z, and the null
  // content of `calendar_sync` is not written.
  const Case cases[] = {
      {R"({"t":"typing_start","d":{"channel_id":"C","user_id":"A"}})",
       R"({"d":{"channel_id":"C","user_id":"A"},"t":"typing_start"})",
       R"({"t":"typing_start","d":{"channel_id":"C","user_id":"A"}})"},
      {R"({"t":"me_update","d":{"user":{"id":"A","username":"u","display_name":"d","is_bot":false},"role_ids":[],"permissions":1}})",
       R"({"d":{"user":{"id":"A","username":"u","display_name":"d","is_bot":false},"role_ids":[],"permissions":1},"t":"me_update"})",
       R"({"t":"me_update","d":{"invisible":false,"visibility_revision":0,"user":{"id":"A","username":"u","display_name":"d","avatar_url":null,"is_bot":false},"email":null,"role_ids":[],"permissions":1}})"},
      {R"({"t":"presence_devices","d":{"devices":{"A":["desktop","web"]}}})",
       R"({"d":{"devices":{"A":["desktop","web"]}},"t":"presence_devices"})",
       R"({"t":"presence_devices","d":{"devices":{"A":["desktop","web"]},"auto_away":[]}})"},
      {R"({"t":"calendar_sync","d":null})", R"({"d":null,"t":"calendar_sync"})", R"({"t":"calendar_sync"})"},
      {R"({"x":1,"t":"task_remove","y":[true,{"z":null}],"d":{"id":"A"},"w":"v"})",
       R"({"x":1,"d":{"id":"A"},"y":[true,{"z":null}],"t":"task_remove","w":"v"})",
       R"({"t":"task_remove","d":{"id":"A"}})"},
      {R"({"t":"signal","d":{"from":"A","transfer_id":"B","signal":{"sdp":"v=0","type":"answer"}}})",
       R"({"d":{"signal":{"sdp":"v=0","type":"answer"},"transfer_id":"B","from":"A"},"t":"signal"})",
       R"({"t":"signal","d":{"from":"A","transfer_id":"B","signal":{"type":"answer","sdp":"v=0"}}})"},
      {R"({"t":"voice_note_line","d":{"id":"A","note_id":"B","channel_id":"C","user_id":null,"spoken_at":"2026-06-02T10:00:00+09:00","duration_ms":1500,"text":"회의를 시작하겠습니다"}})",
       R"({"d":{"text":"회의를 시작하겠습니다","duration_ms":1500,"spoken_at":"2026-06-02T10:00:00+09:00","user_id":null,"channel_id":"C","note_id":"B","id":"A"},"t":"voice_note_line"})",
       R"({"t":"voice_note_line","d":{"id":"A","note_id":"B","channel_id":"C","user_id":null,"spoken_at":"2026-06-02T01:00:00Z","duration_ms":1500,"text":"회의를 시작하겠습니다"}})"},
      {R"({"t":"task_upsert","d":{"id":"A","title":"배포 준비","notes":null,"status":"next","project_id":null,"contexts":[],"due_date":"2026-06-05","waiting_for":null,"message_id":null,"channel_id":"C","completed_at":null,"created_at":"2026-06-01T00:00:00Z","updated_at":"2026-06-01T00:00:00Z"}})",
       R"({"d":["A","배포 준비",null,"next",null,[],"2026-06-05",null,null,"C",null,"2026-06-01T00:00:00Z","2026-06-01T00:00:00Z"],"t":"task_upsert"})",
       R"({"t":"task_upsert","d":{"id":"A","title":"배포 준비","notes":null,"status":"next","project_id":null,"contexts":[],"due_date":"2026-06-05","waiting_for":null,"message_id":null,"channel_id":"C","completed_at":null,"created_at":"2026-06-01T00:00:00Z","updated_at":"2026-06-01T00:00:00Z"}})"},
      {R"({"t":{"typing_start":null},"d":{"channel_id":"C","user_id":"A"}})",
       R"({"d":{"channel_id":"C","user_id":"A"},"t":{"typing_start":null}})",
       R"({"t":"typing_start","d":{"channel_id":"C","user_id":"A"}})"},
  };
  for (const auto& c : cases) {
    auto first = wire::from_text<ServerEvent>(ids(c.tag_first));
    auto second = wire::from_text<ServerEvent>(ids(c.content_first));
    // Both results are dereferenced below, so a failed read has to stop here and show its input.
    ASSERT_TRUE(first) << c.tag_first << ": " << first.error().text();
    ASSERT_TRUE(second) << c.content_first << ": " << second.error().text();
    // Once the two events compare equal, writing the first one back is enough to check both.
    EXPECT_EQ(*first, *second) << c.tag_first;
    EXPECT_EQ(wire::to_json(*first), ids(c.written));
  }
}

TEST(ServerEventEnvelope, ArrayForm) {
  // The array form takes exactly two elements, so an event without data still needs its null:
  // `["heartbeat_ack"]` has length 1. Its tag must be a string, and the object form accepted for
  // the member `t` is refused here. The extra 3 after `signal` is at column 69 as typed and at 139
  // once two ids have each grown by 35 characters.
  const std::pair<const char*, std::string> cases[] = {
      {R"(["heartbeat_ack",null])", R"(OK {"t":"heartbeat_ack"})"},
      {R"(["typing_start",{"user_id":"A","channel_id":"C"}])",
       ids(R"(OK {"t":"typing_start","d":{"channel_id":"C","user_id":"A"}})")},
      {R"(["heartbeat_ack"])", "ERR invalid length 1, expected adjacently tagged enum ServerEvent at line 1 column 17"},
      {"[]", "ERR invalid length 0, expected adjacently tagged enum ServerEvent at line 1 column 2"},
      {R"(["signal",{"from":"A","transfer_id":"B","signal":{"type":"cancel"}},3])",
       "ERR trailing characters at line 1 column 139"},
      {R"(["activity_update",{"unseen":1},])", "ERR trailing comma at line 1 column 33"},
      {R"([{"heartbeat_ack":null},null])", "ERR invalid type: map, expected variant identifier at line 1 column 1"},
      {"[5,null]", "ERR invalid type: integer `5`, expected variant identifier at line 1 column 2"},
      {R"(["Heartbeat_ack",null])", "ERR unknown variant `Heartbeat_ack`, " + kAllTags + " at line 1 column 16"},
  };
  for (const auto& [input, outcome] : cases) EXPECT_EQ(decoded(input), outcome) << input;
}

TEST(ServerEventEnvelope, EventsWithoutDataAreWrittenAsTheTagAlone) {
  // The wire tag and the variant's name in error messages are paired by hand, because the refusals
  // below quote the variant and not the tag.
  const std::pair<std::string, std::string> units[] = {
      {"heartbeat_ack", "HeartbeatAck"},
      {"calendar_sync", "CalendarSync"},
      {"notices_sync", "NoticesSync"},
      {"approvals_sync", "ApprovalsSync"},
      {"leave_calendar_sync", "LeaveCalendarSync"},
      {"client_config_changed", "ClientConfigChanged"},
  };
  for (const auto& [tag, variant] : units) {
    std::string q = "\"" + tag + "\"";
    std::string written = "OK {\"t\":" + q + "}";
    // Absent content and null content are equivalent in an object, whichever member comes first.
    // The array needs the null, and the last input gives the tag in its object form.
    for (const std::string& input : {"{\"t\":" + q + "}", "{\"t\":" + q + ",\"d\":null}",
                                     "{\"d\":null,\"t\":" + q + "}", "[" + q + ",null]", "{\"t\":{" + q + ":null}}"})
      EXPECT_EQ(decoded(input), written) << input;
    std::string expected = ", expected unit variant ServerEvent::" + variant;
    // For these events null is the sole content accepted; even an empty object is refused. The
    // three checks cover content read after the tag, content held before it, and the array form.
    EXPECT_EQ(decoded_bare("{\"t\":" + q + ",\"d\":{}}"), "ERR invalid type: map" + expected);
    EXPECT_EQ(decoded_bare("{\"d\":[1],\"t\":" + q + "}"), "ERR invalid type: sequence" + expected);
    EXPECT_EQ(decoded_bare("[" + q + ",false]"), "ERR invalid type: boolean `false`" + expected);
  }
}

TEST(ServerEventEnvelope, Refusals) {
  // A repeated member is refused at its second key, even if the first value was null. Ignored
  // members must still be well-formed, as the stray brace at column 20 shows. An array given for
  // `message_delete` is refused at column 26, the colon before it, when the tag is known. With the
  // content first it is refused at column 105, the end of the tag, because until then nothing says
  // what the content should be.
  const std::pair<const char*, std::string> cases[] = {
      {"{}", "ERR missing field `t` at line 1 column 2"},
      {R"({"d":{}})", "ERR missing field `t` at line 1 column 8"},
      {R"({"t":"message_create"})", "ERR missing field `d` at line 1 column 22"},
      {R"({"t":"ready","t":"ready","d":{}})", "ERR duplicate field `t` at line 1 column 16"},
      {R"({"d":1,"d":2,"t":"ready"})", "ERR duplicate field `d` at line 1 column 10"},
      {R"({"t":"heartbeat_ack","d":null,"d":null})", "ERR duplicate field `d` at line 1 column 33"},
      {R"({"d":null,"t":"heartbeat_ack","t":"heartbeat_ack"})", "ERR duplicate field `t` at line 1 column 33"},
      {R"({"t":"READY","d":{}})", "ERR unknown variant `READY`, " + kAllTags + " at line 1 column 12"},
      {R"({"d":{},"t":"ready "})", "ERR unknown variant `ready `, " + kAllTags + " at line 1 column 20"},
      {R"({"t":{"typing_start":1}})", "ERR invalid type: integer `1`, expected unit at line 1 column 22"},
      {R"({"t":{"typing_start":null,"x":null}})", "ERR expected value at line 1 column 25"},
      {R"({"t":5})", "ERR expected value at line 1 column 6"},
      {"5", "ERR invalid type: integer `5`, expected adjacently tagged enum ServerEvent at line 1 column 1"},
      {R"("x")", "ERR invalid type: string \"x\", expected adjacently tagged enum ServerEvent at line 1 column 3"},
      {"", "ERR EOF while parsing a value at line 1 column 0"},
      {R"({"t":"heartbeat_ack"} {"t":"heartbeat_ack"})", "ERR trailing characters at line 1 column 23"},
      {" \n{\"t\":\"heartbeat_ack\"}\t\r\n", R"(OK {"t":"heartbeat_ack"})"},
      {R"({"x":[1,2,{"y":"z"}}],"t":"heartbeat_ack"})", "ERR expected `,` or `]` at line 1 column 20"},
      {R"({"t":"message_delete","d":["A","B"]})",
       "ERR invalid type: sequence, expected struct variant ServerEvent::MessageDelete at line 1 column 26"},
      {R"({"d":["A","B"],"t":"message_delete"})",
       "ERR invalid type: sequence, expected struct variant ServerEvent::MessageDelete at line 1 column 105"},
      {R"({"t":"typing_start","d":null})",
       "ERR invalid type: null, expected struct variant ServerEvent::TypingStart at line 1 column 28"},
  };
  // The outcomes pass through ids() as the inputs do, so an expected text may use the same
  // letters.
  for (const auto& [input, outcome] : cases) EXPECT_EQ(decoded(input), ids(outcome)) << input;
}

TEST(ServerEventEnvelope, NestingCountsTheEnvelopeAsTheFirstLevel) {
  // Builds `levels` arrays one inside another, so nested(2) is `[[]]`.
  auto nested = [](int levels) { return std::string(levels, '[') + std::string(levels, ']'); };
  // 1 (envelope) + 126 = 127 levels may be held; one more is refused.
  EXPECT_EQ(decoded_bare("{\"d\":" + nested(126) + ",\"t\":\"heartbeat_ack\"}"),
            "ERR invalid type: sequence, expected unit variant ServerEvent::HeartbeatAck");
  // The content alone has 127 levels, which with the envelope makes 128. The error is then about
  // depth, whereas at 126 the content is held completely and refused for its type.
  EXPECT_EQ(decoded_bare("{\"d\":" + nested(127) + ",\"t\":\"heartbeat_ack\"}"), "ERR recursion limit exceeded");
  // Ignored members are skipped without the budget.
  EXPECT_EQ(decoded_bare("{\"x\":" + nested(500) + ",\"t\":\"heartbeat_ack\"}"), R"(OK {"t":"heartbeat_ack"})");
}

TEST(ServerEventEnvelope, VariantIndexFollowsTheTable) {
  // `ready` has index 0, but its record cannot be built from a short input, so the check is that
  // the error names ReadyPayload.
  EXPECT_EQ(wire::from_text<ServerEvent>(R"({"t":"ready","d":[]})").error().message,
            "invalid length 0, expected struct ReadyPayload with 19 elements");
  // Indices count from 0 in the order of kAllTags: `heartbeat_ack` is second and has 1, and
  // `ai_suggestion_closed` is last of 54 and has 53. These numbers need updating when a tag is
  // inserted before them.
  const std::pair<const char*, std::size_t> cases[] = {{R"({"t":"heartbeat_ack"})", 1},
                                                       {R"({"t":"calendar_sync"})", 42},
                                                       {R"({"t":"client_config_changed"})", 51},
                                                       {R"({"t":"ai_suggestion_closed","d":{"id":"A"}})", 53}};
  // The result is dereferenced without a check, so each input here must decode.
  for (auto [input, index] : cases) EXPECT_EQ(wire::from_text<ServerEvent>(ids(input))->value.index(), index);
}

// The field-carrying events, as their tag and content reach the decoder in either order.
struct PayloadCase {
  // Given without quotes; the quotes are added when the frame is built.
  const char* tag;
  // May use the quoted letters that ids() expands, and so may the outcome.
  const char* content;
  const char* outcome;  // "OK <content written back>" or "ERR <message>"
};

// Decodes each case twice, with the tag first and with the content first, and expects one outcome
// for both. Content whose result depends on that order cannot be listed here and is checked in
// HeldContentFollowsTheBufferedRules.
void expect_payloads(std::span<const PayloadCase> cases) {
  for (const auto& c : cases) {
    std::string tag = std::string("\"") + c.tag + "\"";
    std::string content = ids(c.content);
    std::string want = ids(c.outcome);
    // An OK outcome lists the content alone, so the envelope is put around it: `OK {"id":"A"}` for
    // `task_remove` becomes `OK {"t":"task_remove","d":{"id":"A"}}`, with the id expanded. An ERR
    // outcome is compared unchanged.
    if (want.starts_with("OK ")) want = "OK {\"t\":" + tag + ",\"d\":" + want.substr(3) + "}";
    // The position is removed because the same error falls in different columns for the two
    // orders.
    EXPECT_EQ(without_position(text_outcome<ServerEvent>("{\"t\":" + tag + ",\"d\":" + content + "}")), want)
        << c.tag << " " << c.content;
    EXPECT_EQ(without_position(text_outcome<ServerEvent>("{\"d\":" + content + ",\"t\":" + tag + "}")), want)
        << c.tag << " " << c.content << " (content first)";
  }
}

// Absent and null are different things for members with a default: `auto_away` may be left out and
// becomes false or an empty list, but null is refused. `unread_count` accepts both and is written
// as null. When several fields are missing, the first in declaration order is named, so a
// `dm_call` with just a status reports `channel_id`.
TEST(EventPayloads, KeysDefaultsAndRefusals) {
  // Two spellings of one UUID are the same key in `devices`, and the later entry replaces the
  // earlier, leaving `mobile`. A duplicate is detected at the key, so the second `channel_id` is
  // refused before its invalid value `x` is looked at. 4294967295 is the u32 maximum and one more
  // is out of range, while 2.0 is refused for its type even though it is a whole number. Times are
  // written in UTC, with half a second as `.500`, and ids are accepted in braces, as a URN or
  // without hyphens.
  const PayloadCase cases[] = {
      {"message_delete", R"({"x":[1,{"y":null}],"message_id":"B","channel_id":"C"})",
       R"(OK {"channel_id":"C","message_id":"B"})"},
      {"dm_call", "{}", "ERR missing field `channel_id`"},
      {"dm_call", R"({"channel_id":"C"})", "ERR missing field `id`"},
      {"dm_call", R"({"channel_id":"C","id":"A","caller_id":"A","callee_id":"B"})", "ERR missing field `status`"},
      {"dm_call", R"({"status":"ringing"})", "ERR missing field `channel_id`"},
      {"dm_call", R"({"channel_id":"C","id":"A","caller_id":"A","callee_id":"B","status":{"ringing":null}})",
       R"(OK {"channel_id":"C","id":"A","caller_id":"A","callee_id":"B","status":"ringing"})"},
      {"dm_call", R"({"channel_id":"C","id":"A","caller_id":"A","callee_id":"B","status":"Ringing"})",
       "ERR unknown variant `Ringing`, expected one of `ringing`, `accepted`, `declined`, `ended`"},
      {"task_remove", R"({"id":"A","id":"A"})", "ERR duplicate field `id`"},
      {"channel_remove", R"({"Channel_id":"C"})", "ERR missing field `channel_id`"},
      {"channel_remove", R"({"channel_id":"C","channel_id":"x"})", "ERR duplicate field `channel_id`"},
      {"role_remove", R"({"role_id":"{0190A1B2-0000-4000-8000-000000000001}"})", R"(OK {"role_id":"A"})"},
      {"group_remove", R"({"group_id":"urn:uuid:0190a1b2-0000-4000-8000-000000000001"})", R"(OK {"group_id":"A"})"},
      {"saved_remove", R"({"id":"0190a1b2000040008000000000000001"})", R"(OK {"id":"A"})"},
      {"saved_remove", R"({"id":"0190a1b2-0000-4000-8000-00000000001"})",
       "ERR UUID parsing failed: invalid group length in group 4: expected 12, found 11"},
      {"scheduled_remove", R"({"id":7})", "ERR invalid type: integer `7`, expected a formatted UUID string"},
      {"presence_update", R"({"user_id":"A","online":true})", R"(OK {"user_id":"A","online":true,"auto_away":false})"},
      {"presence_update", R"({"user_id":"A","online":true,"auto_away":null})",
       "ERR invalid type: null, expected a boolean"},
      {"presence_update", R"({"user_id":"A","online":1})", "ERR invalid type: integer `1`, expected a boolean"},
      {"presence_devices", R"({"devices":{}})", R"(OK {"devices":{},"auto_away":[]})"},
      {"presence_devices", R"({"auto_away":[]})", "ERR missing field `devices`"},
      {"presence_devices", R"({"user_id":"A"})", "ERR missing field `devices`"},
      {"presence_devices", R"({"devices":{"A":["web"],"0190A1B2-0000-4000-8000-000000000001":["mobile"]}})",
       R"(OK {"devices":{"A":["mobile"]},"auto_away":[]})"},
      {"presence_devices", R"({"devices":{},"auto_away":null})", "ERR invalid type: null, expected a sequence"},
      {"presence_devices", R"({"devices":[]})", "ERR invalid type: sequence, expected a map"},
      {"presence_devices", R"({"devices":{"x":[]}})", "ERR UUID parsing failed: invalid character: found `x` at 1"},
      {"presence_devices", R"({"devices":{"A":["Desktop"]}})",
       "ERR unknown variant `Desktop`, expected one of `desktop`, `web`, `mobile`, `unknown`"},
      {"thread_update", R"({"thread_id":"A","channel_id":"C","following":true,"unread":false})",
       R"(OK {"thread_id":"A","channel_id":"C","following":true,"unread":false,"unread_count":null})"},
      {"thread_update", R"({"thread_id":"A","channel_id":"C","following":true,"unread":false,"unread_count":null})",
       R"(OK {"thread_id":"A","channel_id":"C","following":true,"unread":false,"unread_count":null})"},
      {"thread_update", R"({"unread_count":3,"thread_id":"A","channel_id":"C","following":false,"unread":true})",
       R"(OK {"thread_id":"A","channel_id":"C","following":false,"unread":true,"unread_count":3})"},
      {"thread_update", R"({"thread_id":"A","channel_id":"C","following":true,"unread":false,"unread_count":-1})",
       "ERR invalid value: integer `-1`, expected u32"},
      {"thread_update", R"({"thread_id":"A","channel_id":"C","following":true,"unread":false,"unread_count":2.0})",
       "ERR invalid type: floating point `2.0`, expected u32"},
      {"activity_update", R"({"unseen":4294967295})", R"(OK {"unseen":4294967295})"},
      {"activity_update", R"({"unseen":4294967296})", "ERR invalid value: integer `4294967296`, expected u32"},
      {"activity_update", R"({"unseen":1.0})", "ERR invalid type: floating point `1.0`, expected u32"},
      {"activity_update", R"({"unseen":"5"})", "ERR invalid type: string \"5\", expected u32"},
      {"gtd_reviewed", R"({"at":"2024-05-01T09:00:00+09:00"})", R"(OK {"at":"2024-05-01T00:00:00Z"})"},
      {"gtd_reviewed", R"({"at":"2024-05-01 00:00:00.5Z"})", R"(OK {"at":"2024-05-01T00:00:00.500Z"})"},
      {"gtd_reviewed", R"({"at":"2024-05-01"})", "ERR premature end of input"},
      {"gtd_reviewed", R"({"at":1})",
       "ERR invalid type: integer `1`, expected an RFC 3339 formatted date and time string"},
      {"notify", R"({"channel_id":"C","message_id":"B","reason":"mention"})",
       R"(OK {"channel_id":"C","message_id":"B","reason":"mention"})"},
      {"notify", R"({"channel_id":"C","message_id":"B","reason":"dms"})",
       "ERR unknown variant `dms`, expected one of `dm`, `mention`, `channel`, `thread`"},
      {"voice_move", R"({"user_id":"B","from_channel_id":"C","channel_id":"A","moved_by":"B"})",
       R"(OK {"from_channel_id":"C","channel_id":"A","moved_by":"B"})"},
      {"reaction_update", R"({"channel_id":"C","message_id":"B","reactions":[]})",
       R"(OK {"channel_id":"C","message_id":"B","reactions":[]})"},
      {"reaction_update", R"({"channel_id":"C","message_id":"B","reactions":null})",
       "ERR invalid type: null, expected a sequence"},
      {"signal", R"({"from":"A","transfer_id":"B"})", "ERR missing field `signal`"},
      {"signal", R"({"from":"A","transfer_id":"B","signal":{"type":"offer"}})", "ERR missing field `sdp`"},
      {"signal", R"({"from":"A","transfer_id":"B","signal":{"type":"cloud_progress","bytes":-1}})",
       "ERR invalid value: integer `-1`, expected u64"},
  };
  expect_payloads(cases);
}

TEST(EventPayloads, HeldContentFollowsTheBufferedRules) {
  // Only content held before its tag meets the buffered forms of names and tags.
  EXPECT_EQ(
      decoded_bare(
          R"({"d":{"channel_id":"C","id":"A","caller_id":"A","callee_id":"B","status":{"ended":{}}},"t":"dm_call"})"),
      ids(R"(OK {"t":"dm_call","d":{"channel_id":"C","id":"A","caller_id":"A","callee_id":"B","status":"ended"}})"));
  // The same content after its tag is read straight from the text, where the unit must be null, so
  // it fails. This is why the case cannot go into the table of EventPayloads.
  EXPECT_EQ(
      decoded_bare(
          R"({"t":"dm_call","d":{"channel_id":"C","id":"A","caller_id":"A","callee_id":"B","status":{"ended":{}}}})"),
      "ERR invalid type: map, expected unit");
  // An empty map names no variant, so the held reader refuses it for not having a single key.
  EXPECT_EQ(
      decoded_bare(R"({"d":{"channel_id":"C","id":"A","caller_id":"A","callee_id":"B","status":{}},"t":"dm_call"})"),
      "ERR invalid value: map, expected map with a single key");
  // In held content the inner `type` may be a variant index, and 1 selects `offer`. The next check
  // gives the same signal after its tag, and there the index is refused.
  EXPECT_EQ(decoded_bare(R"({"d":{"from":"A","transfer_id":"B","signal":{"type":1,"sdp":"v=0"}},"t":"signal"})"),
            ids(R"(OK {"t":"signal","d":{"from":"A","transfer_id":"B","signal":{"type":"offer","sdp":"v=0"}}})"));
  EXPECT_EQ(decoded_bare(R"({"t":"signal","d":{"from":"A","transfer_id":"B","signal":{"type":1,"sdp":"v=0"}}})"),
            "ERR invalid type: integer `1`, expected variant identifier");
}

TEST(EventPayloads, RecordsOfOneShapeDifferOnlyByTheirTag) {
  // Each content is in the writer's own member order, so a frame built from it must come back
  // unchanged. The tags of a shape are listed in the order of kAllTags.
  const std::vector<std::pair<const char*, std::vector<const char*>>> shapes = {
      {R"({"channel_id":"C","user_id":"A"})",
       {"typing_start", "voice_leave", "channel_member_add", "channel_member_remove"}},
      {R"({"channel_id":"C","message_id":"B"})", {"message_delete", "dm_receipt", "dm_hidden"}},
      {R"({"id":"A"})", {"saved_remove", "scheduled_remove", "task_remove", "project_remove", "ai_suggestion_closed"}},
  };
  for (const auto& [content, tags] : shapes) {
    // Index 0 belongs to `ready`, which is in none of these lists, so the first comparison cannot
    // fail by accident. The value starts again for each shape.
    std::size_t previous = 0;
    for (const char* tag : tags) {
      std::string frame = ids("{\"t\":\"" + std::string(tag) + "\",\"d\":" + content + "}");
      auto event = wire::from_text<ServerEvent>(frame);
      ASSERT_TRUE(event) << frame;
      EXPECT_EQ(wire::to_json(*event), frame);
      // The event types share their fields, so the variant index is what shows that the tag was
      // respected. Comparing neighbours is enough because the tags are listed with rising indices;
      // for the first shape they are 13, 16, 22 and 23.
      EXPECT_NE(event->value.index(), previous);
      previous = event->value.index();
    }
  }
  std::string message = ids(testing::kMessage);
  // One message is sent under two tags, once with the tag first and once with the content first,
  // so both decoding paths must yield the same message.
  auto create = wire::from_text<ServerEvent>(std::string(R"({"t":"message_create","d":)") + message + "}");
  auto ephemeral = wire::from_text<ServerEvent>(std::string(R"({"d":)") + message + R"(,"t":"ephemeral"})");
  ASSERT_TRUE(create && ephemeral);
  // The events differ although their messages are equal, so equality has to take the variant into
  // account and not just the data.
  EXPECT_NE(*create, *ephemeral);
  EXPECT_EQ(std::get<ServerEvent::MessageCreate>(create->value).value,
            std::get<ServerEvent::Ephemeral>(ephemeral->value).value);
  // The ephemeral event arrived with its content first and is written with its tag first.
  EXPECT_EQ(wire::to_json(*ephemeral), std::string(R"({"t":"ephemeral","d":)") + message + "}");
}

TEST(EventPayloads, CatalogueReadsThemAsInsideTheirEvent) {
  // The catalogue knows the record by its type name, MessageDelete, and not by the tag
  // `message_delete`.
  const auto* type = find_wire_type("MessageDelete");
  ASSERT_NE(type, nullptr);
  // The array holds both ids in order and is still refused, with the variant's name in the
  // message, just as inside an event. The refusal comes before any character is consumed, hence
  // column 0.
  EXPECT_EQ(type->from_text(ids(R"(["C","B"])")).error().text(),
            "invalid type: sequence, expected struct variant ServerEvent::MessageDelete at line 1 column 0");
  // An empty array gives the same message, so it is the kind of value that is refused and not its
  // length. A held value has no position to report.
  EXPECT_EQ(type->from_held(wire::Value(wire::Value::Array{})).error().text(),
            "invalid type: sequence, expected struct variant ServerEvent::MessageDelete");
  // A successful catalogue read yields the written JSON, here with the members reordered and
  // `auto_away` filled in.
  EXPECT_EQ(*find_wire_type("PresenceUpdate")->from_text(ids(R"({"online":false,"user_id":"A"})")),
            ids(R"({"user_id":"A","online":false,"auto_away":false})"));
  // Checks just that the names can be found, covering the envelope, a nested record and a tagged
  // value as well as event records.
  for (const char* name : {"ServerEvent", "ReadyPayload", "RtcSignal", "ThreadUpdate", "AiSuggestionClosed"})
    EXPECT_NE(find_wire_type(name), nullptr) << name;
}

}  // namespace
}  // namespace qm::model
