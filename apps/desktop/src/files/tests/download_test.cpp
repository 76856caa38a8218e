/*
 * Runs downloads against the loopback server and checks three results together: the event
 * sequence, the files left in the download folder and the completed path kept by the hub. A test
 * stores a body under the server path, starts a transfer, and waits for its end event before
 * looking at the folder. The transfer runs on the harness runtime, so checking the disk earlier
 * would race with it.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "file_harness.hpp"
#include "files/download.hpp"

namespace qm::desktop::files {
namespace {

using testing::FileHarness;
using testserver::Framing;
using testserver::StoredFile;

const char* kId = "0f8c2a4e-1b3d-4e5f-8a6b-7c8d9e0f1a2b";
const char* kNotice = "5a5a5a5a-1111-4222-8333-444444444444";

model::Attachment attachment(std::string name, std::uint64_t size) {
  return model::Attachment{*wire::Uuid::parse(kId), std::move(name), "application/octet-stream", size, std::nullopt};
}

std::string read(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The repeating alphabet makes lost or shifted data visible, unless the shift is a multiple of 26
// bytes.
std::string body_of(std::size_t n) {
  std::string s(n, '\0');
  for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>('a' + i % 26);
  return s;
}

class DownloadTest : public ::testing::Test, public FileHarness {
 protected:
  // A refused start is recorded as a test failure and gives a default UUID, so the test continues
  // to its other checks. `size` is what the attachment announces, which may differ from the stored
  // body.
  wire::Uuid start(std::string name, std::uint64_t size,
                   AttachmentRef where = {AttachmentRef::Attachment{*wire::Uuid::parse(kId)}}) {
    auto id = start_download(rt, hub, recorded.sinks, *client, attachment(std::move(name), size), where);
    EXPECT_TRUE(id) << (id ? "" : id.error());
    return id ? *id : wire::Uuid{};
  }
  std::string end_of(const wire::Uuid& id) { return recorded.wait_end(id.to_string()); }
  std::vector<std::filesystem::path> listing() {
    std::vector<std::filesystem::path> out;
    for (const auto& e : std::filesystem::directory_iterator(downloads.path)) out.push_back(e.path().filename());
    // Directory iteration has no fixed order; sorting lets the tests compare whole listings. Part
    // files would appear here too.
    std::sort(out.begin(), out.end());
    return out;
  }
};

TEST_F(DownloadTest, StreamsIntoAUniqueNameAndRaisesTheAlertWithTheOriginalName) {
  // The existing file forces the " (1)" name on disk, while the alert and the started event must
  // still say "report.pdf".
  std::ofstream(downloads.path / "report.pdf") << "old";
  store->put(std::string("/attachments/") + kId, StoredFile{body_of(300'000)});
  auto id = start("report.pdf", 300'000);
  EXPECT_EQ(end_of(id), R"({"kind":"completed","id":")" + id.to_string() + "\"}");
  EXPECT_EQ(read(downloads.path / "report (1).pdf"), body_of(300'000));
  EXPECT_EQ(read(downloads.path / "report.pdf"), "old");
  EXPECT_EQ(listing(), (std::vector<std::filesystem::path>{"report (1).pdf", "report.pdf"}));
  EXPECT_EQ(hub.transfers.completed_path(id), downloads.path / "report (1).pdf");
  EXPECT_EQ(recorded.alerts, std::vector<std::string>{"다운로드 완료|report.pdf"});
  auto events = recorded.snapshot();
  // At least started, one progress event and the end. The event just before the end must already
  // report the full 300000 bytes.
  ASSERT_GE(events.size(), 3u);
  EXPECT_EQ(
      events.front(),
      R"({"kind":"started","id":")" + id.to_string() +
          R"(","mode":"server","direction":"receive","filename":"report.pdf","total":300000,"peer":null,"file_id":")" +
          kId + "\"}");
  EXPECT_NE(events[events.size() - 2].find("\"bytes\":300000,\"total\":300000"), std::string::npos);
}

TEST_F(DownloadTest, EachFailureEndsAsFailedWithItsTextAndLeavesNoFile) {
  struct Case {
    const char* name;
    std::optional<StoredFile> file;
    std::string error;
  } cases[] = {
      {"missing.bin", std::nullopt, "파일을 찾을 수 없습니다"},
      {"short.bin", StoredFile{body_of(50'000), "application/octet-stream", Framing::Truncated, 20'000},
       "다운로드가 중간에 끊겼습니다"},
  };
  // Both cases use the same server path, so the missing one has to run first, before the second
  // stores its body there.
  for (const auto& c : cases) {
    if (c.file) store->put(std::string("/attachments/") + kId, *c.file);
    auto id = start(c.name, 50'000);
    std::string end = end_of(id);
    EXPECT_EQ(end, R"({"kind":"failed","id":")" + id.to_string() + R"(","error":")" + c.error + "\"}") << c.name;
    EXPECT_FALSE(hub.transfers.completed_path(id));
  }
  // Checked after both failures, so a leftover part file from either would show.
  EXPECT_TRUE(listing().empty());
  EXPECT_TRUE(recorded.alerts.empty());
}

TEST_F(DownloadTest, AcceptsABodyWithoutDeclaredLength) {
  store->put(std::string("/attachments/") + kId, StoredFile{body_of(100'000), "text/plain", Framing::Chunked});
  auto id = start("chunked.txt", 1);  // the announced size is not the body's
  EXPECT_NE(end_of(id).find("completed"), std::string::npos);
  EXPECT_EQ(read(downloads.path / "chunked.txt"), body_of(100'000));
}

TEST_F(DownloadTest, ReadsLibraryAndNoticeFilesFromTheirPaths) {
  auto uid = *wire::Uuid::parse(kId);
  store->put(std::string("/ai/knowledge/") + kId + "/original", StoredFile{"library"});
  store->put(std::string("/notices/") + kNotice + "/files/" + kId, StoredFile{"notice"});
  // The library flag is true in both calls. Without a notice the file comes from the knowledge
  // path; with one, the notice path wins. The different bodies show which path was read.
  auto lib = start("lib.txt", 7, AttachmentRef::choose(uid, true, std::nullopt));
  EXPECT_NE(end_of(lib).find("completed"), std::string::npos);
  auto notice = start("notice.txt", 6, AttachmentRef::choose(uid, true, *wire::Uuid::parse(kNotice)));
  EXPECT_NE(end_of(notice).find("completed"), std::string::npos);
  EXPECT_EQ(read(downloads.path / "lib.txt"), "library");
  EXPECT_EQ(read(downloads.path / "notice.txt"), "notice");
}

TEST_F(DownloadTest, CancelEndsEvenAStalledBodyAndDeletesThePart) {
  store->put(std::string("/attachments/") + kId,
             StoredFile{body_of(100'000), "application/octet-stream", Framing::Stalled, 10'000});
  auto id = start("stalled.bin", 100'000);
  // Waiting for the first 10000 bytes makes sure the cancel meets a body that has already gone
  // silent. The comma in the needle keeps 100000 from matching.
  ASSERT_TRUE(recorded.wait_for("\"bytes\":10000,"));
  EXPECT_TRUE(hub.transfers.cancel(id));
  // The stall bound is 30 s: only the abort check ends the silent body this early.
  EXPECT_TRUE(recorded.wait_for("\"kind\":\"cancelled\",\"id\":\"" + id.to_string(), std::chrono::seconds(5)));
  EXPECT_EQ(end_of(id), R"({"kind":"cancelled","id":")" + id.to_string() + "\"}");
  // A cancelled transfer must not also report the broken-off body as a failure.
  for (const auto& e : recorded.snapshot()) EXPECT_EQ(e.find("\"failed\""), std::string::npos) << e;
  EXPECT_TRUE(listing().empty());
  EXPECT_FALSE(hub.transfers.completed_path(id));
}

TEST(DownloadsDir, ReportsAFolderThatCannotBeCreated) {
  testing::TempDir dir;
  // A regular file as the parent makes creating the folder fail whatever the user's permissions
  // are. The test compares the fixed prefix and leaves the system's text open.
  std::ofstream(dir.path / "file") << "x";
  auto r = downloads_dir(dir.path / "file" / "sub");
  ASSERT_FALSE(r);
  EXPECT_TRUE(r.error().starts_with("다운로드 폴더를 만들 수 없습니다: ")) << r.error();
}

}  // namespace
}  // namespace qm::desktop::files
