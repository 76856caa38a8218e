/*
 * Pins the exact bytes, default file names and extension messages of the export against literal
 * values, without writing a file.
 */
#include <gtest/gtest.h>

#include "files/org_export.hpp"

namespace qm::desktop::files {
namespace {

TEST(OrgExport, EncodesEachFormat) {
  // Empty CSV content still yields the three-byte UTF-8 byte order mark, while vCard text passes
  // unchanged.
  EXPECT_EQ(encode_content(ContactFile::Csv, "").value(), "\xEF\xBB\xBF");
  EXPECT_EQ(encode_content(ContactFile::Vcf, "BEGIN:VCARD").value(), "BEGIN:VCARD");
  EXPECT_EQ(encode_content(ContactFile::Cp949, "가A").value(),
            "\xB0\xA1"
            "A");
  EXPECT_FALSE(encode_content(ContactFile::Cp949, "\xF0\x9F\x98\x80"));
  EXPECT_EQ(encode_content(ContactFile::Xlsx, "***").error(), "Excel 파일을 만들 수 없습니다.");
}

TEST(OrgExport, NamesTheFileByDateAndPart) {
  std::tm day{};
  // std::tm counts years from 1900 and months from 0, so 126, 2 and 5 print as 20260305.
  day.tm_year = 126;
  day.tm_mon = 2;
  day.tm_mday = 5;
  EXPECT_EQ(default_export_name(ContactFile::Vcf, 3, day), "조직도_20260305_03.vcf");
  EXPECT_EQ(default_export_name(ContactFile::Vcf, std::nullopt, day), "조직도_20260305.vcf");
  EXPECT_EQ(default_export_name(ContactFile::Cp949, 123, day), "조직도_20260305_123.csv");
  EXPECT_EQ(extension_problem(ContactFile::Csv, "/x/a.CSV"), "");
  // A name that is only ".csv" has nothing before the dot, so it is refused like a missing
  // extension.
  EXPECT_EQ(extension_problem(ContactFile::Csv, "/x/.csv"), "파일 이름 끝에 .csv 확장자를 붙여 주세요.");
  EXPECT_EQ(extension_problem(ContactFile::Xlsx, "/x/a"), "파일 이름 끝에 .xlsx 확장자를 붙여 주세요.");
}

}  // namespace
}  // namespace qm::desktop::files
