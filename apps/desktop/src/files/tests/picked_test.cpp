/*
 * Covers files the user picks from disk: guessing a type from the name, trading paths for tokens,
 * and reading a preview. Tokens come from register_paths and are resolved through the hub, which
 * hands back the data recorded at registration. A preview then compares that record with the file
 * as it is now, so some tests alter files between the two steps.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "file_harness.hpp"
#include "files/file_hub.hpp"
#include "files/mime.hpp"

namespace qm::desktop::files {
namespace {

using testing::TempDir;
namespace fs = std::filesystem;

// Makes a file of n bytes in pieces of at most 1 MiB, so a large file needs no equally large
// string. For 1048577 bytes the loop writes 1048576 and then 1. The stream closes on return, so
// the full size is on disk before a test registers the path.
void write(const fs::path& p, std::size_t n) {
  std::ofstream out(p, std::ios::binary);
  std::string chunk(1 << 20, 'x');
  for (std::size_t left = n; left > 0;) {
    std::size_t k = std::min(left, chunk.size());
    out.write(chunk.data(), static_cast<std::streamsize>(k));
    left -= k;
  }
}

TEST(GuessMimeType, UsesTheLastExtensionIgnoringCase) {
  // Only the part after the last dot of the file name counts. A leading dot (".png"), a dot in a
  // directory ("dir.v2/file"), a name with invalid UTF-8 and an extension without a known type all
  // fall back to application/octet-stream.
  struct Case {
    const char* name;
    const char* type;
  } cases[] = {
      {"Report.PDF", "application/pdf"},
      {"archive.tar.gz", "application/gzip"},
      {"README", "application/octet-stream"},
      {"문서.hwp", "application/octet-stream"},
      {".png", "application/octet-stream"},
      {"a.jpeg", "image/jpeg"},
      {"clip.mp4", "video/mp4"},
      {"notes.md", "text/markdown"},
      {"setup.exe", "application/octet-stream"},
      {"dir.v2/file", "application/octet-stream"},
      {"x.xlsx", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"},
      {"bad\xff.png", "application/octet-stream"},
  };
  for (const auto& c : cases) EXPECT_EQ(guess_mime_type(c.name), c.type) << c.name;
}

TEST(PickedFiles, RegistersRegularFilesOnlyAndForgetsTokens) {
  TempDir dir;
  write(dir.path / "a.png", 3);
  write(dir.path / "b.txt", 5);
  fs::create_directory(dir.path / "folder");
  FileHub hub;
  // The folder and the missing path are skipped without an error, so b.txt, fourth in the input,
  // is second in the result. Callers cannot match results to inputs by index.
  auto infos =
      hub.picked.register_paths({dir.path / "a.png", dir.path / "folder", dir.path / "gone", dir.path / "b.txt"});
  ASSERT_EQ(infos.size(), 2u);
  EXPECT_EQ(infos[0].name, "a.png");
  EXPECT_EQ(infos[0].content_type, "image/png");
  EXPECT_EQ(infos[1].size, 5u);
  EXPECT_EQ(wire::to_json(PickedFileInfo{infos[1].token, "b.txt", 5, "text/plain"}),
            R"({"token":")" + infos[1].token.to_string() + R"(","name":"b.txt","size":5,"content_type":"text/plain"})");
  // A token asked for twice is answered twice, in the order of the request.
  auto both = hub.get_picked({infos[1].token, infos[0].token, infos[1].token});
  ASSERT_TRUE(both);
  EXPECT_EQ(both->size(), 3u);
  EXPECT_EQ((*both)[0].name, "b.txt");
  hub.forget_picked({infos[0].token});
  // One forgotten token fails the whole request, even though the other is still known.
  EXPECT_EQ(hub.get_picked({infos[1].token, infos[0].token}).error(), kPickedUnknown);
  EXPECT_TRUE(fs::exists(dir.path / "a.png")) << "the user's own file stays";
}

TEST(PickedFiles, PastTheBoundTheTableEmptiesBeforeTheNextRegistration) {
  TempDir dir;
  write(dir.path / "f.txt", 1);
  FileHub hub;
  // The same path 501 times gives 501 entries, as registration does not merge duplicates. That
  // batch is accepted whole; the call after it drops the old tokens first, so only the newest one
  // resolves.
  std::vector<fs::path> many(501, dir.path / "f.txt");
  auto first = hub.picked.register_paths(many);
  ASSERT_EQ(first.size(), 501u);
  auto next = hub.picked.register_paths({dir.path / "f.txt"});
  EXPECT_FALSE(hub.get_picked({first.front().token}));
  EXPECT_TRUE(hub.get_picked({next.front().token}));
}

TEST(PickedPreview, KeepsItsLimitsAndNoticesChangedFiles) {
  TempDir dir;
  write(dir.path / "edge.png", kPreviewLimit);
  // One byte past the limit is refused, while edge.png at exactly the limit is read in full.
  write(dir.path / "over.png", kPreviewLimit + 1);
  write(dir.path / "doc.pdf", 10);
  write(dir.path / "grow.gif", 10);
  write(dir.path / "gone.webp", 10);
  FileHub hub;
  auto infos = hub.picked.register_paths({dir.path / "edge.png", dir.path / "over.png", dir.path / "doc.pdf",
                                          dir.path / "grow.gif", dir.path / "gone.webp"});
  ASSERT_EQ(infos.size(), 5u);
  // The file grows from the registered 10 bytes to 14. The temporary stream closes at the end of
  // the statement, so the new size is visible to the preview.
  std::ofstream(dir.path / "grow.gif", std::ios::app) << "more";
  fs::remove(dir.path / "gone.webp");
  // Each call resolves the token again. That still succeeds for the deleted gone.webp, so its
  // error comes from the preview and not from the lookup.
  auto preview = [&](std::size_t i) { return preview_picked_file(hub.get_picked({infos[i].token})->front()); };
  auto edge = preview(0);
  ASSERT_TRUE(edge);
  EXPECT_EQ(edge->size(), kPreviewLimit);
  EXPECT_EQ(preview(1).error(), "미리 볼 수 없는 파일입니다.");
  EXPECT_EQ(preview(2).error(), "미리 볼 수 없는 파일입니다.");
  EXPECT_EQ(preview(3).error(), "파일이 변경되었습니다.");
  EXPECT_EQ(preview(4).error(), "미리보기를 읽지 못했습니다.");
}

}  // namespace
}  // namespace qm::desktop::files
