// OpenSSL's state outlives the exit handlers of any program that links the protocol library,
// whether or not the program refers to it: threads that still use OpenSSL while the process
// exits find it in place.

#include <openssl/crypto.h>
#include <openssl/rand.h>
#include <unistd.h>

#include <cstdlib>

#include <gtest/gtest.h>

namespace qm::protocol {
namespace {

// Set in the exiting process alone: the test program's own exit is not checked.
bool checking_at_exit = false;

// Registered before anything of OpenSSL runs, so it runs after any exit handler OpenSSL
// registers, and answers through the exit status whether OpenSSL still works then.
[[gnu::constructor(101)]] void check_openssl_at_the_last_exit_handler() {
  std::atexit([] {
    if (!checking_at_exit) return;
    unsigned char bytes[16];
    ::_exit(OPENSSL_init_crypto(0, nullptr) == 1 && RAND_bytes(bytes, sizeof bytes) == 1 ? 0 : 3);
  });
}

TEST(OpenSslLifetime, OpenSslStillWorksAfterTheExitHandlers) {
  EXPECT_EXIT(
      {
        unsigned char bytes[16];
        if (RAND_bytes(bytes, sizeof bytes) != 1) ::_exit(2);
        checking_at_exit = true;
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace qm::protocol
