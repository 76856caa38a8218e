// Tasks, projects, AI suggestions and voice notes: what reads, what is refused with which
// message, and the form in which each is written back for the interface.

#include <gtest/gtest.h>

#include "model/tests/model_check.hpp"
#include "model/work.hpp"

namespace qm::model {
namespace {

using wire::testing::read_three;
using wire::testing::without_position;

// Already in the form in which ids are written, lower case with hyphens, so it can be pasted into
// expected outputs; inputs spell the same id in other ways.
constexpr const char* kId = "123e4567-e89b-12d3-a456-426614174000";
// Ends in hex letters so that a change of case shows up when an input spells it with FF.
constexpr const char* kOther = "00000000-0000-0000-0000-0000000000ff";

// Holds the six required keys. `fields` is either empty or starts with a comma, and naming one of
// these six again gives a duplicate error. The id is in upper case, so each successful read also
// checks that it is written in lower case.
std::string task(std::string_view fields) {
  return std::string(R"({"id":"123E4567-E89B-12D3-A456-426614174000","title":"보고서","status":"next",)"
                     R"("contexts":[],"created_at":"2024-05-01T09:30:00Z","updated_at":"2024-05-01T09:30:00Z")") +
         std::string(fields) + "}";
}

// The task above as written back, with `created_at` and `due_date` replaced when given.
std::string task_out(std::string_view created = "2024-05-01T09:30:00Z", std::string_view due = "null",
                     std::string_view status = "next") {
  // `due` is pasted in raw, so a date has to bring its own quotes, while `created` and `status` go
  // between quotes already here. `updated_at` is fixed, which is why cases built on this text
  // change only the first time in the input.
  return std::string("OK {\"id\":\"") + kId + R"(","title":"보고서","notes":null,"status":")" + std::string(status) +
         R"(","project_id":null,"contexts":[],"due_date":)" + std::string(due) +
         R"(,"waiting_for":null,"message_id":null,"channel_id":null,"completed_at":null,"created_at":")" +
         std::string(created) + R"(","updated_at":"2024-05-01T09:30:00Z"})";
}

TEST(Task, RequiredFieldsOnlyWritesAllThirteenKeys) {
  // A null counts as a value already seen, so a second `notes` is a duplicate. The id in curly
  // braces is accepted, since the error for that input is about `contexts`. When several fields
  // are missing, the first in field order is named: `title` is reported, not `created_at`.
  const testing::Read cases[] = {
      {task(""), task_out()},
      {task(R"(,"notes":null,"x":{"nested":[1,{"y":null}]})"), task_out()},
      {task(R"(,"status":"done")"), "ERR duplicate field `status`"},
      {task(R"(,"notes":null,"notes":"a")"), "ERR duplicate field `notes`"},
      {"{}", "ERR missing field `id`"},
      {R"({"id":"123e4567-e89b-12d3-a456-426614174000","status":"next","contexts":[]})", "ERR missing field `title`"},
      {R"({"id":"{123e4567-e89b-12d3-a456-426614174000}","title":"t","status":"inbox","created_at":"2024-05-01T09:30:00Z","updated_at":"2024-05-01T09:30:00Z"})",
       "ERR missing field `contexts`"},
      {"5", "ERR invalid type: integer `5`, expected struct Task"},
  };
  for (const auto& c : cases) testing::expect_read<Task>(c);
}

TEST(Task, ListsAndOptionalIds) {
  // Written exactly as the output is expected, so the same text serves as both. The contexts show
  // that order, the empty string and the repeated `@home` are kept; the list is not treated as a
  // set.
  std::string full =
      std::string(R"({"id":")") + kId + R"(","title":"t","notes":"n","status":"waiting","project_id":")" + kOther +
      R"(","contexts":["@home","","@home"],"due_date":"2024-03-07","waiting_for":"박","message_id":")" + kOther +
      R"(","channel_id":")" + kOther +
      R"(","completed_at":"2024-05-02T00:00:00Z","created_at":"2024-05-01T09:30:00Z","updated_at":"2024-05-01T09:30:00Z"})";
  // A wrong value is reported when it is met, before missing fields are checked, so these short
  // objects need no other keys. The first null `contexts` is appended to a task that already has
  // the key, so it fails as a duplicate and its type is never judged.
  const testing::Read cases[] = {
      {full, "OK " + full},
      {task(R"(,"contexts":null)"), "ERR duplicate field `contexts`"},
      {R"({"contexts":null})", "ERR invalid type: null, expected a sequence"},
      {R"({"contexts":["a",1]})", "ERR invalid type: integer `1`, expected a string"},
      {R"({"id":null})", "ERR invalid type: null, expected a formatted UUID string"},
      {R"({"title":null})", "ERR invalid type: null, expected a string"},
      {R"({"project_id":"nope"})", "ERR UUID parsing failed: invalid character: found `n` at 1"},
  };
  for (const auto& c : cases) testing::expect_read<Task>(c);
}

TEST(Task, DatesAndDateTimes) {
  // The find returns the first match, which is `created_at`, and 20 is the length of the time it
  // replaces, so `updated_at` keeps its value. Each call to `task` builds an equal string, so an
  // offset found in one is valid in another. A space instead of T and a lower-case ` utc` are
  // accepted, but a missing offset is not.
  const testing::Read cases[] = {
      // The offset is applied and dropped; the fraction keeps 3, 6 or 9 digits.
      {task("").replace(task("").find("2024-05-01T09:30:00Z"), 20, "2024-05-01T18:30:00+09:00"),
       task_out("2024-05-01T09:30:00Z")},
      {task("").replace(task("").find("2024-05-01T09:30:00Z"), 20, "2024-05-01T09:30:00.5Z"),
       task_out("2024-05-01T09:30:00.500Z")},
      {task("").replace(task("").find("2024-05-01T09:30:00Z"), 20, "2024-05-01T09:30:00.000001Z"),
       task_out("2024-05-01T09:30:00.000001Z")},
      {task("").replace(task("").find("2024-05-01T09:30:00Z"), 20, "2024-05-01T09:30:00.123456789Z"),
       task_out("2024-05-01T09:30:00.123456789Z")},
      {task("").replace(task("").find("2024-05-01T09:30:00Z"), 20, "2024-05-01 09:30:00 utc"),
       task_out("2024-05-01T09:30:00Z")},
      {task("").replace(task("").find("2024-05-01T09:30:00Z"), 20, "2024-05-01T09:30:00"),
       "ERR premature end of input"},
      {R"({"created_at":5})", "ERR invalid type: integer `5`, expected an RFC 3339 formatted date and time string"},
      {task(R"(,"due_date":"2024-03-07")"), task_out("2024-05-01T09:30:00Z", "\"2024-03-07\"")},
      {task(R"(,"due_date":null)"), task_out()},
      {R"({"due_date":5})", "ERR invalid type: integer `5`, expected a formatted date string"},
  };
  for (const auto& c : cases) testing::expect_read<Task>(c);
  // Impossible days and a date followed by a time of day are refused.
  for (const char* due : {"2023-02-29", "2024-02-30", "2024-03-07T10:00:00Z", "", "2024-13-01"}) {
    // The rest of the task is valid, so only the date can cause the refusal. 2023 is not a leap
    // year, February never has 30 days, and there is no month 13.
    auto r = wire::from_text<Task>(task(std::string(R"(,"due_date":")") + due + "\""));
    EXPECT_FALSE(r) << due;
  }
  // The counterpart to 2023-02-29 above: 2024 is a leap year, so refusing every 29 February would
  // fail here.
  EXPECT_TRUE(wire::from_text<Task>(task(R"(,"due_date":"2024-02-29")")));
}

TEST(Task, StatusFormsAndArrayForm) {
  // The values stand in field order, and optional fields need an explicit null to keep the later
  // ones in place.
  std::string array13 =
      std::string(R"([")") + kId +
      R"(","보고서",null,"next",null,[],null,null,null,null,null,"2024-05-01T09:30:00Z","2024-05-01T09:30:00Z"])";
  // The last comma stands before `updated_at`, whose value contains none, so this cuts exactly one
  // element. The length is then reported as 12, the index of that required field.
  std::string array12 = array13.substr(0, array13.rfind(',')) + "]";
  // Drops the closing bracket and adds a fourteenth element, which is refused and not ignored.
  std::string array14 = array13.substr(0, array13.size() - 1) + ",null]";
  // A status may also be an object whose single key is the variant and whose value is null; it is
  // written back as the plain string. The 6 is the length of `"next"` with its quotes. Variant
  // names are matched by case. Two cases carry a second message because the wording is not the
  // same for every way of reading.
  const testing::Read cases[] = {
      {task("").replace(task("").find("\"next\""), 6, R"({"next":null})"), task_out()},
      {task("").replace(task("").find("\"next\""), 6, "\"Next\""),
       "ERR unknown variant `Next`, expected one of `inbox`, `next`, `waiting`, `someday`, `done`"},
      {R"({"status":1})", "ERR expected value", "ERR invalid type: integer `1`, expected string or map"},
      {array13, task_out()},
      {array12, "ERR invalid length 12, expected struct Task with 13 elements"},
      {array14, "ERR trailing characters", "ERR invalid length 14, expected 13 elements in sequence"},
  };
  for (const auto& c : cases) testing::expect_read<Task>(c);
}

TEST(GtdProject, Fields) {
  // Left open for further members. The two times differ in form on purpose: .250 is kept as it is,
  // while 10:00+01:00 becomes 09:00Z.
  std::string base =
      std::string(R"({"id":")") + kId +
      R"(","name":"분기 목표","status":"someday","created_at":"2024-05-01T09:30:00.250Z","updated_at":"2024-05-01T10:00:00+01:00")";
  std::string out =
      std::string(R"(OK {"id":")") + kId +
      R"(","name":"분기 목표","notes":null,"status":"someday","created_at":"2024-05-01T09:30:00.250Z","updated_at":"2024-05-01T09:00:00Z"})";
  // The same bad status gives two different errors. After a valid `status` the key is a duplicate
  // and `paused` is not judged; on its own it is an unknown variant. The list of names is shorter
  // than for a task, with no `inbox`, `next` or `waiting`.
  const testing::Read cases[] = {
      {base + "}", out},
      {base + R"(,"notes":null})", out},
      {std::string(R"({"id":")") + kId + R"(","status":"done"})", "ERR missing field `name`"},
      {base + R"(,"status":"paused"})", "ERR duplicate field `status`"},
      {std::string(R"({"status":"paused"})"),
       "ERR unknown variant `paused`, expected one of `active`, `someday`, `done`"},
      {std::string(R"([")") + kId + R"(","n",null,"active","2024-05-01T09:30:00Z"])",
       "ERR invalid length 5, expected struct GtdProject with 6 elements"},
  };
  for (const auto& c : cases) testing::expect_read<GtdProject>(c);
}

// Contains the seven required keys; `fields` follows the same comma rule as in `task`.
std::string suggestion(std::string_view fields) {
  return std::string(R"({"id":")") + kId + R"(","message_id":")" + kOther + R"(","channel_id":")" + kOther +
         R"(","kind":"task","title":"회의","all_day":false,"attendee_ids":[])" + std::string(fields) + "}";
}

TEST(AiSuggestion, Fields) {
  // The four fields the input leaves out, `due_date`, `starts_at`, `ends_at` and `location`,
  // appear as null.
  std::string out =
      std::string(R"(OK {"id":")") + kId + R"(","message_id":")" + kOther + R"(","channel_id":")" + kOther +
      R"(","kind":"task","title":"회의","due_date":null,"starts_at":null,"ends_at":null,"all_day":false,"location":null,"attendee_ids":[]})";
  // The event starts at 10:00+09:00, which is 01:00Z, and ends at 00:00Z, an hour earlier; it
  // still reads, so the order of the two times is not checked. The attendee ids are spelled in
  // upper case, the second without hyphens, and come back in the same order in the usual form.
  std::string event_in =
      std::string(R"({"id":")") + kId + R"(","message_id":")" + kOther + R"(","channel_id":")" + kOther +
      R"(","kind":{"event":null},"title":"t","due_date":"2024-05-02","starts_at":"2024-05-01T10:00:00+09:00","ends_at":"2024-05-01T00:00:00Z","all_day":true,"location":"3층","attendee_ids":["00000000-0000-0000-0000-0000000000FF","123E4567E89B12D3A456426614174000"]})";
  std::string event_out =
      std::string(R"(OK {"id":")") + kId + R"(","message_id":")" + kOther + R"(","channel_id":")" + kOther +
      R"(","kind":"event","title":"t","due_date":"2024-05-02","starts_at":"2024-05-01T01:00:00Z","ends_at":"2024-05-01T00:00:00Z","all_day":true,"location":"3층","attendee_ids":[")" +
      kOther + R"(",")" + kId + R"("]})";
  // Only the three ids, so that a case can leave out a later required key and see which one is
  // named.
  std::string head =
      std::string(R"({"id":")") + kId + R"(","message_id":")" + kOther + R"(","channel_id":")" + kOther + "\"";
  // An array has to hold all eleven values: with ten, `attendee_ids` at index 10 is missing, and
  // adding `[]` gives the same result as the object form. With only two variants the message joins
  // them by "or"; longer lists say "one of".
  const testing::Read cases[] = {
      {suggestion(""), out},
      {event_in, event_out},
      {head + R"(,"kind":"task","title":"t","attendee_ids":[]})", "ERR missing field `all_day`"},
      {head + R"(,"title":"t"})", "ERR missing field `kind`"},
      {"{}", "ERR missing field `id`"},
      {R"({"all_day":null})", "ERR invalid type: null, expected a boolean"},
      {R"({"all_day":"yes"})", "ERR invalid type: string \"yes\", expected a boolean"},
      {R"({"message_id":null})", "ERR invalid type: null, expected a formatted UUID string"},
      {R"({"attendee_ids":[null]})", "ERR invalid type: null, expected a formatted UUID string"},
      {R"({"attendee_ids":null})", "ERR invalid type: null, expected a sequence"},
      {R"({"kind":"idea"})", "ERR unknown variant `idea`, expected `task` or `event`"},
      {std::string(R"([")") + kId + R"(",")" + kOther + R"(",")" + kOther +
           R"(","task","t",null,null,null,false,null])",
       "ERR invalid length 10, expected struct AiSuggestion with 11 elements"},
      {std::string(R"([")") + kId + R"(",")" + kOther + R"(",")" + kOther +
           R"(","task","회의",null,null,null,false,null,[]])",
       out},
  };
  for (const auto& c : cases) testing::expect_read<AiSuggestion>(c);
}

// Holds the five required keys. The time has an offset, so each note that reads is also converted
// to UTC, from 09:30+09:00 to 00:30Z.
std::string note(std::string_view fields) {
  return std::string(R"({"id":")") + kId + R"(","channel_id":")" + kOther +
         R"(","started_at":"2024-05-01T09:30:00+09:00","status":"live","speakers":[])" + std::string(fields) + "}";
}

TEST(VoiceNote, LiveNoteAndSpeakers) {
  std::string live =
      std::string(R"(OK {"id":")") + kId + R"(","channel_id":")" + kOther +
      R"(","started_by":null,"started_at":"2024-05-01T00:30:00Z","ended_at":null,"ended_by":null,"status":"live","title":null,"summary":null,"message_id":null,"error":null,"speakers":[]})";
  // `speakers` is the last element and is empty, so it holds no comma of its own. Cutting at the
  // last comma in the case below therefore removes just this element and leaves 11.
  std::string array12 = std::string(R"([")") + kId + R"(",")" + kOther +
                        R"(",null,"2024-05-01T09:30:00+09:00",null,null,"live",null,null,null,null,[]])";
  // Puts two speakers in place of the empty list, one as an object with the largest 32-bit count
  // and one as an array. The brackets occur only once in the note, so the replacement cannot hit
  // another field.
  std::string speakers = note("").replace(
      note("").find("[]"), 2,
      std::string(R"([{"user_id":")") + kOther + R"(","lines":4294967295,"speaking_ms":0},[")" + kId + R"(",1,2]])");
  // The unknown `participants` is skipped with everything nested in it. When two values are wrong,
  // the one that comes first in the text is reported, here `channel_id` before `id`. Missing
  // fields follow field order instead: the last input also lacks `status` and `speakers`, but `id`
  // is named.
  const testing::Read cases[] = {
      {note(""), live},
      {note(R"(,"ended_at":null,"participants":{"a":[1,2]})"), live},
      {array12, live},
      {array12.substr(0, array12.rfind(',')) + "]",
       "ERR invalid length 11, expected struct VoiceNote with 12 elements"},
      {std::string(R"({"id":")") + kId + R"(","channel_id":")" + kOther +
           R"(","started_at":"2024-05-01T00:30:00Z","status":"live"})",
       "ERR missing field `speakers`"},
      {note(R"(,"title":null,"title":null)"), "ERR duplicate field `title`"},
      {R"({"speakers":null})", "ERR invalid type: null, expected a sequence"},
      {R"({"speakers":{}})", "ERR invalid type: map, expected a sequence"},
      {R"({"channel_id":"x"})", "ERR UUID parsing failed: invalid character: found `x` at 1"},
      {R"({"status":"Live"})", "ERR unknown variant `Live`, expected one of `live`, `summarizing`, `done`, `failed`"},
      {R"({"channel_id":null,"id":null})", "ERR invalid type: null, expected a formatted UUID string"},
      {std::string(R"({"channel_id":")") + kOther + R"(","started_at":"2024-05-01T00:30:00Z"})",
       "ERR missing field `id`"},
  };
  for (const auto& c : cases) testing::expect_read<VoiceNote>(c);
  auto read = wire::from_text<VoiceNote>(speakers);
  // Has to stop the test on failure, because the lines below use the value; the size check
  // likewise protects the indexing.
  ASSERT_TRUE(read) << read.error().text();
  ASSERT_EQ(read->speakers.size(), 2u);
  EXPECT_EQ(read->speakers[0].lines, 4294967295u);
  // The speaker read from an array is written as an object with its keys, so the input form is not
  // remembered.
  EXPECT_EQ(wire::to_json(read->speakers[1]), std::string(R"({"user_id":")") + kId + R"(","lines":1,"speaking_ms":2})");
}

TEST(VoiceNote, CountsAndDateTimes) {
  // The count goes in without quotes, so it is read as a number. The keys are in field order, so
  // the result also serves as the expected output.
  auto speaker = [](std::string_view lines) {
    return std::string(R"({"user_id":")") + kId + R"(","lines":)" + std::string(lines) + R"(,"speaking_ms":0})";
  };
  // 4294967295 is the largest value that fits, and one more is refused, not wrapped. A whole
  // number out of range is an invalid value, but any number with a decimal point is an invalid
  // type, even 2.0, which could be converted without loss.
  const testing::Read counts[] = {
      {speaker("4294967295"), "OK " + speaker("4294967295")},
      {speaker("4294967296"), "ERR invalid value: integer `4294967296`, expected u32"},
      {speaker("-1"), "ERR invalid value: integer `-1`, expected u32"},
      {speaker("3.0"), "ERR invalid type: floating point `3.0`, expected u32"},
      {speaker("2.0"), "ERR invalid type: floating point `2.0`, expected u32"},
  };
  for (const auto& c : counts) testing::expect_read<VoiceNoteSpeaker>(c);
  // Four fraction digits are padded to six, so .1234 becomes .123400, and .5 becomes .500.
  // Lower-case t and z are accepted and written in upper case.
  const std::pair<const char*, const char*> times[] = {
      {"2024-05-01T09:30:00+09:00", "2024-05-01T00:30:00Z"},
      {"2024-05-01 00:30:00.120Z", "2024-05-01T00:30:00.120Z"},
      {"2024-05-01T00:30:00.5Z", "2024-05-01T00:30:00.500Z"},
      {"2024-05-01T00:30:00.1234Z", "2024-05-01T00:30:00.123400Z"},
      {"2024-05-01t00:30:00z", "2024-05-01T00:30:00Z"},
  };
  for (auto [in, out] : times) {
    // 25 is the length of the time with its +09:00 offset; a change to the one in `note` has to be
    // made here too.
    auto r = wire::from_text<VoiceNote>(note("").replace(note("").find("2024-05-01T09:30:00+09:00"), 25, in));
    ASSERT_TRUE(r) << in;
    EXPECT_EQ(r->started_at.to_string(), out);
  }
}

TEST(VoiceNoteLine, Fields) {
  // `user_id` is left out here and the object is not closed, so the first two cases can show that
  // an absent and a null `user_id` give the same output.
  std::string line = std::string(R"({"id":")") + kId + R"(","note_id":")" + kId + R"(","channel_id":")" + kOther +
                     R"(","spoken_at":"2024-05-01T00:30:00Z","duration_ms":1500,"text":"안녕하세요")";
  std::string out = std::string(R"(OK {"id":")") + kId + R"(","note_id":")" + kId + R"(","channel_id":")" + kOther +
                    R"(","user_id":null,"spoken_at":"2024-05-01T00:30:00Z","duration_ms":1500,"text":"안녕하세요"})";
  // An empty `text` is a valid value, so the fourth input fails only for its missing
  // `duration_ms`. An empty array stops at index 0.
  const testing::Read cases[] = {
      {line + "}", out},
      {line + R"(,"user_id":null})", out},
      {std::string(R"({"text":null})"), "ERR invalid type: null, expected a string"},
      {std::string(R"({"id":")") + kId + R"(","note_id":")" + kId + R"(","channel_id":")" + kOther +
           R"(","spoken_at":"2024-05-01T00:30:00Z","text":""})",
       "ERR missing field `duration_ms`"},
      {"[]", "ERR invalid length 0, expected struct VoiceNoteLine with 7 elements"},
  };
  for (const auto& c : cases) testing::expect_read<VoiceNoteLine>(c);
}

}  // namespace
}  // namespace qm::model
