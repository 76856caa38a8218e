// qm-probe's file subcommands against a test server with stored files.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "harness.hpp"
#include "probe/run_probe.hpp"
#include "testserver/files.hpp"

namespace qm::desktop::commands {
namespace {

using probe::testing::run_probe;
using testing::TempDir;
namespace fs = std::filesystem;

// A trailing newline adds no empty entry, so back() is the last line printed. Empty output gives
// an empty vector, so check the size before indexing.
std::vector<std::string> lines(const std::string& out) {
  std::vector<std::string> v;
  std::istringstream in(out);
  for (std::string l; std::getline(in, l);) v.push_back(l);
  return v;
}

// Member order matters: home must be declared before server, because the initializer starts the
// server with it.
class ProbeFiles : public ::testing::Test {
 protected:
  ProbeFiles() : server(testing::start_server(home)) {
    testserver::add_file_routes(*server, store);
    // The probe finds the server's development certificate under its HOME.
    ::setenv("HOME", home.path.c_str(), 1);
  }
  std::string signed_in() const { return "--server " + server->base_url() + " --token " + server->token(); }
  TempDir home{"qm-commands"};
  std::unique_ptr<testserver::TestServer> server;
  std::shared_ptr<testserver::FileStore> store = std::make_shared<testserver::FileStore>();
};

// The space, semicolon and $(x) in the filename must reach the alert and the saved path unchanged.
// The size of 6 matches the stored "hello!".
constexpr const char* kArgs =
    R"({"attachment":{"id":"0190a1b2-4000-4000-8000-000000000001","filename":"a;b $(x).txt","size":6,"content_type":"text/plain"}})";

TEST_F(ProbeFiles, DownloadPrintsEachStepInOrder) {
  store->put("/attachments/0190a1b2-4000-4000-8000-000000000001", {"hello!"});
  fs::path dir = home.path / "dl";
  auto r = run_probe("download " + signed_in() + " --dir '" + dir.string() + "'", kArgs);
  auto out = lines(r.out);
  // The five are the started event, the OK answer, the alert, the completed event and the path.
  // Other lines may fall between, so the first two are checked from the front and the last three
  // from the back.
  ASSERT_GE(out.size(), 5u) << r.out;
  EXPECT_TRUE(out[0].starts_with("EVENT {\"kind\":\"started\"")) << out[0];
  EXPECT_TRUE(out[1].starts_with("OK \"")) << out[1];
  // The alert is raised before the completion is forwarded.
  EXPECT_EQ(out[out.size() - 3], "ALERT {\"title\":\"다운로드 완료\",\"body\":\"a;b $(x).txt\"}");
  // 28 characters reach just past the kind to the start of the next key, leaving the varying id
  // out of the comparison.
  EXPECT_EQ(out[out.size() - 2].substr(0, 28), "EVENT {\"kind\":\"completed\",\"i");
  EXPECT_EQ(out.back(), "PATH " + (dir / "a;b $(x).txt").string());
  EXPECT_EQ(r.status, 0);
}

TEST_F(ProbeFiles, DownloadCancelledAtAByteCountEndsWithoutAFile) {
  // A stalled body cannot finish before the cancel takes effect, which keeps the outcome from
  // depending on timing.
  store->put("/attachments/0190a1b2-4000-4000-8000-000000000001",
             {std::string(50'000, 'x'), "text/plain", testserver::Framing::Stalled, 10'000});
  fs::path dir = home.path / "dl";
  auto r = run_probe("download " + signed_in() + " --dir " + dir.string() + " --cancel-at 1", kArgs);
  EXPECT_EQ(r.status, 1) << r.out;
  EXPECT_NE(r.out.find("EVENT {\"kind\":\"cancelled\""), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("\"kind\":\"failed\""), std::string::npos) << r.out;
  // Neither the finished file nor a partial one may remain. The check throws if the folder is
  // missing, so the download must have created it.
  EXPECT_TRUE(fs::is_empty(dir));
}

TEST_F(ProbeFiles, UploadPicksThenUploadsEachFile) {
  // The temporary stream closes at the end of this statement, so its 4 bytes are on disk before
  // the probe picks the file.
  std::ofstream(home.path / "notes.md") << "# hi";
  auto r = run_probe(
      "upload " + signed_in() + " --channel 0190a1b2-1000-4000-8000-0000000000c1 " + (home.path / "notes.md").string(),
      "");
  auto out = lines(r.out);
  ASSERT_FALSE(out.empty()) << r.out;
  EXPECT_TRUE(out[0].starts_with("PICKED [{\"token\":\"")) << out[0];
  EXPECT_NE(out[0].find("\"name\":\"notes.md\",\"size\":4,\"content_type\":\"text/markdown\""), std::string::npos);
  ASSERT_EQ(store->uploads().size(), 1u);
  EXPECT_EQ(out.back(), "OK \"" + store->uploads()[0].id + "\"");
  EXPECT_EQ(r.status, 0);
}

TEST_F(ProbeFiles, OrgExportShowsTheDialogAndSaves) {
  fs::path out = home.path / "조직도.vcf";
  // No server or token is passed, since the export works without a session. Part 1 shows up as _01
  // in the proposed name.
  auto r = run_probe("org-export --out '" + out.string() + "'", R"({"format":"vcf","content":"BEGIN:VCARD","part":1})");
  auto l = lines(r.out);
  ASSERT_EQ(l.size(), 2u) << r.out;
  EXPECT_TRUE(l[0].starts_with(R"(DIALOG {"title":"조직도 연락처 내보내기","name":"조직도_)")) << l[0];
  EXPECT_TRUE(l[0].ends_with(R"(_01.vcf","filter":"vCard 연락처","extension":"vcf"})")) << l[0];
  EXPECT_EQ(l[1], "OK true");
  std::ifstream in(out);
  std::string content((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(content, "BEGIN:VCARD");
  // The content still has to be valid base64, because encoding comes before the dialog and a
  // failure there would never reach the cancel.
  auto cancelled = run_probe("org-export --cancel", R"({"format":"xlsx","content":"UEs="})");
  EXPECT_EQ(lines(cancelled.out).back(), "OK false");
}

}  // namespace
}  // namespace qm::desktop::commands
