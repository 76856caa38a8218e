#pragma once
// Beast's WebSocket headers with the random source of the stream replaced. Every translation
// unit that speaks WebSocket includes this instead of Beast's own WebSocket headers, before
// any of them: the replaced functions are inline, and two different definitions in one
// program would leave the choice between them to the linker.
//
// Boost 1.81's Beast draws the handshake's Sec-WebSocket-Key and the client's frame masks
// from a ChaCha generator (boost/beast/core/detail/chacha.hpp) that puts its block counter
// divided by 16 into each block, so every block of 16 words comes out 16 times and the keys
// of one process repeat. The gateway names its frame sealers by that key: a repeated key
// would let a frame recorded on one connection open on another. Here both the key and the
// masks come from OpenSSL's RAND_bytes, like the salts and nonces of the sealed records.
// With a later Boost, check whether its generator still repeats (the distinct-keys test of
// the gateway shows it) and drop this file if not.

#include <boost/version.hpp>

#if BOOST_VERSION != 108100
#error "Beast's WebSocket random source was replaced for Boost 1.81: check whether this Boost still needs it"
#endif

#include <openssl/rand.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>

// Keeps Beast's own generator out; its declarations stay.
#define BOOST_BEAST_WEBSOCKET_DETAIL_PRNG_IPP
#include <boost/beast/websocket/detail/prng.hpp>

namespace boost::beast::websocket::detail {

inline std::uint32_t openssl_random_word() {
  std::uint32_t word = 0;
  if (RAND_bytes(reinterpret_cast<unsigned char*>(&word), sizeof word) != 1) {
    std::fputs("no randomness for a WebSocket key or mask\n", stderr);
    std::abort();
  }
  return word;
}

// Beast's own seeding (websocket::seed_prng) has nothing left to seed.
inline std::uint32_t const* prng_seed(std::seed_seq*) {
  static constexpr std::uint32_t unused[8] = {};
  return unused;
}

inline generator make_prng(bool) { return &openssl_random_word; }

}  // namespace boost::beast::websocket::detail

#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>
