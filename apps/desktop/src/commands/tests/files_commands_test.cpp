/*
 * Runs the file commands through the harness's dispatch against a loopback test server, with a
 * fake shell in place of the native dialogs and file manager. The fixture ties the server's file
 * store, the fake shell and temporary folders to one harness, so a test can stage bytes in the
 * store, invoke a command with JSON, and then check the answer, the disk and what the shell
 * recorded. Several tests begin signed out to pin the unauthorized answer before they sign in.
 * Picked and pasted files are both reached by a token, and preview_picked serves either kind.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>

#include "files/picked.hpp"
#include "harness.hpp"
#include "tests/support/eventually.hpp"
#include "testserver/files.hpp"

namespace qm::desktop::commands {
namespace {

using testing::Harness;
namespace fs = std::filesystem;

// Answers come from picks and save, which a test sets beforehand; the other vectors record the
// calls for later checks. Left alone, save_file reports a cancelled dialog.
struct FakeFileShell : files::FileShell {
  std::vector<fs::path> picks;
  files::SaveAnswer save = files::SaveCancelled{};
  std::vector<files::SaveDialog> dialogs;
  std::vector<fs::path> revealed, opened;
  std::vector<fs::path> pick_files(const files::OpenDialog&) override { return picks; }
  files::SaveAnswer save_file(const files::SaveDialog& d) override {
    dialogs.push_back(d);
    return save;
  }
  std::expected<void, std::string> reveal(const fs::path& p) override {
    revealed.push_back(p);
    return {};
  }
  // Records the path and then refuses every time, so open_download can only be tested on its error
  // path; the text here reappears at the end of the message the command answers.
  std::expected<void, std::string> open(const fs::path& p) override {
    opened.push_back(p);
    return std::unexpected(std::string("no application"));
  }
};

// Opens in binary so the bytes compare exactly as written. A file that is missing reads as an
// empty string, so compare with non-empty content or check existence separately.
std::string read(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class FileCommands : public ::testing::Test {
 protected:
  // The members declared below are already constructed when this body runs, so the store and the
  // shell can be handed over here. The context holds a plain pointer to the shell, and the fixture
  // keeps ownership.
  FileCommands() {
    testserver::add_file_routes(*h.server, store);
    h.ctx.file_shell = &shell;
    h.state.files().set_download_folder(h.home.path / "Downloads");
    h.state.files().set_cache_folder(h.home.path / "cache");
  }
  Harness h;
  std::shared_ptr<testserver::FileStore> store = std::make_shared<testserver::FileStore>();
  FakeFileShell shell;
};

constexpr const char* kAttachment = "0190a1b2-4000-4000-8000-000000000001";

TEST_F(FileCommands, DownloadThenRevealAndOpenTheFinishedFile) {
  const char* args =
      R"({"attachment":{"id":"0190a1b2-4000-4000-8000-000000000001","filename":"보고서.pdf","size":5,"content_type":"application/pdf"},"library":false})";
  EXPECT_EQ(h.invoke("download_attachment", args), (Outcome{false, testing::unauthorized_json()}));
  // The refusal has to come before anything touches the disk, so not even a partial file may
  // appear.
  EXPECT_FALSE(fs::exists(h.home.path / "Downloads" / "보고서.pdf.part"));
  h.sign_in();
  store->put(std::string("/attachments/") + kAttachment, {"%PDF!"});
  Outcome started = h.invoke("download_attachment", args);
  ASSERT_TRUE(started.ok) << started.json;
  std::string id = wire::parse_value(started.json)->get_if<std::string>()
                       ? *wire::parse_value(started.json)->get_if<std::string>()
                       : "";
  std::string transfer = R"({"transferId":")" + id + "\"}";
  // The command answers with an id once the transfer has started, not when it ends. Reading the
  // file without this wait would race the download.
  qm::testing::eventually([&] { return h.state.files().transfers.completed_path(*wire::Uuid::parse(id)).has_value(); });
  EXPECT_EQ(read(h.home.path / "Downloads" / "보고서.pdf"), "%PDF!");
  EXPECT_EQ(h.invoke("reveal_download", transfer), (Outcome{true, "null"}));
  EXPECT_EQ(shell.revealed, std::vector<fs::path>{h.home.path / "Downloads" / "보고서.pdf"});
  EXPECT_EQ(h.invoke("open_download", transfer),
            (Outcome{false, R"({"code":"file","message":"파일을 열 수 없습니다: no application"})"}));
  // The transfer still counts as completed after its file is deleted, so this shows that reveal
  // looks at the disk again instead of relying on the recorded path.
  fs::remove(h.home.path / "Downloads" / "보고서.pdf");
  // The message contains a closing parenthesis followed by a quote, which would end a plain raw
  // string early, hence the x delimiter.
  EXPECT_EQ(h.invoke("reveal_download", transfer),
            (Outcome{false, R"x({"code":"file_missing","message":"파일을 찾을 수 없습니다 (이동되었거나 삭제됨)"})x"}));
  // Cancelling is harmless when there is nothing to stop: a finished transfer and an unknown id
  // both answer null.
  EXPECT_EQ(h.invoke("cancel_transfer", transfer), (Outcome{true, "null"}));
  EXPECT_EQ(h.invoke("cancel_transfer", R"({"transferId":"0190a1b2-4000-4000-8000-0000000000ff"})"),
            (Outcome{true, "null"}));
}

TEST_F(FileCommands, PickUploadPreviewAndForget) {
  std::ofstream(h.home.path / "shot.png", std::ios::binary) << "PNGBYTES";
  // The second path does not exist. It is dropped from the answer without failing the pick, so the
  // list below holds one entry.
  shell.picks = {h.home.path / "shot.png", h.home.path / "missing.png"};
  Outcome picked = h.invoke("pick_files", "{}");
  ASSERT_TRUE(picked.ok);
  auto list = wire::parse_value(picked.json);
  const auto& first = list->get_if<wire::Value::Array>()->at(0);
  // Takes the value of the object's first member, so it depends on token being written first; the
  // comparison of the whole JSON below pins that order.
  std::string token = *first.get_if<wire::Value::Object>()->at(0).second.get_if<std::string>();
  EXPECT_EQ(picked.json, R"([{"token":")" + token + R"(","name":"shot.png","size":8,"content_type":"image/png"}])");

  std::string upload = R"({"channelId":"0190a1b2-1000-4000-8000-0000000000c1","token":")" + token + "\"}";
  EXPECT_EQ(h.invoke("upload_picked", upload), (Outcome{false, testing::unauthorized_json()}));
  EXPECT_EQ(
      h.invoke(
          "upload_picked",
          R"({"channelId":"0190a1b2-1000-4000-8000-0000000000c1","token":"0190a1b2-1000-4000-8000-0000000000c2"})"),
      (Outcome{false, R"({"code":"file","message":"선택한 파일을 찾을 수 없습니다. 다시 선택해 주세요."})"}))
      << "an unknown token is a file error before the sign-in check";
  h.sign_in();
  // The same token works after the signed-out refusal, so a refused upload does not use it up. Nor
  // does a successful one: the preview below still finds the file, until forget_files drops it.
  Outcome up = h.invoke("upload_picked", upload);
  ASSERT_TRUE(up.ok) << up.json;
  EXPECT_EQ(up.json, "\"" + store->uploads().at(0).id + "\"");

  Outcome preview = h.invoke("preview_picked", R"({"token":")" + token + "\"}");
  ASSERT_TRUE(preview.bytes);
  EXPECT_EQ(std::string(preview.bytes->begin(), preview.bytes->end()), "PNGBYTES");
  EXPECT_EQ(h.invoke("forget_files", R"({"tokens":[")" + token + "\"]}"), (Outcome{true, "null"}));
  // Errors of this command are a bare JSON string, unlike the code and message object that
  // upload_picked answers.
  EXPECT_EQ(h.invoke("preview_picked", R"({"token":")" + token + "\"}"),
            (Outcome{false, "\"선택한 파일을 찾을 수 없습니다. 다시 선택해 주세요.\""}));
  shell.picks.clear();
  EXPECT_EQ(h.invoke("pick_files", "{}"), (Outcome{true, "[]"}));
}

TEST_F(FileCommands, PasteThroughRawInvocations) {
  const char* begin = R"({"name":"붙여넣은 이미지.png","size":4,"contentType":"image/png"})";
  EXPECT_EQ(h.invoke("begin_paste", begin), (Outcome{false, "\"로그인이 필요합니다.\""}));
  h.sign_in();
  Outcome token = h.invoke("begin_paste", begin);
  ASSERT_TRUE(token.ok) << token.json;
  // The answer is a quoted JSON string; dropping its first and last characters leaves the token
  // for use in headers and paths.
  std::string t = token.json.substr(1, token.json.size() - 2);
  // Sends a chunk as the raw body, with the token and offset in headers instead of JSON arguments.
  // The offset stays a string so that odd spellings can be tried.
  auto append = [&](std::string bytes, std::string offset) {
    Invocation inv;
    inv.command = "append_paste";
    inv.body.emplace(bytes.begin(), bytes.end());
    inv.headers = {{"x-token", t}, {"x-offset", offset}};
    return h.invoke(std::move(inv));
  };
  // An explicit plus sign is accepted in the offset, while the negative one below is refused.
  EXPECT_EQ(append("ab", "+0"), (Outcome{true, "null"}));
  EXPECT_EQ(append("cd", "-2"), (Outcome{false, "\"붙여넣은 파일을 읽을 수 없습니다. 다시 붙여넣어 주세요.\""}));
  // Only 2 of the 4 declared bytes have arrived, so there is nothing to preview yet. The refused
  // chunk did not spoil the paste: the next one continues at offset 2 and completes it.
  EXPECT_FALSE(h.invoke("preview_picked", R"({"token":")" + t + "\"}").ok);
  EXPECT_EQ(append("cd", "2"), (Outcome{true, "null"}));
  Outcome preview = h.invoke("preview_picked", R"({"token":")" + t + "\"}");
  ASSERT_TRUE(preview.bytes);
  EXPECT_EQ(std::string(preview.bytes->begin(), preview.bytes->end()), "abcd");
  // Pastes are kept on disk per user and then per token, which lets the test watch the file vanish
  // at sign-out.
  fs::path file = h.home.path / "cache" / "clipboard" / testserver::workspace::kMe / t;
  EXPECT_TRUE(fs::exists(file));
  h.sign_out();
  EXPECT_FALSE(fs::exists(file)) << "the session's end discards its pastes";
}

TEST_F(FileCommands, DocumentPreviewsKeepTheLimitDeclaredOrStreamed) {
  const char* args = R"({"attachmentId":"0190a1b2-4000-4000-8000-000000000001","library":false,"noticeId":null})";
  EXPECT_EQ(h.invoke("preview_document", args), (Outcome{false, testing::unauthorized_json()}));
  h.sign_in();
  const std::string path = std::string("/attachments/") + kAttachment;
  const std::string too_large = R"({"code":"network","message":"미리보기하기에는 너무 큰 파일입니다"})";
  // The limit is inclusive: exactly kPreviewLimit bytes are served and one more is refused. The
  // chunked case announces no length, so the excess can only be noticed while the body streams in.
  struct Case {
    testserver::StoredFile file;
    std::optional<std::size_t> served;  // none: refused as too large
  } cases[] = {
      {{std::string(files::kPreviewLimit, 'p')}, files::kPreviewLimit},
      {{std::string(files::kPreviewLimit + 1, 'p')}, std::nullopt},
      {{std::string(files::kPreviewLimit + 1, 'p'), "application/pdf", testserver::Framing::Chunked}, std::nullopt},
      {{std::string()}, 0},
  };
  for (const auto& c : cases) {
    store->put(path, c.file);
    Outcome o = h.invoke("preview_document", args);
    // Tests whether a size is present, not its value, so the empty file with served 0 still takes
    // this branch and must answer with zero bytes.
    if (c.served) {
      ASSERT_TRUE(o.bytes) << o.json;
      EXPECT_EQ(o.bytes->size(), *c.served);
    } else {
      EXPECT_EQ(o, (Outcome{false, too_large}));
    }
  }
  // The same attachment id now exists under two paths. The plain one still holds the empty file of
  // the last case, so reading "notice" proves that noticeId chose the other.
  store->put(std::string("/notices/5a5a5a5a-1111-4222-8333-444444444444/files/") + kAttachment, {"notice"});
  Outcome notice = h.invoke(
      "preview_document",
      R"({"attachmentId":"0190a1b2-4000-4000-8000-000000000001","library":true,"noticeId":"5a5a5a5a-1111-4222-8333-444444444444"})");
  ASSERT_TRUE(notice.bytes);
  EXPECT_EQ(std::string(notice.bytes->begin(), notice.bytes->end()), "notice");
  EXPECT_EQ(h.invoke("preview_document", R"({"attachmentId":"0190a1b2-4000-4000-8000-0000000000ee"})"),
            (Outcome{false, R"({"code":"not_found","message":"파일을 찾을 수 없습니다"})"}));
}

// Downloads that stall, more of them than the blocking pool has threads, and a document
// preview meanwhile: the preview is answered while they all wait.
TEST_F(FileCommands, StalledDownloadsHoldUpNoCommand) {
  h.sign_in();
  constexpr const char* kStalled = "0190a1b2-4000-4000-8000-0000000000a1";
  store->put(std::string("/attachments/") + kStalled,
             {std::string(1000, 's'), "application/pdf", testserver::Framing::Stalled, 10});
  store->put(std::string("/attachments/") + kAttachment, {"preview"});
  std::vector<std::string> transfers;
  // Four is more than either count in the harness's Runtime rt{2, 2}; raise it if those grow, or
  // the test stops proving anything.
  for (int i = 0; i < 4; ++i) {
    Outcome started =
        h.invoke("download_attachment",
                 std::string(R"({"attachment":{"id":")") + kStalled +
                     R"(","filename":"큰 파일.pdf","size":1000,"content_type":"application/pdf"},"library":false})");
    ASSERT_TRUE(started.ok) << started.json;
    // started.json already carries its quotes, so the id goes in as it is.
    transfers.push_back(R"({"transferId":)" + started.json + "}");
  }
  Outcome preview = h.invoke(
      "preview_document", std::string(R"({"attachmentId":")") + kAttachment + R"(","library":false,"noticeId":null})");
  ASSERT_TRUE(preview.bytes) << preview.json;
  EXPECT_EQ(std::string(preview.bytes->begin(), preview.bytes->end()), "preview");
  // And every download runs at once: each has its first bytes.
  auto progressed = [&] {
    // Cutting each event before its byte count makes repeated progress of one transfer collapse
    // into a single entry, so the set's size is the number of transfers that have progressed.
    std::set<std::string> ids;
    for (const auto& e : h.recorder.seen())
      if (e.json.starts_with(R"({"kind":"progress")")) ids.insert(e.json.substr(0, e.json.find(R"(,"bytes")")));
    return ids.size();
  };
  qm::testing::eventually([&] { return progressed() >= transfers.size(); });
  EXPECT_EQ(progressed(), transfers.size());
  for (const auto& t : transfers) EXPECT_EQ(h.invoke("cancel_transfer", t), (Outcome{true, "null"}));
}

TEST_F(FileCommands, OrgExportEncodesFirstThenAsksThenChecksTheName) {
  // The upper-case extension is deliberate: the check for .csv must ignore case.
  fs::path out = h.home.path / "주소록.CSV";
  shell.save = files::SaveChosen{out};
  // The dialog flag tells whether the user gets asked. Content that cannot be encoded must fail
  // without opening a dialog, so the first two cases expect none. No case signs in, as exporting
  // needs no session.
  struct Case {
    const char* args;
    Outcome outcome;
    bool dialog;
  } cases[] = {
      {R"({"format":"xlsx","content":"not base64!"})", {false, "\"Excel 파일을 만들 수 없습니다.\""}, false},
      {R"({"format":"cp949","content":"김민지 😀"})",
       {false, "\"CP949로 표현할 수 없는 문자가 있습니다. CSV 인코딩을 UTF-8로 바꿔 주세요.\""},
       false},
      {R"({"format":"csv","content":"","part":3})", {true, "true"}, true},
  };
  for (const auto& c : cases) {
    std::size_t before = shell.dialogs.size();
    EXPECT_EQ(h.invoke("save_org_export", c.args), c.outcome) << c.args;
    EXPECT_EQ(shell.dialogs.size() - before, c.dialog ? 1u : 0u) << c.args;
  }
  // Even empty CSV content is written with the UTF-8 byte-order mark.
  EXPECT_EQ(read(out), "\xEF\xBB\xBF");
  const auto& d = shell.dialogs.back();
  EXPECT_EQ(d.title, "조직도 연락처 내보내기");
  EXPECT_EQ(d.filter_name, "CSV 연락처");
  EXPECT_EQ(d.extension, "csv");
  // Part 3 becomes the two-digit suffix _03; what lies between prefix and suffix is left
  // unchecked.
  EXPECT_TRUE(d.proposed_name.starts_with("조직도_") && d.proposed_name.ends_with("_03.csv")) << d.proposed_name;

  EXPECT_EQ(h.invoke("save_org_export", R"({"format":"cp949","content":"이름,부서\n김민지,플랫폼팀\n"})"),
            (Outcome{true, "true"}));
  // The earlier file is replaced whole, and CP949 output carries no byte-order mark.
  EXPECT_EQ(read(out),
            "\xc0\xcc\xb8\xa7,\xba\xce\xbc\xad\n\xb1\xe8\xb9\xce\xc1\xf6,\xc7\xc3\xb7\xa7\xc6\xfb\xc6\xc0\n");

  // The name is checked only once the dialog has returned it, and a wrong extension must leave no
  // file behind.
  shell.save = files::SaveChosen{h.home.path / "주소록.txt"};
  EXPECT_EQ(h.invoke("save_org_export", R"({"format":"csv","content":"x"})"),
            (Outcome{false, "\"파일 이름 끝에 .csv 확장자를 붙여 주세요.\""}));
  EXPECT_FALSE(fs::exists(h.home.path / "주소록.txt"));
  // Cancelling is a success that answers false, whereas a non-local place or a dialog that fails
  // to open is an error.
  shell.save = files::SaveCancelled{};
  EXPECT_EQ(h.invoke("save_org_export", R"({"format":"vcf","content":"BEGIN:VCARD"})"), (Outcome{true, "false"}));
  shell.save = files::SaveNotLocal{};
  EXPECT_EQ(h.invoke("save_org_export", R"({"format":"vcf","content":"x"})"),
            (Outcome{false, "\"이 위치에는 저장할 수 없습니다.\""}));
  shell.save = files::SaveFailed{};
  EXPECT_EQ(h.invoke("save_org_export", R"({"format":"vcf","content":"x"})"),
            (Outcome{false, "\"저장 창을 열 수 없습니다.\""}));
}

}  // namespace
}  // namespace qm::desktop::commands
