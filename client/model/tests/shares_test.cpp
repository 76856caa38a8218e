// The shares file: upload targets with their system-time form, shared files, and the whole
// content read and written as one.

#include <gtest/gtest.h>

#include <chrono>

#include "model/shares.hpp"
#include "model/tests/model_check.hpp"

namespace qm::model {
namespace {

using testing::at_first;
using testing::expect_all;
using testing::kId;
using testing::kId2;

// Only a view: the characters must outlive the returned span. The length is passed along, so no
// terminating zero is needed and bytes that aren't valid UTF-8 go through unchanged.
std::span<const std::uint8_t> bytes(std::string_view s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

// One bare member with no comma or braces, so that the helpers and rows can place it inside
// objects of their own.
const std::string kChannel = std::string(R"("channel_id":")") + kId + R"(")";
// `extra` goes between the channel and the time and must begin with a comma. Passing it replaces
// the default, so a caller that still needs `also_in_channel` has to repeat it. By default
// `thread_id` is absent.
std::string target(std::string_view modified, std::string_view extra = R"(,"also_in_channel":false)") {
  return "{" + kChannel + std::string(extra) + R"(,"modified":)" + std::string(modified) + "}";
}
// The expected outcome for a target without a thread: all four members in written order, with
// `thread_id` as null even when the input left it out.
std::string written_target(std::string_view modified) {
  return "OK {" + kChannel + R"(,"thread_id":null,"also_in_channel":false,"modified":)" + std::string(modified) + "}";
}

TEST(UploadTarget, SystemTimeForm) {
  // The carried form of 0 seconds and 1500000000 nanoseconds: one whole second moves over and
  // 500000000 nanoseconds remain.
  const std::string one_and_a_half = R"({"secs_since_epoch":1,"nanos_since_epoch":500000000})";
  // Builds a row from the time alone and works out the position in the finished JSON, so the
  // markers needn't allow for the text in front. A marker has to single out its place:
  // `1,"secs_since_epoch"` occurs once in the duplicate row, where the bare key occurs twice.
  auto fails = [](std::string modified, std::string message, std::string marker = {}) {
    std::string json = target(modified);
    return testing::Expect{json, "ERR " + message + at_first(json, marker.empty() ? std::string_view{} : marker)};
  };
  // Unlike the records around it, the time refuses unknown members. There are two overflows:
  // 18446744073709551615 seconds plus a carried second no longer fits 64 bits, while the same
  // seconds with no nanoseconds fit there but not in the clock. The row with `[1,0,0]` has two
  // outcomes, one stopping after the second element and one counting all three.
  expect_all<UploadTarget>({
      {target(R"({"secs_since_epoch":0,"nanos_since_epoch":1500000000})"), written_target(one_and_a_half)},
      {target("[0,1500000000]"), written_target(one_and_a_half)},
      {target(R"({"nanos_since_epoch":500000000,"secs_since_epoch":1})",
              R"(,"thread_id":null,"also_in_channel":false)"),
       written_target(one_and_a_half)},
      fails(R"("2024-05-01T09:30:00Z")", R"(invalid type: string "2024-05-01T09:30:00Z", expected struct SystemTime)",
            "00Z\""),
      fails("null", "invalid type: null, expected struct SystemTime", "null"),
      fails(R"({"secs_since_epoch":1,"nanos_since_epoch":0,"extra":0})",
            "unknown field `extra`, expected `secs_since_epoch` or `nanos_since_epoch`", "\"extra\""),
      fails(R"({"secs_since_epoch":1,"secs_since_epoch":1})", "duplicate field `secs_since_epoch`",
            "1,\"secs_since_epoch\""),
      fails(R"({"nanos_since_epoch":1})", "missing field `secs_since_epoch`", "{\"nanos_since_epoch\":1}"),
      fails(R"({"secs_since_epoch":1})", "missing field `nanos_since_epoch`", "{\"secs_since_epoch\":1}"),
      fails("[]", "invalid length 0, expected struct SystemTime", "[]"),
      fails("[1]", "invalid length 1, expected struct SystemTime", "[1]"),
      fails(R"({"secs_since_epoch":-1,"nanos_since_epoch":0})", "invalid value: integer `-1`, expected u64", ":-1"),
      fails(R"({"secs_since_epoch":0,"nanos_since_epoch":4294967296})",
            "invalid value: integer `4294967296`, expected u32", "4294967296"),
      fails(R"({"secs_since_epoch":18446744073709551615,"nanos_since_epoch":1000000000})",
            "overflow deserializing SystemTime epoch offset", "1000000000}"),
      // Beyond what the clock holds: found after the time was closed, placed by the target.
      fails(R"({"secs_since_epoch":18446744073709551615,"nanos_since_epoch":0})", "overflow deserializing SystemTime"),
      {target("[1,0,0]"), "ERR trailing characters" + at_first(target("[1,0,0]"), "[1,0,0"),
       "ERR invalid length 3, expected 2 elements in sequence"},
  });
}

// `thread_id` may be absent from an object, but `also_in_channel` has no default and must be
// given. The array form needs all four elements, with null standing for no thread.
TEST(UploadTarget, Fields) {
  // Zero seconds and zero nanoseconds, the earliest time this form can express, is a valid value
  // and not a sign of absence.
  const char* t0 = R"({"secs_since_epoch":0,"nanos_since_epoch":0})";
  std::string full = "[\"" + std::string(kId) + "\",null,false," + t0 + "]";
  // A repeated `thread_id` is an error even when both are null. The marker begins with `null,`
  // because the key by itself would also match its first appearance.
  expect_all<UploadTarget>({
      {full, written_target(t0)},
      {target(t0, R"(,"thread_id":null,"also_in_channel":false)"), written_target(t0)},
      {"{" + kChannel + R"(,"modified":)" + t0 + "}",
       "ERR missing field `also_in_channel`" + at_first("{" + kChannel + R"(,"modified":)" + t0 + "}")},
      {R"({"also_in_channel":true})", "ERR missing field `channel_id` at line 1 column 24"},
      {"[\"" + std::string(kId) + "\",null,false]",
       "ERR invalid length 3, expected struct UploadTarget with 4 elements" +
           at_first("[\"" + std::string(kId) + "\",null,false]")},
      {target(t0, R"(,"thread_id":null,"thread_id":null)"),
       "ERR duplicate field `thread_id`" +
           at_first(target(t0, R"(,"thread_id":null,"thread_id":null)"), "null,\"thread_id\"")},
  });
}

// An absent, null or left-out `upload` gives the same record. A wrong value is placed at its last
// character: null ends at column 12, and `"x"` at column 48. A repeated key is refused at the key
// itself, column 18, before its value is read.
TEST(SharedFile, Fields) {
  // In this raw string the doubled backslashes are JSON escapes; the path itself is C:\x\a.txt.
  const char* bare = R"(OK {"path":"C:\\x\\a.txt","filename":"a.txt","size":3,"upload":null})";
  expect_all<SharedFile>({
      {R"({"path":"C:\\x\\a.txt","filename":"a.txt","size":3})", bare},
      {R"({"path":"C:\\x\\a.txt","filename":"a.txt","size":3,"upload":null})", bare},
      {R"(["C:\\x\\a.txt","a.txt",3])", bare},
      {R"(["C:\\x\\a.txt","a.txt"])",
       "ERR invalid length 2, expected struct SharedFile with 4 elements at line 1 column 24"},
      {R"({"path":5,"filename":"a","size":3})",
       "ERR invalid type: integer `5`, expected path string at line 1 column 9"},
      {R"({"path":null})", "ERR invalid type: null, expected path string at line 1 column 12"},
      {R"({"filename":"a","size":3})", "ERR missing field `path` at line 1 column 25"},
      {R"({"path":"p","size":3})", "ERR missing field `filename` at line 1 column 21"},
      {R"({"path":"p","path":"q"})", "ERR duplicate field `path` at line 1 column 18"},
      {R"({"path":"p","filename":"a","size":3,"upload":"x"})",
       R"(ERR invalid type: string "x", expected struct UploadTarget at line 1 column 48)"},
  });
}

// The name and size stay a.txt and 3 whatever the path, and the test that empties the set relies
// on that size. An upload target is present only when a time is given.
SharedFile shared(std::string path, std::optional<SystemTime> modified = std::nullopt) {
  SharedFile f{std::move(path), "a.txt", 3, std::nullopt};
  if (modified) f.upload = UploadTarget{*Uuid::parse(kId), std::nullopt, true, *modified};
  return f;
}

// Reading is all or nothing: one bad entry, or anything after the closing brace, makes the whole
// content an error.
TEST(Shares, ContentReadsWhole) {
  // Spelled exactly as the writer spells it, so the same string serves as input and as expected
  // output.
  std::string entry = R"({"path":"/a","filename":"a.txt","size":3,"upload":null})";
  std::string a = std::string("\"") + kId + "\"", b = std::string("\"") + kId2 + "\"";
  struct Case {
    std::string content, outcome;
  };
  // Outcomes are compared as text, so the order of the ids counts: in the repeated-id row the
  // second id is written first. An id in capitals without hyphens is accepted as a key and written
  // back in lower case with them.
  const Case cases[] = {
      {"{}", "OK {}"},
      {" \n{ } \r\n", "OK {}"},
      {"{" + a + ":" + entry + "}", "OK {" + a + ":" + entry + "}"},
      {"{\"123E4567E89B12D3A456426614174000\":" + entry + "}", "OK {" + a + ":" + entry + "}"},
      // An offer id met twice keeps the later entry.
      {"{" + a + R"(:{"path":"/old","filename":"o","size":1},)" + b + ":" + entry + "," + a + ":" + entry + "}",
       "OK {" + b + ":" + entry + "," + a + ":" + entry + "}"},
      {"", "ERR EOF while parsing a value at line 1 column 0"},
      {"[]", "ERR invalid type: sequence, expected a map at line 1 column 0"},
      {"null", "ERR invalid type: null, expected a map at line 1 column 4"},
      {R"({"offer":)" + entry + "}", "ERR UUID parsing failed: invalid character: found `o` at 1 at line 1 column 8"},
      {"{" + a + R"(:{"path":"/a"}})", "ERR missing field `filename`" + at_first("{" + a + R"(:{"path":"/a"})")},
      {"{" + a + ":" + entry + "} x", "ERR trailing characters" + at_first("{" + a + ":" + entry + "} x")},
      {"{" + a + ":" + entry + ",}", "ERR trailing comma" + at_first("{" + a + ":" + entry + ",}")},
      {"{" + a + ":" + entry, "ERR EOF while parsing an object" + at_first("{" + a + ":" + entry)},
      {"{" + a + ":{\"path\":\"/\xFF\",\"filename\":\"a\",\"size\":3}}",
       "ERR invalid unicode code point" + at_first("{" + a + ":{\"path\":\"/\xFF\"")},
  };
  for (const auto& c : cases) {
    auto r = Shares::read(bytes(c.content));
    // Errors are compared with their position here, so a change in where the reader stops shows up
    // as well as a change in wording.
    EXPECT_EQ(r ? "OK " + r->text() : "ERR " + r.error().text(), c.outcome) << c.content;
  }
}

TEST(Shares, WritesAndReadsBackTheSameSet) {
  Shares shares;
  EXPECT_EQ(shares.text(), "{}");
  // 1714555800 seconds and 123456789 nanoseconds. Every digit of the fraction is in use, so
  // rounding to micro- or milliseconds on the way would make the later comparison fail.
  auto when = SystemTime(std::chrono::nanoseconds(1714555800123456789));
  ASSERT_TRUE(shares.add(*Uuid::parse(kId), shared("/home/kim/문서/a.txt", when)));
  ASSERT_TRUE(shares.add(*Uuid::parse(kId2), shared("/tmp/b")));
  ASSERT_TRUE(shares.add(*Uuid::parse(kId2), shared("/tmp/c")));  // replaces
  std::string text = shares.text();
  auto back = Shares::read(bytes(text));
  ASSERT_TRUE(back) << back.error().text();
  EXPECT_EQ(*back, shares);
  // Three adds but two entries, since the last two used the same id.
  EXPECT_EQ(back->size(), 2u);
  EXPECT_EQ(back->find(*Uuid::parse(kId))->upload->modified, when);
  EXPECT_EQ(back->find(*Uuid::parse(kId2))->path, "/tmp/c");
  // Writing what was read gives the same text again, so loading and saving an unchanged set
  // doesn't alter its content.
  EXPECT_EQ(back->text(), text);
  EXPECT_TRUE(shares.remove(*Uuid::parse(kId2)));
  // Removing an id that is already gone is no error; it returns false.
  EXPECT_FALSE(shares.remove(*Uuid::parse(kId2)));
  // The predicate says what to keep, and the result counts what was dropped. The one entry left
  // has size 3, so it fails `size != 3` and the count is 1.
  EXPECT_EQ(shares.retain([](const Uuid&, const SharedFile& f) { return f.size != 3; }), 1u);
  EXPECT_TRUE(shares.empty());
}

// An entry that could never be written is refused when added, and the set, with its text,
// stays as it was; so one bad file cannot stop every later save.
TEST(Shares, RefusesEntriesThatCouldNotBeWritten) {
  Shares shares;
  ASSERT_TRUE(shares.add(*Uuid::parse(kId), shared("/ok")));
  // Taken after one good entry, so the later comparison shows that the refusals neither added an
  // entry nor lost that one.
  std::string before = shares.text();
  // The byte 0xFF never occurs in UTF-8, so a path holding it can't be put into JSON text.
  auto bad_path = shares.add(*Uuid::parse(kId2), shared("/tmp/\xFF.txt"));
  ASSERT_FALSE(bad_path);
  EXPECT_EQ(bad_path.error().text(), "path contains invalid UTF-8 characters");
  // The written form counts seconds without a sign, so one second before 1970 has no
  // representation.
  auto before_1970 = shares.add(*Uuid::parse(kId2), shared("/tmp/x", SystemTime(std::chrono::seconds(-1))));
  ASSERT_FALSE(before_1970);
  EXPECT_EQ(before_1970.error().text(), "SystemTime must be later than UNIX_EPOCH");
  // Refused also when it would replace a good entry.
  EXPECT_FALSE(shares.add(*Uuid::parse(kId), shared("/tmp/\xC3")));
  EXPECT_EQ(shares.text(), before);
  // The id refused twice above is accepted once its entry can be written, so a refusal leaves no
  // mark on the id.
  EXPECT_TRUE(shares.add(*Uuid::parse(kId2), shared("/tmp/y", SystemTime{})));
}

// The two names differ only in the hyphens of the id: 36 characters in one, 32 in the other. Both
// spellings are fixed to the letter, as a file saved under one wouldn't be found under the other.
TEST(Shares, FileNameHoldsTheUserIdAsHyphenatedTextAndTheEarlierOneAsBareHex) {
  EXPECT_EQ(shares_file_name(*Uuid::parse(kId)), "p2p_offers_123e4567-e89b-12d3-a456-426614174000.json");
  EXPECT_EQ(earlier_shares_file_name(*Uuid::parse(kId)), "p2p_offers_123e4567e89b12d3a456426614174000.json");
}

}  // namespace
}  // namespace qm::model
