// The asset table generated from a small build output: lookups and their fallbacks, content
// types, the page policy with the script digests, and decoding failures.

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/sha.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "context/app_context.hpp"
#include "context/assets.hpp"

namespace qm::desktop::context {
namespace {

namespace fs = std::filesystem;
// The embedded table has to be generated from this same folder, since the tests compare its
// entries with the files here.
const fs::path kFixture = fs::path(QM_SOURCE_DIR) / "apps/desktop/src/context/tests/fixture-dist";

// Binary mode keeps CR LF pairs as they are. A file that cannot be opened reads as empty text.
std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Names are compared with exact case, and a missing header gives the same "" as an empty one.
std::string header(const AssetResponse& r, std::string_view name) {
  for (const auto& [k, v] : r.headers)
    if (k == name) return v;
  return "";
}

AssetProvider provider() { return AssetProvider(embedded_assets(), kSecurityPolicy); }

TEST(Assets, RequestPathsResolveWithTheirFallbacks) {
  // The last three paths hold a broken percent sequence. They expect the index page even where the
  // text before the "%" is an existing key, so a stray "%" is not simply dropped. A missing script
  // also gets the index page.
  struct Case {
    std::string_view path, key;
  } cases[] = {
      {"/assets/app-1a2b3c4d.js", "/assets/app-1a2b3c4d.js"},
      {"/assets/app-1a2b3c4d.js/", "/assets/app-1a2b3c4d.js"},
      {"/", "/index.html"},
      {"", "/index.html"},
      {"/about", "/about.html"},
      {"/docs", "/docs/index.html"},
      {"/docs/", "/docs/index.html"},
      {"/settings", "/index.html"},
      {"/assets/missing-00000000.js", "/index.html"},
      {"/assets/%ED%95%9C%EA%B8%80.txt", "/assets/한글.txt"},
      {"/assets/app%2D1a2b3c4d.js", "/assets/app-1a2b3c4d.js"},
      {"/assets/%zz", "/index.html"},
      {"/assets/app-1a2b3c4d.js%", "/index.html"},
      {"/index.html%2", "/index.html"},
  };
  auto p = provider();
  for (const auto& c : cases) {
    const StoredAsset* hit = p.resolve(c.path);
    // Stops the test here, because the next line dereferences the pointer.
    ASSERT_NE(hit, nullptr) << c.path;
    EXPECT_EQ(hit->key, c.key) << c.path;
  }
}

TEST(Assets, EveryEntryDecodesToTheBuildOutputWithItsType) {
  struct Case {
    std::string_view key, type;
  } types[] = {
      {"/index.html", "text/html"},
      {"/assets/app-1a2b3c4d.js", "text/javascript"},
      {"/assets/worker-5e6f7a8b.mjs", "text/javascript"},
      {"/assets/index-0a0b0c0d.css", "text/css"},
      {"/app-icon.svg", "image/svg+xml"},
      {"/assets/engine-00ff00ff.wasm", "application/wasm"},
      {"/assets/kor.traineddata.gz", "application/gzip"},
      {"/assets/data-12345678.bin", "application/octet-stream"},
  };
  auto p = provider();
  std::size_t files = 0;
  // The iterator also yields directories; adding the bool counts regular files alone.
  for (const auto& e : fs::recursive_directory_iterator(kFixture)) files += e.is_regular_file();
  // A build file left out of the table would not show in the loop below, which visits only the
  // entries that exist.
  ASSERT_EQ(p.entries().size(), files);
  for (const auto& asset : p.entries()) {
    auto plain = p.decode(asset);
    ASSERT_TRUE(plain) << asset.key << ": " << plain.error();
    // The leading "/" is cut off because joining an absolute path would replace kFixture instead
    // of extending it.
    EXPECT_EQ(*plain, read_file(kFixture / std::string(asset.key.substr(1)))) << asset.key;
  }
  for (const auto& c : types) {
    auto r = p.respond(c.key);
    EXPECT_EQ(r.status, 200u) << c.key;
    // Only the start is compared, which leaves room for a parameter such as a charset after the
    // type.
    EXPECT_TRUE(header(r, "Content-Type").starts_with(c.type)) << c.key << ": " << header(r, "Content-Type");
    EXPECT_EQ(r.body, read_file(kFixture / std::string(c.key.substr(1)))) << c.key;
    // Both sides are booleans: the policy header is missing exactly when the key is not an HTML
    // page.
    EXPECT_EQ(header(r, "Content-Security-Policy").empty(), !c.key.ends_with(".html")) << c.key;
  }
  // The gzip'd language data is served still compressed.
  EXPECT_EQ(static_cast<unsigned char>(p.respond("/assets/kor.traineddata.gz").body[0]), 0x1f);
}

std::string digest_of(std::string_view text) {
  unsigned char d[SHA256_DIGEST_LENGTH];
  SHA256(reinterpret_cast<const unsigned char*>(text.data()), text.size(), d);
  // A 32-byte digest becomes 44 base64 characters and a closing zero byte, which fits in 64 and
  // lets the buffer be read as a C string.
  unsigned char b64[64] = {};
  EVP_EncodeBlock(b64, d, sizeof d);
  return "'sha256-" + std::string(reinterpret_cast<char*>(b64)) + "'";
}

TEST(Assets, PagePolicyCarriesOneDigestPerScriptOverLineFeeds) {
  auto p = provider();
  // The CR LF script is hashed as if its lines ended in LF alone.
  const std::string crlf_as_lf = "export const a = 1;\nexport const b = 2;\n";
  const std::string mjs = read_file(kFixture / "assets/worker-5e6f7a8b.mjs");
  // The fixture has one .js and one .mjs file, and each contributes a digest.
  ASSERT_EQ(embedded_assets().script_digests.size(), 2u);
  for (const auto& d : {digest_of(crlf_as_lf), digest_of(mjs)}) {
    // 8 characters for the opening quote and "sha256-", 44 for the base64 text and 1 for the
    // closing quote make 53.
    EXPECT_EQ(d.size(), 53u);
    EXPECT_NE(p.page_policy().find(d), std::string::npos) << d;
  }
  const auto& policy = p.page_policy();
  // Cuts out the one directive, up to its ";" or to the end of the policy when it comes last, so
  // that a digest placed in another directive does not count.
  auto script_src = policy.substr(policy.find("script-src"));
  script_src = script_src.substr(0, script_src.find(';'));
  EXPECT_TRUE(script_src.starts_with("script-src 'self' 'wasm-unsafe-eval' 'sha256-")) << script_src;
  EXPECT_EQ(header(p.respond("/"), "Content-Security-Policy"), policy);
  // The rest of the policy is sent as configured.
  std::string without = policy;
  // Takes out each digest with the space before it, hence the size plus one. A digest that is
  // absent makes erase throw, which also fails the test.
  for (auto d : embedded_assets().script_digests)
    without.erase(without.find(std::string(" ") + std::string(d)), d.size() + 1);
  EXPECT_EQ(without, kSecurityPolicy);
  // Pins the length of the configured policy, so an edit that changes it has to be repeated here.
  EXPECT_EQ(std::string(kSecurityPolicy).size(), 342u);
}

TEST(Assets, DamagedStreamsAreRefused) {
  const std::string plain = read_file(kFixture / "index.html");
  // The provider is a temporary, but the entry it points to belongs to the static table and
  // outlives it.
  const auto* stored = provider().find("/index.html");
  ASSERT_NE(stored, nullptr);
  std::vector<unsigned char> good(stored->stream.begin(), stored->stream.end());
  auto truncated = good;
  truncated.resize(good.size() / 2);
  auto junk = good;
  // One byte after a complete stream is enough for a refusal, although the page itself could be
  // decoded.
  junk.push_back(0x00);
  auto flipped = good;
  flipped[good.size() / 2] ^= 0x55;

  EXPECT_EQ(brotli_decode(good, plain.size()).value_or("-"), plain);
  // A limit one byte below the decoded length must give an error, not a shortened page.
  EXPECT_FALSE(brotli_decode(good, plain.size() - 1));
  EXPECT_FALSE(brotli_decode(truncated, plain.size()));
  EXPECT_FALSE(brotli_decode(junk, plain.size()));
  EXPECT_FALSE(brotli_decode({}, plain.size()));
  // Brotli carries no checksum, so a changed byte may still decode to something. The test
  // therefore accepts an error or a different text.
  auto damaged = brotli_decode(flipped, plain.size());
  EXPECT_TRUE(!damaged || *damaged != plain);

  // A page whose stream does not decode is "asset not found", not a page of garbage.
  const StoredAsset broken[] = {{"/index.html", truncated, plain.size()}};
  // The provider keeps only views, so both the array and the truncated bytes must outlive it. The
  // plain size given is the true one, which leaves the stream as the sole cause of the failure.
  AssetProvider p(AssetTable{broken, {}}, kSecurityPolicy);
  auto r = p.respond("/");
  EXPECT_EQ(r.status, 404u);
  EXPECT_EQ(r.body, "asset not found");
  // With no entries even the last fallback, "/index.html", is missing, so nothing resolves.
  AssetProvider empty(AssetTable{}, kSecurityPolicy);
  EXPECT_EQ(empty.respond("/").status, 404u);
}

TEST(Assets, ContextChecksItsConstants) {
  auto ctx = build_app_context(embedded_assets());
  ASSERT_TRUE(ctx) << ctx.error();
  EXPECT_EQ(ctx->version.major, 1u);
  EXPECT_EQ(ctx->version.minor, 7u);
  EXPECT_EQ(ctx->window.label, "main");
  EXPECT_FALSE(ctx->icon_png.empty());
  // Byte 0 of the signature is 0x89; the letters "PNG" follow from index 1.
  EXPECT_EQ(ctx->icon_png[1], 'P');  // a PNG signature
  // A version is exactly three numbers separated by dots: a missing, extra or empty part, a letter
  // or a trailing blank is rejected.
  struct Case {
    std::string_view text;
    bool ok;
  } versions[] = {{"1.7.0", true}, {"10.0.12", true}, {"1.7", false}, {"1.7.0.0", false},
                  {"1..0", false}, {"1.7.x", false},  {"", false},    {"1.7.0 ", false}};
  for (const auto& v : versions) EXPECT_EQ(parse_version(v.text).has_value(), v.ok) << v.text;
}

}  // namespace
}  // namespace qm::desktop::context
