// qm-probe seal, open and url: bytes in, bytes out, exit status.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

// `status` is the program's exit code, or -1 when it ended in another way, such as by a signal.
struct Run {
  std::string out;
  int status;
};

// Runs the program through the shell, which is why `args` may quote a value that holds a space.
// popen gives one direction only, so the input goes through a file and the pipe carries the
// output. The file has the same path on each call and is overwritten.
Run probe(const std::string& args, const std::string& input) {
  std::string in_path = ::testing::TempDir() + "probe_sealed_input.bin";
  FILE* f = std::fopen(in_path.c_str(), "wb");
  std::fwrite(input.data(), 1, input.size(), f);
  // Closing flushes the buffered bytes, so this must come before the program starts reading the
  // file.
  std::fclose(f);
  std::string cmd = std::string(QM_PROBE) + " " + args + " < " + in_path + " 2>/dev/null";
  FILE* p = popen(cmd.c_str(), "r");
  Run r;
  char buf[4096];
  // The count from fread is what gets appended, so NUL bytes in the output are kept.
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
  int st = pclose(p);
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  return r;
}

TEST(ProbeSealed, SealThenOpen) {
  std::string plaintext("binary\0and \xED\x95\x9C", 14);
  auto sealed = probe("seal --key tok --context 'vreq/a b'", plaintext);
  ASSERT_EQ(sealed.status, 0);
  ASSERT_EQ(sealed.out.size(), plaintext.size() + 64);
  EXPECT_EQ(sealed.out.substr(0, 4), "VQ01");

  auto opened = probe("open --context 'vreq/a b' --key tok", sealed.out);
  EXPECT_EQ(opened.status, 0);
  EXPECT_EQ(opened.out, plaintext);

  for (const char* args : {"open --key tok --context vreq/other", "open --key other --context 'vreq/a b'"}) {
    auto refused = probe(args, sealed.out);
    EXPECT_EQ(refused.status, 1) << args;
    // A refused open must write nothing at all, not even part of the plaintext.
    EXPECT_EQ(refused.out, "") << args;
  }
  EXPECT_EQ(probe("seal --key '' --context c", "x").status, 1);
  EXPECT_EQ(probe("seal --key k", "x").status, 2);
  EXPECT_EQ(probe("open --key k --context c --extra", "x").status, 2);
}

TEST(ProbeSealed, Url) {
  EXPECT_EQ(probe("url ' chat.example.com/team/ '", "").out,
            "https://chat.example.com/team\nhttps://chat.example.com/team/api/v1\n"
            "wss://chat.example.com/team/api/v1/gateway\nwss://chat.example.com/team/api/v1/p2p/relay\n");
  EXPECT_EQ(probe("url http://chat.example.com", "").out,
            "ERR 잘못된 서버 주소: 인증서가 있는 https:// 서버 주소를 입력하세요.\n");
  EXPECT_EQ(probe("url", "").status, 2);
}

}  // namespace
