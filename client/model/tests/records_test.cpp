// Embeds, reactions, buttons, command invocations, replies, threads and read state: the
// defaults, the omit rules, the array forms and the messages of their edge cases.

#include <gtest/gtest.h>

#include "model/embed.hpp"
#include "model/reaction.hpp"
#include "model/read_state.hpp"
#include "model/tests/model_check.hpp"
#include "model/thread.hpp"

namespace qm::model {
namespace {

using testing::at_first;
using testing::expect_all;
using testing::kId;

// Expected text for an embed with nothing set. All nine keys are still written, eight as null and
// fields as an empty list. The cases compare the whole string, so a change in key order or a key
// left out fails them.
const std::string kBareEmbed =
    R"(OK {"title":null,"description":null,"url":null,"color":null,"author_name":null,"fields":[],"footer":null,"image_url":null,"timestamp":null})";

// An embed accepts an empty object and an empty array alike, because a missing key and a missing
// array element both fall back. Names match by exact case and an unknown key is passed over, so a
// key spelled Title leaves the title null.
TEST(Embed, EveryFieldDefaults) {
  // Arrays fill fields by position: ["t"] sets only the title, and an embed field given as
  // ["n","v"] gets inline false. Color 0 must stay 0 and not turn into null, and 4294967295 is the
  // largest 32-bit unsigned value. The timestamp is kept as plain text, so "not a time" passes
  // through unchanged.
  expect_all<Embed>({
      {"{}", kBareEmbed},
      {"[]", kBareEmbed},
      {R"({"fields":[]})", kBareEmbed},
      {R"({"color":null,"Title":"x"})", kBareEmbed},
      {R"(["t"])",
       R"(OK {"title":"t","description":null,"url":null,"color":null,"author_name":null,"fields":[],"footer":null,"image_url":null,"timestamp":null})"},
      {R"([null,null,null,null,null,[["n","v"]],null,null,null])",
       R"(OK {"title":null,"description":null,"url":null,"color":null,"author_name":null,"fields":[{"name":"n","value":"v","inline":false}],"footer":null,"image_url":null,"timestamp":null})"},
      {R"({"color":0,"timestamp":"not a time"})",
       R"(OK {"title":null,"description":null,"url":null,"color":0,"author_name":null,"fields":[],"footer":null,"image_url":null,"timestamp":"not a time"})"},
      {R"({"color":4294967295})",
       R"(OK {"title":null,"description":null,"url":null,"color":4294967295,"author_name":null,"fields":[],"footer":null,"image_url":null,"timestamp":null})"},
  });
}

// A fallback covers a missing key, not an explicit null: fields and inline may both be left out,
// but null is refused for them because a list and a boolean have no null state here. A null title
// or color is accepted.
TEST(Embed, Refusals) {
  // The column tells where reading stopped. A second title key is refused at 21, its closing
  // quote, before its value is read; a field without value is refused at 23, the inner closing
  // brace. A third string in a case is a second wording without a position: a tenth element is
  // either trailing characters at column 45, where that element starts, or a length of 10.
  expect_all<Embed>({
      {R"([null,null,null,null,null,[],null,null,null,null])", "ERR trailing characters at line 1 column 45",
       "ERR invalid length 10, expected 9 elements in sequence"},
      {R"({"fields":null})", "ERR invalid type: null, expected a sequence at line 1 column 14"},
      {R"({"color":4294967296})", "ERR invalid value: integer `4294967296`, expected u32 at line 1 column 19"},
      {R"({"color":-1})", "ERR invalid value: integer `-1`, expected u32 at line 1 column 11"},
      {R"({"color":1.5})", "ERR invalid type: floating point `1.5`, expected u32 at line 1 column 12"},
      {R"({"color":"5"})", R"(ERR invalid type: string "5", expected u32 at line 1 column 12)"},
      {R"({"timestamp":5})", "ERR invalid type: integer `5`, expected a string at line 1 column 14"},
      {R"({"title":null,"title":"x"})", "ERR duplicate field `title` at line 1 column 21"},
      {R"({"fields":[{"name":"n"}]})", "ERR missing field `value` at line 1 column 23"},
      {R"({"fields":[{}]})", "ERR missing field `name` at line 1 column 13"},
      {R"({"fields":[{"name":"n","value":"v","inline":null}]})",
       "ERR invalid type: null, expected a boolean at line 1 column 48"},
      {R"({"fields":[["n"]]})", "ERR invalid length 1, expected struct EmbedField with 3 elements at line 1 column 16"},
      {R"({"fields":[[]]})", "ERR invalid length 0, expected struct EmbedField with 3 elements at line 1 column 13"},
      {"null", "ERR invalid type: null, expected struct Embed at line 1 column 4"},
  });
}

// Unlike an embed, a reaction has no fallbacks: emoji, count and user_ids must each be present,
// though the emoji and the list may be empty. When several are missing the first in declared order
// is named, so {} reports emoji and {"emoji":"x"} reports count.
TEST(Reaction, FieldsAndForms) {
  // One expected text serves two inputs, an object with its keys in reverse order and a plain
  // array. Both must be written in the order emoji, count, user_ids, and the id given in capitals
  // must come out as kId.
  std::string written = std::string(R"(OK {"emoji":"👍","count":5,"user_ids":[")") + kId + R"("]})";
  expect_all<Reaction>({
      {std::string(R"({"user_ids":["123E4567-E89B-12D3-A456-426614174000"],"count":5,"emoji":"👍"})"), written},
      {std::string(R"(["👍",5,[")") + kId + R"("]])", written},
      {R"({"emoji":"","count":5,"user_ids":[]})", R"(OK {"emoji":"","count":5,"user_ids":[]})"},
      {R"({"emoji":"x","count":5})", "ERR missing field `user_ids` at line 1 column 23"},
      {"{}", "ERR missing field `emoji` at line 1 column 2"},
      {R"({"emoji":"x"})", "ERR missing field `count` at line 1 column 13"},
      {R"({"emoji":"x","count":4294967296,"user_ids":[]})",
       "ERR invalid value: integer `4294967296`, expected u32 at line 1 column 31"},
      {R"({"emoji":"x","count":null,"user_ids":[]})", "ERR invalid type: null, expected u32 at line 1 column 25"},
      {R"(["x",5])", "ERR invalid length 2, expected struct Reaction with 3 elements at line 1 column 7"},
      {R"({"emoji":"x","count":1,"user_ids":[null]})",
       "ERR invalid type: null, expected a formatted UUID string at line 1 column 39"},
  });
}

// The action_id falls back to an empty string, not null, and style falls back to "default". Label
// has no fallback, so it is the one key the shortest input must supply.
const std::string kBareButton =
    R"(OK {"action_id":"","label":"Open","style":"default","value":null,"url":null,"confirm":null})";

// A style can be a bare name or an object with that name as its single key, so "primary" and
// {"primary":null} read the same. Variant names are matched by exact case, which is why "Danger"
// is refused while "danger" is accepted.
TEST(Button, DefaultsAndStyles) {
  // The length in a refusal is the position where a required element was missing, not the number
  // of elements given. For [] the action_id at position 0 falls back, then label at position 1 is
  // missing, so the message says 1, just as it does for ["open"].
  expect_all<Button>({
      {R"({"label":"Open"})", kBareButton},
      {R"({"label":"Open","value":null,"url":null,"confirm":null})", kBareButton},
      {R"(["", "Open"])", kBareButton},
      {R"(["open","Open"])",
       R"(OK {"action_id":"open","label":"Open","style":"default","value":null,"url":null,"confirm":null})"},
      {R"(["open","Open","primary",null,null,null])",
       R"(OK {"action_id":"open","label":"Open","style":"primary","value":null,"url":null,"confirm":null})"},
      {R"({"label":"Open","style":"danger"})",
       R"(OK {"action_id":"","label":"Open","style":"danger","value":null,"url":null,"confirm":null})"},
      {R"({"label":"Open","style":{"primary":null}})",
       R"(OK {"action_id":"","label":"Open","style":"primary","value":null,"url":null,"confirm":null})"},
      {"[]", "ERR invalid length 1, expected struct Button with 6 elements at line 1 column 2"},
      {R"(["open"])", "ERR invalid length 1, expected struct Button with 6 elements at line 1 column 8"},
      {R"({"Label":"x"})", "ERR missing field `label` at line 1 column 13"},
      {R"({"label":"x","action_id":null})", "ERR invalid type: null, expected a string at line 1 column 29"},
      {R"({"label":"x","style":"Danger"})",
       "ERR unknown variant `Danger`, expected one of `default`, `primary`, `danger` at line 1 column 29"},
      {R"({"label":"x","style":"secondary"})",
       "ERR unknown variant `secondary`, expected one of `default`, `primary`, `danger` at line 1 column 32"},
      {R"({"label":"x","style":null})", "ERR expected value at line 1 column 22",
       "ERR invalid type: null, expected string or map"},
      {R"({"label":"x","style":1})", "ERR expected value at line 1 column 22",
       "ERR invalid type: integer `1`, expected string or map"},
      {R"({"label":"x","style":"default","style":"danger"})", "ERR duplicate field `style` at line 1 column 38"},
  });
}

// Both fields are required in either form. The array with only an id is refused at column 40, its
// closing bracket: one bracket, 36 characters of id with two quotes, then the end.
TEST(CommandInvocation, Fields) {
  expect_all<CommandInvocation>({
      {R"({"user_id":"123E4567-E89B-12D3-A456-426614174000","text":"/x"})",
       std::string(R"(OK {"user_id":")") + kId + R"(","text":"/x"})"},
      {std::string(R"({"user_id":")") + kId + R"("})", "ERR missing field `text` at line 1 column 50"},
      {"{}", "ERR missing field `user_id` at line 1 column 2"},
      {std::string(R"([")") + kId + R"("])",
       "ERR invalid length 1, expected struct CommandInvocation with 2 elements at line 1 column 40"},
  });
}

// The author_id and thread_id may be left out of an object, with the same result as null, but an
// array must hold all four elements. So [null,"김",""] is refused at length 3 although only the
// nullable thread_id is missing.
TEST(ReplyPreview, Fields) {
  const char* bare = R"(OK {"author_id":null,"author_name":"김","excerpt":"","thread_id":null})";
  // A wrong type is reported as soon as it is met, before missing keys are looked for:
  // {"author_id":5} complains of the integer, not of the absent author_name. Where at_first
  // supplies the position, it is given a copy of the input, so both copies have to be changed
  // together.
  expect_all<ReplyPreview>({
      {R"({"author_name":"김","excerpt":""})", bare},
      {R"({"id":1,"author_id":null,"author_name":"김","excerpt":"","thread_id":null})", bare},
      {R"([null,"김","",null])", bare},
      {R"([null,"김",""])",
       "ERR invalid length 3, expected struct ReplyPreview with 4 elements" + at_first(R"([null,"김",""])")},
      {R"({"author_name":"n"})", "ERR missing field `excerpt` at line 1 column 19"},
      {"{}", "ERR missing field `author_name` at line 1 column 2"},
      {R"({"Author_name":"n","excerpt":""})", "ERR missing field `author_name` at line 1 column 32"},
      {R"({"author_name":null,"excerpt":""})", "ERR invalid type: null, expected a string at line 1 column 19"},
      {R"({"thread_id":null,"thread_id":null})", "ERR duplicate field `thread_id` at line 1 column 29"},
      {R"({"author_id":5})", "ERR invalid type: integer `5`, expected a formatted UUID string at line 1 column 14"},
  });
}

// The last_reply_at is read as a date and time, unlike the embed timestamp, so a number there is
// refused with a message naming RFC 3339. All three fields are required, and null does not stand
// for an empty participant list.
TEST(ThreadSummary, Fields) {
  // The same id twice, used in both the input and the expected text: the participant list must
  // keep repeats and not shrink to a set.
  std::string twice = std::string(R"([")") + kId + R"(",")" + kId + R"("])";
  expect_all<ThreadSummary>({
      {R"({"reply_count":0,"last_reply_at":"2024-05-01T09:30:00Z","participant_ids":[],"participants":1})",
       R"(OK {"reply_count":0,"last_reply_at":"2024-05-01T09:30:00Z","participant_ids":[]})"},
      {R"([4294967295,"2024-05-01T09:30:00Z",)" + twice + "]",
       R"(OK {"reply_count":4294967295,"last_reply_at":"2024-05-01T09:30:00Z","participant_ids":)" + twice + "}"},
      {R"([1,"2024-05-01T09:30:00Z"])",
       "ERR invalid length 2, expected struct ThreadSummary with 3 elements at line 1 column 26"},
      {R"({"reply_count":0,"last_reply_at":"2024-05-01T09:30:00Z"})",
       "ERR missing field `participant_ids` at line 1 column 56"},
      {"{}", "ERR missing field `reply_count` at line 1 column 2"},
      {R"({"reply_count":"3"})", R"(ERR invalid type: string "3", expected u32 at line 1 column 18)"},
      {R"({"participant_ids":null})", "ERR invalid type: null, expected a sequence at line 1 column 23"},
      {R"({"participant_ids":[null]})", "ERR invalid type: null, expected a formatted UUID string at line 1 column 24"},
      {R"({"last_reply_at":3})",
       "ERR invalid type: integer `3`, expected an RFC 3339 formatted date and time string at line 1 column 18"},
  });
}

// Only channel_id and mention_count are required as keys. In the array form the last element,
// unread_count, may also be missing, so four elements are enough; three stop at mention_count and
// give length 3.
TEST(ReadState, Fields) {
  std::string c = std::string(R"(")") + kId + R"(")";
  expect_all<ReadState>({
      {R"({"channel_id":)" + c + R"(,"mention_count":3})",
       R"(OK {"channel_id":)" + c +
           R"(,"last_read_id":null,"last_message_id":null,"mention_count":3,"unread_count":null})"},
      {"[" + c + ",null,null,3]",
       R"(OK {"channel_id":)" + c +
           R"(,"last_read_id":null,"last_message_id":null,"mention_count":3,"unread_count":null})"},
      {"[" + c + ",null,null]",
       "ERR invalid length 3, expected struct ReadState with 5 elements" + at_first("[" + c + ",null,null]")},
      {R"({"channel_id":)" + c + "}", "ERR missing field `mention_count`" + at_first(R"({"channel_id":)" + c + "}")},
      {R"({"Channel_id":)" + c + R"(,"mention_count":1})",
       "ERR missing field `channel_id`" + at_first(R"({"Channel_id":)" + c + R"(,"mention_count":1})")},
      {R"({"mention_count":null})", "ERR invalid type: null, expected u32 at line 1 column 21"},
      {R"({"mention_count":1.5})", "ERR invalid type: floating point `1.5`, expected u32 at line 1 column 20"},
      {"null", "ERR invalid type: null, expected struct ReadState at line 1 column 4"},
  });
}

// A saved item needs only id and created_at as keys, and the six nullable fields between them are
// written as null. The array form has no such leeway: an id and one null are refused at length 2
// of 8.
TEST(SavedItemAndScheduledMessage, Fields) {
  std::string c = std::string(R"(")") + kId + R"(")";
  // This text carries its own quotes, as c does, so it can be joined straight into JSON. It stands
  // in both input and expected text, which means a time must be written back exactly as it was
  // read.
  const char* t = R"("2024-05-01T09:30:00Z")";
  expect_all<SavedItem>({
      {R"({"id":)" + c + R"(,"created_at":)" + t + "}",
       R"(OK {"id":)" + c +
           R"(,"message_id":null,"channel_id":null,"note":null,"remind_at":null,"reminded_at":null,"completed_at":null,"created_at":)" +
           t + "}"},
      {"[" + c + ",null,null,null,null,null,null," + t + "]",
       R"(OK {"id":)" + c +
           R"(,"message_id":null,"channel_id":null,"note":null,"remind_at":null,"reminded_at":null,"completed_at":null,"created_at":)" +
           t + "}"},
      {"[" + c + ",null]",
       "ERR invalid length 2, expected struct SavedItem with 8 elements" + at_first("[" + c + ",null]")},
      {R"({"note":null,"note":"x"})", "ERR duplicate field `note` at line 1 column 19"},
      {R"({"id":)" + c + "}", "ERR missing field `created_at`" + at_first(R"({"id":)" + c + "}")},
  });
  // An object left open: each case adds its last keys, if needed, and the closing brace. It has no
  // thread_id, which must then be written as null.
  std::string sched =
      R"({"id":)" + c + R"(,"channel_id":)" + c + R"(,"content":"x","send_at":)" + t + R"(,"created_at":)" + t;
  // The also_in_channel flag has no fallback, so closing the object without it is refused. When
  // given last it is still written fourth, after thread_id. The array case stops after send_at,
  // leaving out created_at, hence length 6 of 7.
  expect_all<ScheduledMessage>({
      {sched + R"(,"also_in_channel":false})",
       R"(OK {"id":)" + c + R"(,"channel_id":)" + c +
           R"(,"thread_id":null,"also_in_channel":false,"content":"x","send_at":)" + t + R"(,"created_at":)" + t + "}"},
      {sched + "}", "ERR missing field `also_in_channel`" + at_first(sched + "}")},
      {"[" + c + "," + c + ",null,true,\"x\"," + t + "]",
       "ERR invalid length 6, expected struct ScheduledMessage with 7 elements" +
           at_first("[" + c + "," + c + ",null,true,\"x\"," + t + "]")},
  });
}

}  // namespace
}  // namespace qm::model
