// Reading the build's key and a release's signature, and every way a signature is refused.

#include <gtest/gtest.h>

#include "shell/tests/signer.hpp"

namespace qm::desktop::shell {
namespace {

using testing::base64;
using testing::release_comment;
using testing::Signer;

// The span points into the caller's text and copies nothing, so that text must outlive it.
std::span<const std::uint8_t> span_of(std::string_view s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

// Checks `signature` for `file` offered as `version` the way an installation does; "" when
// everything holds.
std::string verdict(const PublicKey& key, const std::string& signature, std::string_view file,
                    std::string_view version) {
  // The steps keep the installation's order: the text is parsed, then key, comment and version are
  // checked, and the file comes last. The first failure is the answer, which is why the cases
  // below can expect one exact message.
  auto sig = Signature::parse(signature);
  if (!sig) return sig.error();
  if (auto ok = sig->check_before_download(key, version); !ok) return ok.error();
  FileHash hash;
  // Hashing in two pieces shows that the digest does not depend on how the bytes arrive. The file
  // needs at least three bytes, since substr throws when it starts past the end.
  hash.update(file.substr(0, 3));
  hash.update(file.substr(3));
  auto digest = hash.finish();
  // A signature made over the hash is checked against the digest, the other form against the bytes
  // of the whole file.
  auto ok = sig->check_file(key, sig->over_hash ? std::span<const std::uint8_t>(digest) : span_of(file));
  return ok ? "" : ok.error();
}

TEST(PublicKey, ReadsTheSettingAndRefusesOtherText) {
  Signer signer;
  std::string setting = signer.public_key_setting();
  EXPECT_EQ(setting.size(), 152u);
  auto key = PublicKey::parse(setting);
  ASSERT_TRUE(key) << key.error();
  EXPECT_EQ(key->id, signer.id());
  // Each text breaks one thing: the outer base64, the missing key line, the comment line, the
  // length (41 bytes where 42 are needed) or the algorithm mark. The last is cut to 148
  // characters, a multiple of four, so it still consists of whole base64 groups.
  for (const std::string& bad :
       {std::string("not base64!"), base64("untrusted comment: x\n"),
        base64("no comment\n" + base64("Ed" + std::string(40, 'k')) + "\n"),
        base64("untrusted comment: x\n" + base64("Ed" + std::string(39, 'k')) + "\n"),
        base64("untrusted comment: x\n" + base64("EC" + std::string(40, 'k')) + "\n"), setting.substr(0, 148)})
    EXPECT_FALSE(PublicKey::parse(bad)) << bad;
}

TEST(Signature, AcceptsBothFormsOfTheReleaseKeysSignature) {
  Signer signer;
  auto key = *PublicKey::parse(signer.public_key_setting());
  const std::string file = "#!/bin/sh\necho new\n";
  for (bool over_hash : {false, true})
    EXPECT_EQ(verdict(key, signer.sign(file, release_comment("1.8.0"), {.over_hash = over_hash}), file, "1.8.0"), "")
        << over_hash;
}

TEST(Signature, RefusesWhatWasNotSignedForThisFileAndVersion) {
  Signer ours;
  Signer other;
  // With the same id, the comparison of key ids passes, and only verifying the signature can tell
  // the two keys apart.
  Signer impostor(ours.id());  // another key under our key id
  auto key = *PublicKey::parse(ours.public_key_setting());
  const std::string file = "#!/bin/sh\necho new\n";
  const std::string comment = release_comment("1.8.0");
  // This decodes to a comment and one further line, so the count of lines is what refuses it.
  std::string one_line = base64("untrusted comment: x\n" + base64(std::string(74, 'E')) + "\n");
  // `file` is what arrives, which in the tampered cases is not what was signed. The impostor's
  // signature fails on the trusted comment and not on the file, because the comment is verified
  // before the download.
  struct Case {
    const char* what;
    std::string signature;
    std::string file;
    std::string error;
  } cases[] = {
      {"a tampered file", ours.sign(file, comment), file + " ", "the file does not match its signature"},
      {"a tampered file, hashed", ours.sign(file, comment, {.over_hash = true}), "x" + file,
       "the file does not match its signature"},
      {"another key", other.sign(file, comment), file,
       "signed with the key " + key_id_text(other.id()) + ", not with the build's key " + key_id_text(ours.id())},
      {"another key under our id", impostor.sign(file, comment), file,
       "the signature's trusted comment does not verify"},
      {"a comment edited after signing", ours.sign(file, release_comment("1.6.0"), {.shown_comment = comment}), file,
       "the signature's trusted comment does not verify"},
      {"another version", ours.sign(file, release_comment("1.6.0")), file, "signed for 1.6.0, offered 1.8.0"},
      {"no version", ours.sign(file, "timestamp:1767139200\tfile:qm-desktop.AppImage"), file,
       "the signature names no version"},
      {"a version only inside a field", ours.sign(file, "file:version:1.8.0"), file, "the signature names no version"},
      {"two versions", ours.sign(file, comment + "\tversion:1.8.0"), file, "the signature names more than one version"},
      {"not base64", "@@@@", file, "malformed signature: the signature is not base64"},
      {"too few lines", one_line, file, "malformed signature: not the four lines of a signature file"},
  };
  // Each case is offered as 1.8.0, so a signature naming 1.6.0 stands for an older release passed
  // off as the new one.
  for (const auto& c : cases) EXPECT_EQ(verdict(key, c.signature, c.file, "1.8.0"), c.error) << c.what;
}

}  // namespace
}  // namespace qm::desktop::shell
