// The control messages: the exact written form and what the reader takes and refuses.

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "p2p/control.hpp"

namespace qm::p2p {
namespace {

// The span only borrows the view's bytes, so the text behind it has to outlive the read. An empty
// view gives an empty span, which is how the refusal of "" is tested.
std::span<const std::uint8_t> bytes_of(std::string_view s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

std::expected<Control, wire::Error> read(std::string_view s) { return Control::deserialize_json_bytes(bytes_of(s)); }

// Each row is checked both ways: the value must serialize to exactly this text, so key order and
// the lack of spaces are fixed, and the text must read back as an equal value. The size
// 18446744073709551615 is the largest 64-bit unsigned number, which would lose digits if it passed
// through a double. Quotes and newlines are escaped, while Korean text stays as plain UTF-8.
TEST(Control, WritesCompactTaggedJson) {
  const std::string digest(64, 'a');
  struct Case {
    Control value;
    std::string text;
  } cases[] = {
      {{Control::Header{"a.txt", 3, true}}, R"({"type":"header","filename":"a.txt","size":3,"progress":true})"},
      {{Control::Header{"b", 0, false}}, R"({"type":"header","filename":"b","size":0,"progress":false})"},
      {{Control::Progress{2}}, R"({"type":"progress","bytes":2})"},
      {{Control::Done{digest}}, R"({"type":"done","sha256":")" + digest + "\"}"},
      {{Control::Ok{}}, R"({"type":"ok"})"},
      {{Control::Error{"무결성 검증에 실패했습니다 (SHA-256 불일치)."}},
       R"({"type":"error","message":"무결성 검증에 실패했습니다 (SHA-256 불일치)."})"},
      {{Control::Header{"q\"uote\nline", 18446744073709551615u, true}},
       R"({"type":"header","filename":"q\"uote\nline","size":18446744073709551615,"progress":true})"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.value.serialize(), c.text);
    auto back = read(c.text);
    // Stops the test here, because the next line dereferences the result, which is undefined when
    // it holds an error.
    ASSERT_TRUE(back) << c.text;
    EXPECT_EQ(*back, c.value) << c.text;
  }
}

// What a reader must tolerate: keys in another order, unknown keys, whitespace around the object,
// and a header without "progress", which reads as false. The values "ABC" and "" show that neither
// the form of a digest nor an empty filename is judged at this level.
TEST(Control, ReadsTheForgivingForms) {
  struct Case {
    std::string_view text;
    Control value;
  } cases[] = {
      {R"({"size":3,"type":"header","filename":"f"})", {Control::Header{"f", 3, false}}},
      {R"({"type":"header","filename":"f","size":3,"progress":true,"extra":7})", {Control::Header{"f", 3, true}}},
      {R"({"type":"ok","note":"x"})", {Control::Ok{}}},
      {"{\"type\":\"progress\",\"bytes\":2} \n", {Control::Progress{2}}},
      {"\t {\"type\":\"ok\"}\r\n", {Control::Ok{}}},
      {R"({"type":"done","sha256":"ABC"})", {Control::Done{"ABC"}}},
      {R"({"type":"header","filename":"","size":0})", {Control::Header{"", 0, false}}},
  };
  for (const auto& c : cases) {
    auto got = read(c.text);
    ASSERT_TRUE(got) << c.text << ": " << got.error().message;
    EXPECT_EQ(*got, c.value) << c.text;
  }
}

// Tags are case-sensitive and a repeated key is refused even when both values agree. A null is not
// the same as an absent key: a header may leave out "progress" but may not set it to null. Counts
// must be written as plain unsigned integers, so 1e3 and 2.0 fail although they are whole, and
// 18446744073709551616 fails for being one past the 64-bit range. Text after the object and
// invalid UTF-8 fail too.
TEST(Control, RefusesWhatIsNotAControlMessage) {
  const std::string_view cases[] = {
      R"({"type":"Header","filename":"a","size":1})",
      R"({"filename":"a","size":1})",
      R"({"type":"header","filename":"a"})",
      R"({"type":"progress","bytes":-1})",
      R"({"type":"progress","bytes":1.5})",
      R"({"type":"progress","bytes":1e3})",
      R"({"type":"progress","bytes":2.0})",
      R"({"type":"progress","bytes":18446744073709551616})",
      R"({"type":"progress","bytes":"2"})",
      R"({"type":"done","sha256":null})",
      R"({"type":"header","filename":"a","size":1,"progress":null})",
      R"({"type":"ok","type":"ok"})",
      R"({"type":"progress","bytes":1,"bytes":2})",
      R"({"type":"error","message":"a","message":"b"})",
      R"({"type":"progress","bytes":2}x)",
      R"({"type":"progress","bytes":2} {})",
      R"("ok")",
      "null",
      "3",
      "",
      "{\"type\":\"error\",\"message\":\"\xff\"}",
      R"({"type":"unknown"})",
      R"({"type":3})",
  };
  for (auto text : cases) EXPECT_FALSE(read(text)) << text;
}

TEST(Control, NamesVariantsByTag) {
  const std::string_view tags[] = {"header", "progress", "done", "ok", "error"};
  // The result is the tag's position in this list, so reordering the list or the numbering breaks
  // the match; a tag that matches nothing gives -1.
  for (int i = 0; i < 5; ++i) EXPECT_EQ(Control::variant_from_str(tags[i]), i);
  EXPECT_EQ(Control::variant_from_str("OK"), -1);
  EXPECT_EQ(Control::variant_from_str(""), -1);
}

}  // namespace
}  // namespace qm::p2p
