/*
 * Checks the replies of the image scheme and the eviction of its cache. The fixture stores images
 * on the test server, runs `serve_image` as a coroutine on the runtime, and passes the reply back
 * to the test thread through a promise. Replies go through `hub.previews`, so a repeated request
 * within one test may be answered without the server.
 */
#include <gtest/gtest.h>

#include <future>

#include "file_harness.hpp"
#include "files/image_scheme.hpp"

namespace qm::desktop::files {
namespace {

using testing::FileHarness;
using testserver::Framing;
using testserver::StoredFile;

class ImageSchemeTest : public ::testing::Test, public FileHarness {
 protected:
  bool signed_in = true;

  // The parameters live in the coroutine frame, which the captures of a temporary lambda would
  // not. `t` and `done` are references, so `get` must wait for the reply before its promise goes
  // away.
  static runtime::Task<> run(ImageSchemeTest& t, std::string path, std::promise<SchemeReply>& done) {
    SignedInClient signed_in = [&t]() -> runtime::Task<std::optional<api::ApiClient>> {
      // Read when the client is asked for, so a test can sign out between two requests.
      if (!t.signed_in) co_return std::nullopt;
      co_return *t.client;
    };
    done.set_value(co_await serve_image(t.rt, t.hub.previews, std::move(signed_in), std::move(path)));
  }
  SchemeReply get(std::string path) {
    std::promise<SchemeReply> done;
    auto f = done.get_future();
    rt.spawn_detached(run(*this, std::move(path), done));
    EXPECT_EQ(f.wait_for(std::chrono::seconds(20)), std::future_status::ready);
    return f.get();
  }
  std::string put(int n, StoredFile file) {
    char id[40];
    // Zero-padded to twelve digits: 1 gives an id ending in 000000000001.
    std::snprintf(id, sizeof id, "00000000-0000-4000-8000-%012d", n);
    store->put(std::string("/attachments/") + id, std::move(file));
    return id;
  }
};

TEST_F(ImageSchemeTest, AnswersEachStatusForItsCase) {
  // Upper case and a parameter must not matter: the type is accepted and served as plain
  // "image/png".
  std::string png = put(1, {"PNGDATA", "IMAGE/PNG; charset=binary"});
  std::string svg = put(2, {"<svg/>", "image/svg+xml"});
  std::string untyped = put(3, {"??", ""});
  std::string gone = "00000000-0000-4000-8000-000000000099";
  struct Case {
    std::string path;
    unsigned status;
  } cases[] = {
      {"/", 400},           {"/not-a-uuid", 400}, {"/" + png + "/name.png", 400}, {"//" + png, 200}, {"/" + svg, 415},
      {"/" + untyped, 415}, {"/" + gone, 404},
  };
  for (const auto& c : cases) EXPECT_EQ(get(c.path).status, c.status) << c.path;
  auto served = get("/" + png);
  EXPECT_EQ(std::string(served.body.begin(), served.body.end()), "PNGDATA");
  using H = std::pair<std::string, std::string>;
  EXPECT_EQ(served.headers, (std::vector<H>{{"Content-Type", "image/png"},
                                            {"Cache-Control", "private, max-age=86400"},
                                            {"X-Content-Type-Options", "nosniff"}}));
  EXPECT_FALSE(hub.previews.lookup(*wire::Uuid::parse(svg))) << "refused types are not cached";
}

TEST_F(ImageSchemeTest, CachedImagesOutliveTheServerButNotTheSession) {
  std::string png = put(1, {"PNG", "image/png"});
  EXPECT_EQ(get("/" + png).status, 200);
  server->stop();
  // With the server stopped, this 200 can come only from the cache.
  EXPECT_EQ(get("/" + png).status, 200);
  hub.clear();
  signed_in = false;
  EXPECT_EQ(get("/" + png).status, 401);
}

TEST_F(ImageSchemeTest, KeepsThePerImageLimitDeclaredOrStreamed) {
  std::string edge = put(1, {std::string(kImageLimit, 'x'), "image/jpeg"});
  std::string over = put(2, {std::string(kImageLimit + 1, 'x'), "image/jpeg"});
  // Chunked framing declares no length, so the excess byte shows only while the body is read.
  std::string streamed = put(3, {std::string(kImageLimit + 1, 'x'), "image/jpeg", Framing::Chunked});
  EXPECT_EQ(get("/" + edge).status, 200);
  EXPECT_EQ(get("/" + over).status, 404);
  EXPECT_EQ(get("/" + streamed).status, 404);
}

TEST(PreviewCacheTest, DropsTheOldestPastTheBound) {
  PreviewCache cache;
  auto id = [](int n) {
    char t[40];
    std::snprintf(t, sizeof t, "00000000-0000-4000-8000-%012d", n);
    return *wire::Uuid::parse(t);
  };
  // The five entries share one buffer, yet the cache counts its size for each. The fifth insert
  // brings the total to 100 MiB, and dropping the first leaves 80 MiB.
  auto image = std::make_shared<const std::vector<std::uint8_t>>(kImageLimit);  // 20 MiB each
  for (int i = 1; i <= 5; ++i) cache.insert(id(i), image, "image/png");
  EXPECT_FALSE(cache.lookup(id(1))) << "100 MiB passed the 96 MiB bound";
  for (int i = 2; i <= 5; ++i) EXPECT_TRUE(cache.lookup(id(i))) << i;
  EXPECT_EQ(cache.total(), 4 * kImageLimit);
  cache.insert(id(2), std::make_shared<const std::vector<std::uint8_t>>(1), "image/gif");
  EXPECT_EQ(cache.lookup(id(2))->content_type, "image/png") << "the stored entry wins";
}

}  // namespace
}  // namespace qm::desktop::files
