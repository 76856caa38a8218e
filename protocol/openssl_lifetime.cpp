// OpenSSL's state lives until the process ends. Threads of other libraries (GStreamer's DTLS
// threads, among them those of a call or of the test media server's rooms) use OpenSSL and can
// still be running, or ending, while the process exits; OpenSSL's clean-up at exit would free
// its state under them (seen as a crash at the exit of a call). This has to come before OpenSSL's
// first use anywhere in the process, hence at load, in the library every user of OpenSSL here
// links. The linker is told to keep this file in every program that links the library (see
// CMakeLists.txt), though nothing calls into it.

#include <openssl/crypto.h>

extern "C" {
// The symbol the linker is asked for, so that the constructor below comes along.
[[gnu::used]] extern const char qm_protocol_openssl_kept_until_exit = 1;
}

namespace qm::protocol {
namespace {

[[gnu::constructor]] void keep_openssl_until_the_end() { OPENSSL_init_crypto(OPENSSL_INIT_NO_ATEXIT, nullptr); }

}  // namespace
}  // namespace qm::protocol
