// qm-probe seal, open and url: bytes in, bytes out, exit status.

#include <gtest/gtest.h>

#include <string>

#include "probe/run_probe.hpp"

namespace {

using qm::probe::testing::run_probe;

TEST(ProbeSealed, SealThenOpen) {
  // The length is given because the text holds a NUL: without it the string would end after the 6
  // bytes of "binary" instead of running to 14.
  std::string plaintext("binary\0and \xED\x95\x9C", 14);
  auto sealed = run_probe("seal --key tok --context 'vreq/a b'", plaintext);
  ASSERT_EQ(sealed.status, 0);
  ASSERT_EQ(sealed.out.size(), plaintext.size() + 64);
  EXPECT_EQ(sealed.out.substr(0, 4), "VQ01");

  // The options come in the opposite order from the seal call, so the test also covers that their
  // order does not matter.
  auto opened = run_probe("open --context 'vreq/a b' --key tok", sealed.out);
  EXPECT_EQ(opened.status, 0);
  EXPECT_EQ(opened.out, plaintext);

  for (const char* args : {"open --key tok --context vreq/other", "open --key other --context 'vreq/a b'"}) {
    auto refused = run_probe(args, sealed.out);
    EXPECT_EQ(refused.status, 1) << args;
    EXPECT_EQ(refused.out, "") << args;
  }
  // An empty key is a well-formed command that fails, status 1; a missing or unknown option is a
  // usage error, status 2.
  EXPECT_EQ(run_probe("seal --key '' --context c", "x").status, 1);
  EXPECT_EQ(run_probe("seal --key k", "x").status, 2);
  EXPECT_EQ(run_probe("open --key k --context c --extra", "x").status, 2);
}

TEST(ProbeSealed, Url) {
  // Spaces around the address and its final slash go, and https is assumed.
  EXPECT_EQ(run_probe("url ' chat.example.com/team/ '", "").out,
            "https://chat.example.com/team\nhttps://chat.example.com/team/api/v1\n"
            "wss://chat.example.com/team/api/v1/gateway\nwss://chat.example.com/team/api/v1/p2p/relay\n");
  EXPECT_EQ(run_probe("url http://chat.example.com", "").out,
            "ERR 잘못된 서버 주소: 인증서가 있는 https:// 서버 주소를 입력하세요.\n");
  EXPECT_EQ(run_probe("url", "").status, 2);
}

}  // namespace
