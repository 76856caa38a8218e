/*
 * Drives pasted content through a FileHub: a paste is begun with a declared size, filled chunk by
 * chunk in a file named after its token, and becomes a picked file once complete. The tests also
 * cover what removes those files: forgetting a token, clearing the hub, and cleaning up leftovers
 * at a later start. Each test has its own directory and hub, so limits and tokens do not carry
 * over.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "file_harness.hpp"
#include "files/file_hub.hpp"

namespace qm::desktop::files {
namespace {

using testing::TempDir;
namespace fs = std::filesystem;

std::vector<std::uint8_t> bytes(std::size_t n, std::uint8_t v = 7) { return std::vector<std::uint8_t>(n, v); }

std::uintmax_t length(const fs::path& p) { return fs::file_size(p); }

TEST(Pastes, ChunksMustArriveInOrderWithinTheirLimits) {
  TempDir dir;
  FileHub hub;
  // Ten bytes over the chunk limit forces exactly two appends: a full chunk, then one of 10 bytes.
  const std::uint64_t size = kPasteChunkLimit + 10;
  auto token = hub.pastes.begin(dir.path, "붙여넣은 이미지.png", size, "image/png");
  ASSERT_TRUE(token) << token.error();
  fs::path file = dir.path / token->to_string();
  EXPECT_TRUE(fs::exists(file));
  EXPECT_EQ(hub.get_picked({*token}).error(), kPickedUnknown) << "incomplete pastes are not files yet";

  // An oversized chunk and an empty one are both refused, and the next append at offset 0 still
  // works, so a refusal does not spoil the paste.
  EXPECT_EQ(hub.pastes.append(*token, 0, bytes(kPasteChunkLimit + 1)).error(), kPasteUnreadable);
  EXPECT_EQ(hub.pastes.append(*token, 0, {}).error(), kPasteUnreadable);
  ASSERT_TRUE(hub.pastes.append(*token, 0, bytes(kPasteChunkLimit)));
  EXPECT_EQ(hub.pastes.append(*token, 0, bytes(10)).error(), kPasteUnreadable) << "a repeated chunk";
  // The offset is right here, but 11 bytes would end one past the declared size.
  EXPECT_EQ(hub.pastes.append(*token, kPasteChunkLimit, bytes(11)).error(), kPasteUnreadable) << "past the size";
  EXPECT_EQ(length(file), kPasteChunkLimit) << "refused chunks change nothing";
  ASSERT_TRUE(hub.pastes.append(*token, kPasteChunkLimit, bytes(10)));
  auto picked = hub.get_picked({*token});
  ASSERT_TRUE(picked);
  EXPECT_EQ(picked->front().content_type, "image/png");
  EXPECT_EQ(picked->front().name, "붙여넣은 이미지.png");

  // Forgetting a paste deletes its file, unlike a file the user picked from disk.
  hub.forget_picked({*token});
  EXPECT_FALSE(fs::exists(file));
}

TEST(Pastes, RefusesEmptyAndTooManyAndGuessesOtherTypesFromTheName) {
  TempDir dir;
  FileHub hub;
  EXPECT_EQ(hub.pastes.begin(dir.path, "a.txt", 0, "text/plain").error(), kPasteUnreadable);
  std::vector<wire::Uuid> held;
  held.reserve(10);
  // Ten pastes may be open at once. The name says PNG while the declared type says text, which
  // sets up the check on the guessed type below.
  for (int i = 0; i < 10; ++i) held.push_back(*hub.pastes.begin(dir.path, "shot.png", 1, "text/plain"));
  EXPECT_EQ(hub.pastes.begin(dir.path, "x.png", 1, "image/png").error(), kPasteUnreadable);
  ASSERT_TRUE(hub.pastes.append(held[0], 0, bytes(1)));
  EXPECT_EQ(hub.get_picked({held[0]})->front().content_type, "image/png") << "guessed from the name";
  // This paste never got its byte; forgetting it still frees a place for the next begin.
  hub.forget_picked({held[1]});
  EXPECT_TRUE(hub.pastes.begin(dir.path, "x.png", 1, "image/png"));
}

TEST(Pastes, SignOutDeletesAllButTheFilesHandedOnForSending) {
  TempDir dir;
  FileHub hub;
  auto sent = *hub.pastes.begin(dir.path, "a.bin", 1, "");
  auto dropped = *hub.pastes.begin(dir.path, "b.bin", 1, "");
  // Releasing must come before clear(), which deletes the pastes the hub still holds.
  hub.pastes.release_for_sending({sent});
  hub.clear();
  EXPECT_TRUE(fs::exists(dir.path / sent.to_string()));
  EXPECT_FALSE(fs::exists(dir.path / dropped.to_string()));
}

TEST(Pastes, LeftoversOfAnEarlierRunGoUnlessAShareUsesThem) {
  TempDir dir;
  // Both names are UUIDs like those of pastes, so only the list of used paths decides between
  // them; notes.txt stays because its name is no token.
  std::string used = "11111111-2222-4333-8444-555555555555", stale = "21111111-2222-4333-8444-555555555555";
  for (const auto& n : {used, stale, std::string("notes.txt")}) std::ofstream(dir.path / n) << "x";
  clean_leftover_pastes(dir.path, {dir.path / used});
  EXPECT_TRUE(fs::exists(dir.path / used));
  EXPECT_FALSE(fs::exists(dir.path / stale));
  EXPECT_TRUE(fs::exists(dir.path / "notes.txt"));
}

TEST(Pastes, OffsetHeaderReadsOnlyPlainDecimal) {
  // A leading plus is accepted, but a sign alone, a trailing space or a hex prefix is not.
  // 18446744073709551615 is the largest 64-bit value, and one more is refused instead of wrapping
  // to 0.
  struct Case {
    const char* text;
    std::optional<std::uint64_t> value;
  } cases[] = {{"0", 0},
               {"+2097152", 2097152},
               {"-1", std::nullopt},
               {"+", std::nullopt},
               {"", std::nullopt},
               {"1 ", std::nullopt},
               {"18446744073709551615", 18446744073709551615ull},
               {"18446744073709551616", std::nullopt},
               {"0x10", std::nullopt}};
  for (const auto& c : cases) EXPECT_EQ(parse_offset(c.text), c.value) << c.text;
}

}  // namespace
}  // namespace qm::desktop::files
