// Base64 in its one strict form: what is written reads back, and no other form is read.

#include <gtest/gtest.h>

#include "wire/base64.hpp"

namespace qm::wire {
namespace {

TEST(Base64, IsReadOnlyInItsStrictForm) {
  struct Case {
    const char* text;
    std::optional<std::string> bytes;
  } cases[] = {
      {"", ""},         {"UEs=", "PK"}, {"UEsD", "PK\x03"}, {"UA==", "P"}, {"+/8=", "\xFB\xFF"},
      {"UEs", {}},      {"UE s=", {}},  {"UEs=\n", {}},     {"UE-_", {}},  {"U===", {}},
      {"UEs=UEs=", {}}, {"UB==", {}},   {"UEt=", {}},       {"=UEs", {}},  {"UE=s", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(decode_base64(c.text), c.bytes) << c.text;
  EXPECT_EQ(decode_base64(std::string_view("UE\0=", 4)), std::nullopt) << "a zero byte is no digit";
}

TEST(Base64, WritesThePaddedFormThatReadsBack) {
  struct Case {
    std::string_view bytes, text;
  } cases[] = {
      {"", ""},
      {"P", "UA=="},
      {"PK", "UEs="},
      {"PK\x03", "UEsD"},
      {"\xFB\xFF", "+/8="},
      {std::string_view("\0\0\0\0", 4), "AAAAAA=="},
      {"any carnal pleasure.", "YW55IGNhcm5hbCBwbGVhc3VyZS4="},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(encode_base64(c.bytes), c.text) << c.text;
    EXPECT_EQ(decode_base64(c.text), std::string(c.bytes)) << c.text;
  }
  std::string every_byte;
  for (int b = 0; b < 256; ++b) every_byte += static_cast<char>(b);
  for (std::size_t cut = 0; cut < 4; ++cut) {
    std::string_view bytes(every_byte.data(), every_byte.size() - cut);
    EXPECT_EQ(decode_base64(encode_base64(bytes)), std::string(bytes)) << cut;
  }
}

}  // namespace
}  // namespace qm::wire
