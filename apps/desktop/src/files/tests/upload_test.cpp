/*
 * Runs uploads end to end against the harness's local server and compares what the store received
 * with the events the sinks recorded. The fixture starts the coroutine on the runtime and blocks
 * the test thread on a future until the result is there. Cancels are triggered from callbacks
 * inside the upload itself, so they land at a known point without relying on sleeps.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <future>

#include "file_harness.hpp"
#include "files/upload.hpp"
#include "wire/random.hpp"

namespace qm::desktop::files {
namespace {

using testing::FileHarness;
namespace fs = std::filesystem;

const wire::Uuid kChannel = *wire::Uuid::parse("0190a1b2-1000-4000-8000-0000000000c1");

// Bridges the coroutine to a waiting thread. The harness and the promise are taken by reference,
// so the caller must keep both alive until the value is set.
runtime::Task<> run_upload(FileHarness& h, std::vector<PickedFile> files,
                           std::promise<std::expected<std::vector<wire::Uuid>, std::string>>& done) {
  done.set_value(co_await upload_picked_files(h.rt, h.hub, h.recorded.sinks, *h.client, kChannel, std::move(files)));
}

class UploadTest : public ::testing::Test, public FileHarness {
 protected:
  // Goes through real registration, so the file has a token, size and type as in the app. The
  // temporary stream closes before register_paths runs, so the recorded size is the full length.
  PickedFile pick(const std::string& name, const std::string& content) {
    std::ofstream(home.path / name, std::ios::binary) << content;
    auto infos = hub.picked.register_paths({home.path / name});
    return hub.get_picked({infos.at(0).token})->front();
  }
  std::expected<std::vector<wire::Uuid>, std::string> upload(std::vector<PickedFile> files) {
    std::promise<std::expected<std::vector<wire::Uuid>, std::string>> done;
    auto f = done.get_future();
    rt.spawn_detached(run_upload(*this, std::move(files), done));
    // ASSERT macros need a void function, so a timeout is only recorded here, and f.get() then
    // keeps waiting for the coroutine.
    EXPECT_EQ(f.wait_for(std::chrono::seconds(20)), std::future_status::ready);
    return f.get();
  }
};

TEST_F(UploadTest, SendsTheRawFileWithItsTypeLengthAndFormEncodedName) {
  std::string content(700'000, 'q');
  auto file = pick("a b&c.PDF", content);
  auto ids = upload({file});
  ASSERT_TRUE(ids) << ids.error();
  auto ups = store->uploads();
  ASSERT_EQ(ups.size(), 1u);
  EXPECT_EQ(ups[0].filename, "a b&c.PDF");
  EXPECT_EQ(ups[0].content_type, "application/pdf");
  EXPECT_EQ(ups[0].content_length, std::optional<std::string>("700000"));
  EXPECT_EQ(ups[0].size, content.size());
  EXPECT_EQ(ids->front().to_string(), ups[0].id);
  bool encoded = false;
  // The name travels in the request target: the space becomes "+", and "&" becomes "%26" because a
  // bare one would start another query parameter.
  for (const auto& r : server->seen())
    if (r.target.find("filename=a+b%26c.PDF") != std::string::npos) encoded = true;
  EXPECT_TRUE(encoded);
  auto events = recorded.snapshot();
  // At least a start, one progress and the completion. The number of progress events in between
  // depends on timing, so only both ends are checked.
  ASSERT_GE(events.size(), 3u);
  EXPECT_NE(events.front().find(
                R"("mode":"server","direction":"send","filename":"a b&c.PDF","total":700000,"peer":null,"file_id":")" +
                file.token.to_string()),
            std::string::npos);
  EXPECT_NE(events[events.size() - 2].find("\"bytes\":700000,\"total\":700000"), std::string::npos);
  EXPECT_NE(events.back().find("\"kind\":\"completed\""), std::string::npos);
}

TEST_F(UploadTest, StopsAtTheFirstFailureAndNeverStartsTheRest) {
  auto first = pick("one.txt", "1");
  auto second = pick("two.txt", "2");
  auto third = pick("three.txt", "3");
  // The file goes away after it was picked, so its token data is intact and opening it is what
  // fails.
  fs::remove(second.path);
  auto r = upload({first, second, third});
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "two.txt: 파일 오류: No such file or directory");
  EXPECT_EQ(store->uploads().size(), 1u);
  auto events = recorded.snapshot();
  int started = 0;
  for (const auto& e : events) started += e.find("\"kind\":\"started\"") != std::string::npos;
  // "started" is sent before the file is opened, so the failing second file counts too; the third
  // never gets that far.
  EXPECT_EQ(started, 2);
  EXPECT_NE(events.back().find("\"kind\":\"failed\""), std::string::npos);
  EXPECT_TRUE(upload({}).value().empty());
}

TEST_F(UploadTest, CancellingTheSecondFileStopsTheRest) {
  auto first = pick("one.txt", "1");
  // 8 << 20 is 8388608, the total the hook below looks for to tell this upload from the small
  // ones.
  auto second = pick("big.bin", std::string(8 << 20, 'b'));
  auto third = pick("three.txt", "3");
  // Cancel the second upload as soon as its first bytes went out.
  shell::Sinks sinks = recorded.sinks;
  // Several progress events can match; exchange lets only the first one cancel.
  std::atomic<bool> asked{false};
  recorded.sinks.emit = [&, forward = sinks.emit](std::string_view name, std::string json) {
    if (json.starts_with("{\"kind\":\"progress\"") && json.find("\"total\":8388608") != std::string::npos &&
        !asked.exchange(true)) {
      auto v = wire::parse_value(json);
      // Index 1 is the id, as the JSON always writes "kind" first and "id" second.
      std::string id = v->get_if<wire::Value::Object>()->at(1).second.as<std::string>();
      // Calling back into the table from a sink works because apply_event has released its lock
      // before it emits.
      hub.transfers.cancel(*wire::Uuid::parse(id));
    }
    forward(name, std::move(json));
  };
  auto r = upload({first, second, third});
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), kUploadCancelled);
  // Only the first file reached the store; the cancelled one left no attachment there.
  EXPECT_EQ(store->uploads().size(), 1u);
  auto events = recorded.snapshot();
  EXPECT_NE(events.back().find("\"kind\":\"cancelled\""), std::string::npos) << events.back();
  for (const auto& e : events) EXPECT_EQ(e.find("three.txt"), std::string::npos) << "the third never starts";
}

// A cancel that comes once the server has answered is too late: the upload counts as done.
TEST_F(UploadTest, ACancelAfterTheServerTookTheFileIsTooLate) {
  auto file = pick("late.txt", "late");
  const wire::Uuid id = wire::new_uuid_v4();
  std::promise<std::expected<model::Attachment, std::string>> done;
  // A coroutine lambda without captures: its values arrive as parameters and are copied into the
  // coroutine frame, whereas captures would live in the lambda object. The harness and the promise
  // are references and outlive the wait below.
  auto body = [](FileHarness& h, wire::Uuid id, PickedFile file,
                 std::promise<std::expected<model::Attachment, std::string>>& done) -> runtime::Task<> {
    done.set_value(co_await upload_file(h.rt, h.hub, h.recorded.sinks, *h.client, kChannel, id, file, {},
                                        [&h, id] { h.hub.transfers.cancel(id); }));
  };
  rt.spawn_detached(body(*this, id, file, done));
  auto f = done.get_future();
  ASSERT_EQ(f.wait_for(std::chrono::seconds(20)), std::future_status::ready);
  auto sent = f.get();
  ASSERT_TRUE(sent) << sent.error();
  ASSERT_EQ(store->uploads().size(), 1u);
  EXPECT_EQ(sent->id.to_string(), store->uploads()[0].id);
  EXPECT_NE(recorded.snapshot().back().find("\"kind\":\"completed\""), std::string::npos) << recorded.snapshot().back();
}

}  // namespace
}  // namespace qm::desktop::files
