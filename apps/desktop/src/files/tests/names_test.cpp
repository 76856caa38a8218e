/*
 * Checks how names from the server become file names on disk. The cleaning tests are pure string
 * cases, while the uniqueness tests use a temporary folder and look at what was created there.
 * `create_unique_file` answers the final path but creates its ".part" file, so both names count as
 * taken when the next one is chosen.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "file_harness.hpp"
#include "files/names.hpp"

namespace qm::desktop::files {
namespace {

namespace fs = std::filesystem;

using testing::TempDir;

void touch(const TempDir& dir, const std::string& name) { std::ofstream(dir.path / name) << "x"; }

// Parts up to the last slash or backslash go, and outer dots and spaces are trimmed; an empty
// result becomes "file". Device names are matched without their extension and regardless of case,
// with COM0 and LPT0 left alone. A character of several bytes, such as U+202E, which reverses the
// displayed text, becomes one underscore.
TEST(SanitizeFileName, MakesServerNamesSafe) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"../../a<b>.txt", "a_b_.txt"},
      {"dir\\sub\\x.pdf", "x.pdf"},
      {"...", "file"},
      {"   ", "file"},
      {"", "file"},
      {"nul", "_nul"},
      {"LPT1.log", "_LPT1.log"},
      {"con.txt", "_con.txt"},
      {"COM0.txt", "COM0.txt"},
      {"LPT0", "LPT0"},
      {"a:b*c?d|e\"f", "a_b_c_d_e_f"},
      {"tab\there", "tab_here"},
      {"del\x7f"
       "x",
       "del_x"},
      {"c1\xc2\x85x", "c1_x"},
      {"  .hidden. . ", "hidden"},
      {"rev\xe2\x80\xaegpj.exe", "rev_gpj.exe"},
      {"zw\xe2\x80\x8bsp", "zw_sp"},
      {"iso\xe2\x81\xa6x\xe2\x81\xa9", "iso_x_"},
      {"보고서 (최종).hwp", "보고서 (최종).hwp"},
  };
  for (const auto& c : cases) EXPECT_EQ(sanitize_file_name(c.in), c.out) << c.in;
}

TEST(SanitizeFileName, LongNamesLeaveRoomForThePartSuffixAtACharacterBoundary) {
  std::string stem;
  // 360 bytes of stem exceed the limit. With 5 bytes for ".part" and 4 for ".txt", 246 remain,
  // which is 82 whole characters.
  for (int i = 0; i < 120; ++i) stem += "가";  // three bytes each
  std::string name = sanitize_file_name(stem + ".txt");
  EXPECT_LE(name.size() + 5, 255u);
  EXPECT_TRUE(name.ends_with(".txt"));
  EXPECT_EQ((name.size() - 4) % 3, 0u) << "cut inside a character";
}

TEST(UniqueNames, CountsPastExistingFilesAndTheirPartFiles) {
  TempDir dir;
  touch(dir, "report.pdf");
  auto first = create_unique_file(dir.path, "report.pdf");
  ASSERT_TRUE(first) << first.error();
  EXPECT_EQ(*first, dir.path / "report (1).pdf");
  EXPECT_TRUE(fs::exists(dir.path / "report (1).pdf.part"));
  // The running .part reserves the name for the next download.
  auto second = create_unique_file(dir.path, "report.pdf");
  ASSERT_TRUE(second);
  EXPECT_EQ(*second, dir.path / "report (2).pdf");
  // The name is cleaned here too, which removes the leading dot.
  EXPECT_EQ(create_unique_file(dir.path, ".bashrc"), dir.path / "bashrc");
  EXPECT_EQ(create_unique_file(dir.path, "archive.tar.gz"), dir.path / "archive.tar.gz");
}

TEST(UniqueNames, NeverFollowsOrReplacesLinks) {
  TempDir dir;
  fs::path outside = dir.path / "outside";
  fs::create_directory(outside);
  // A dangling link under the .part name and a link under the final name.
  fs::create_symlink(outside / "victim", dir.path / "a.txt.part");
  fs::create_symlink(outside / "other", dir.path / "b.txt");
  auto a = create_unique_file(dir.path, "a.txt");
  ASSERT_TRUE(a);
  EXPECT_EQ(*a, dir.path / "a (1).txt");
  auto b = create_unique_file(dir.path, "b.txt");
  ASSERT_TRUE(b);
  EXPECT_EQ(*b, dir.path / "b (1).txt");
  // `exists` follows links, so these look at the targets directly to show that nothing was written
  // there.
  EXPECT_FALSE(fs::exists(outside / "victim"));
  EXPECT_FALSE(fs::exists(outside / "other"));
}

// A folder that is missing, or that cannot be searched (a file in its place, a loop of links),
// fails with the system's text rather than trying name after name.
TEST(UniqueNames, ReportsAFolderItCannotWriteToOrSearch) {
  TempDir dir;
  touch(dir, "plain");
  // A link to itself never resolves, which gives the third error below.
  fs::create_symlink(dir.path / "loop", dir.path / "loop");
  const struct {
    fs::path folder;
    std::string error;
  } cases[] = {
      {dir.path / "missing", "파일을 만들 수 없습니다: No such file or directory"},
      {dir.path / "plain", "파일을 만들 수 없습니다: Not a directory"},
      {dir.path / "loop", "파일을 만들 수 없습니다: Too many levels of symbolic links"},
  };
  for (const auto& c : cases) EXPECT_EQ(create_unique_file(c.folder, "x.txt"), std::unexpected(c.error)) << c.folder;
}

// Replacing the extension instead would give report.pdf and report.txt the same part file.
TEST(PartialPath, AppendsToTheWholeName) { EXPECT_EQ(partial_path("/d/report.pdf"), fs::path("/d/report.pdf.part")); }

}  // namespace
}  // namespace qm::desktop::files
