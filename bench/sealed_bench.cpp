// Sealing and opening records of 1 KiB, 64 KiB and 1 MiB, each against raw AES-256-GCM on
// the same bytes in the same run (one key set-up, one nonce, the same additional data).
// Prints, after the table, the ratio of each operation's throughput to its baseline.

#include <benchmark/benchmark.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "protocol/sealed.hpp"

namespace {

using qm::protocol::as_bytes;

// These 44 bytes of text are the key argument of seal_record and open_record, while the baseline
// gets 32 random bytes, the key size AES-256 takes.
constexpr std::string_view kKey = "a-session-token-of-typical-length-0123456789";
// raw_gcm authenticates this text as additional data and the record functions take it as their
// context, so both sides of a ratio carry the same extra bytes.
constexpr std::string_view kContext = "vresp/200/vreq/0190a5e0-7f3c-7a31-9d55-3e1c0f6b2a44/GET//api/v1/channels";

// RAND_bytes takes its length as an int, so n has to fit one; the largest size used here is 1 MiB.
std::vector<std::uint8_t> random_bytes(std::size_t n) {
  std::vector<std::uint8_t> v(n);
  RAND_bytes(v.data(), static_cast<int>(n));
  return v;
}

// The baseline: one AES-256-GCM encryption or decryption with a fresh context.
bool raw_gcm(bool encrypt, const std::uint8_t* key, const std::uint8_t* nonce, const std::uint8_t* in,
             std::uint8_t* out, std::size_t n, std::uint8_t* tag) {
  // The static makes the algorithm lookup happen once, in the first call, so later operations are
  // not charged for it.
  static EVP_CIPHER* cipher = EVP_CIPHER_fetch(nullptr, "AES-256-GCM", nullptr);
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  int len = 0;
  // The update with a null output takes the additional data and must come before the payload. The
  // && chain stops at the first step that fails.
  bool ok = EVP_CipherInit_ex2(ctx, cipher, key, nonce, encrypt ? 1 : 0, nullptr) == 1 &&
            EVP_CipherUpdate(ctx, nullptr, &len, reinterpret_cast<const std::uint8_t*>(kContext.data()),
                             static_cast<int>(kContext.size())) == 1 &&
            EVP_CipherUpdate(ctx, out, &len, in, static_cast<int>(n)) == 1;
  if (ok && encrypt) {
    // The tag exists only once Final has run. GCM needs no padding, so Final writes no bytes at
    // out + n, where the callers keep the tag.
    ok = EVP_CipherFinal_ex(ctx, out + n, &len) == 1 && EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_GET_TAG, 16, tag) == 1;
  } else if (ok) {
    // Decryption needs the expected tag before Final, because Final does the comparison and fails
    // on a mismatch. By then the decrypted bytes are already in out.
    ok = EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_SET_TAG, 16, tag) == 1 && EVP_CipherFinal_ex(ctx, out + n, &len) == 1;
  }
  // Failures clear ok instead of returning early, so the context is released on each path.
  EVP_CIPHER_CTX_free(ctx);
  return ok;
}

void BM_RawSeal(benchmark::State& state) {
  auto n = static_cast<std::size_t>(state.range(0));
  auto plain = random_bytes(n), key = random_bytes(32), nonce = random_bytes(12);
  // The 16 bytes past n hold the tag, which puts ciphertext and tag in one buffer.
  std::vector<std::uint8_t> out(n + 16);
  for (auto _ : state) {
    bool ok = raw_gcm(true, key.data(), nonce.data(), plain.data(), out.data(), n, out.data() + n);
    benchmark::DoNotOptimize(ok);
    benchmark::DoNotOptimize(out.data());
  }
  // Only the n plaintext bytes count, not the tag, so the rates of the raw and the sealed runs
  // compare directly.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * n));
}

void BM_Seal(benchmark::State& state) {
  auto n = static_cast<std::size_t>(state.range(0));
  auto plain = random_bytes(n);
  for (auto _ : state) {
    // The result is built and destroyed in each iteration, inside the timing, whereas BM_RawSeal
    // writes into one buffer made beforehand.
    auto record = qm::protocol::seal_record(as_bytes(kKey), as_bytes(kContext), plain);
    benchmark::DoNotOptimize(record);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * n));
}

void BM_RawOpen(benchmark::State& state) {
  auto n = static_cast<std::size_t>(state.range(0));
  auto plain = random_bytes(n), key = random_bytes(32), nonce = random_bytes(12);
  std::vector<std::uint8_t> sealed(n + 16), work(n + 16);
  // Sealed once outside the loop; this copy stays intact, and each iteration opens a duplicate of
  // it.
  raw_gcm(true, key.data(), nonce.data(), plain.data(), sealed.data(), n, sealed.data() + n);
  for (auto _ : state) {
    // Decryption runs in place and leaves plaintext in work, so the sealed bytes are restored
    // before each iteration, with the clock stopped.
    state.PauseTiming();
    work = sealed;
    state.ResumeTiming();
    bool ok = raw_gcm(false, key.data(), nonce.data(), work.data(), work.data(), n, work.data() + n);
    if (!ok) state.SkipWithError("raw open failed");
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * n));
}

void BM_Open(benchmark::State& state) {
  auto n = static_cast<std::size_t>(state.range(0));
  auto plain = random_bytes(n);
  auto record = *qm::protocol::seal_record(as_bytes(kKey), as_bytes(kContext), plain);
  qm::protocol::Bytes work(record.size());
  for (auto _ : state) {
    // open_record changes work, and a second attempt on the same bytes would be refused, so each
    // iteration starts from a fresh copy that is not timed.
    state.PauseTiming();
    work = record;
    state.ResumeTiming();
    auto opened = qm::protocol::open_record(as_bytes(kKey), as_bytes(kContext), work);
    if (!opened) state.SkipWithError("open failed");
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * n));
}

// Written to follow an arrow: each registration runs at 1024, 65536 and 1048576 bytes, which the
// benchmarks read back through state.range(0).
#define SIZES Arg(1 << 10)->Arg(64 << 10)->Arg(1 << 20)
BENCHMARK(BM_RawSeal)->SIZES;
BENCHMARK(BM_Seal)->SIZES;
BENCHMARK(BM_RawOpen)->SIZES;
BENCHMARK(BM_Open)->SIZES;

// The ratios: baseline and sealed operation alternate in short rounds, and the fastest round
// of each counts, so that load from elsewhere on the machine touches both alike.
template <class F>
double best_seconds_per_op(F&& op, int ops) {
  // This gives the mean of a single round; picking the fastest round is left to the std::min calls
  // in print_ratios.
  auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < ops; ++i) op();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / ops;
}

void print_ratios() {
  std::printf("\nthroughput against raw AES-256-GCM, fastest of 200 alternating rounds (target >= 0.90 at 1 MiB)\n");
  for (std::size_t n : {std::size_t{1} << 10, std::size_t{64} << 10, std::size_t{1} << 20}) {
    auto plain = random_bytes(n), key = random_bytes(32), nonce = random_bytes(12);
    std::vector<std::uint8_t> raw_out(n + 16), raw_work(n + 16);
    auto record = *qm::protocol::seal_record(as_bytes(kKey), as_bytes(kContext), plain);
    qm::protocol::Bytes work(record.size());
    raw_gcm(true, key.data(), nonce.data(), plain.data(), raw_out.data(), n, raw_out.data() + n);
    // Each round handles 4 MiB per operation whatever the size: 4096 calls at 1 KiB, 64 at 64 KiB
    // and 4 at 1 MiB. The max keeps the count at one or more for larger sizes.
    int ops = static_cast<int>(std::max<std::size_t>(1, (4u << 20) / n));
    // Start values in seconds, far above a real round, so the first round replaces them.
    double raw_seal = 1e9, seal = 1e9, raw_open = 1e9, open = 1e9;
    for (int round = 0; round < 200; ++round) {
      raw_seal = std::min(raw_seal, best_seconds_per_op(
                                        [&] {
                                          raw_gcm(true, key.data(), nonce.data(), plain.data(), raw_work.data(), n,
                                                  raw_work.data() + n);
                                          benchmark::DoNotOptimize(raw_work.data());
                                        },
                                        ops));
      seal = std::min(seal, best_seconds_per_op(
                                [&] {
                                  auto r = qm::protocol::seal_record(as_bytes(kKey), as_bytes(kContext), plain);
                                  benchmark::DoNotOptimize(r);
                                },
                                ops));
      // Opening refuses a record it already opened in place, so each op opens a fresh copy
      // and the baseline pays the same copy.
      raw_open = std::min(raw_open, best_seconds_per_op(
                                        [&] {
                                          // raw_work also receives the output of the raw sealing
                                          // above, so it is refilled here before decrypting in
                                          // place. Both buffers have n + 16 bytes, as std::copy
                                          // does not resize.
                                          std::copy(raw_out.begin(), raw_out.end(), raw_work.begin());
                                          raw_gcm(false, key.data(), nonce.data(), raw_work.data(), raw_work.data(), n,
                                                  raw_work.data() + n);
                                        },
                                        ops));
      open = std::min(
          open, best_seconds_per_op(
                    [&] {
                      // work was created with the record's size, so this copy fits exactly and
                      // allocates nothing inside the timing.
                      std::copy(record.begin(), record.end(), work.begin());
                      benchmark::DoNotOptimize(qm::protocol::open_record(as_bytes(kKey), as_bytes(kContext), work));
                    },
                    ops));
    }
    // Dividing baseline time by sealed time gives the throughput ratio, since both handle n bytes:
    // 90 us raw against 100 us sealed prints 0.90. In the brackets the sealed time comes first.
    std::printf("  %8zu bytes: seal %.2f (%.1f vs %.1f us), open %.2f (%.1f vs %.1f us)\n", n, raw_seal / seal,
                seal * 1e6, raw_seal * 1e6, raw_open / open, open * 1e6, raw_open * 1e6);
  }
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  // Runs after the library has finished its own table, and regardless of which benchmarks the
  // command line selected.
  print_ratios();
  return 0;
}
