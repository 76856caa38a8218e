// 256 MiB from one hub to another through the test server's relay on loopback (sealed end to
// end, hashed, written to disk and checked), against the same relay forwarding the same number
// of bytes in 64 KiB messages between two bare TLS WebSocket clients, in the same run. The two
// take turns for several rounds, so that a change in the machine's load falls on both; the
// ratio is the median of the rounds' ratios.

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <fstream>
#include <future>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "api/url.hpp"
#include "gateway/connection.hpp"
#include "p2p/hub.hpp"
#include "tests/support/run_on.hpp"
#include "testserver/relay.hpp"
#include "testserver/test_server.hpp"
#include "wire/random.hpp"

namespace {

using namespace std::chrono_literals;
using qm::wire::Uuid;
namespace p2p = qm::p2p;
namespace rt = qm::runtime;
using qm::testing::run_on;

constexpr std::size_t kTotal = 256u << 20;
constexpr std::size_t kMessage = 64u << 10;
constexpr int kRounds = 5;
// The transfer's throughput at least this share of the bare messages' (median of the rounds).
constexpr double kGoal = 0.85;

// One bare client: joins the relay, waits for the pairing text, then sends or counts.
rt::Task<double> bare_side(std::string address, std::string authorization, std::filesystem::path base, bool sender) {
  auto opened = co_await qm::gateway::connect_websocket(address, authorization, base, 15s, false);
  if (!opened) co_return -1;
  auto ws = opened->connection;
  auto paired = co_await ws->read();
  if (paired.kind != qm::gateway::Connection::Message::Kind::Text) co_return -1;
  auto start = std::chrono::steady_clock::now();
  std::vector<std::uint8_t> block(kMessage, 0x5a);
  std::size_t moved = 0;
  while (moved < kTotal) {
    if (sender) {
      if (!co_await ws->write_binary(block)) co_return -1;
      moved += block.size();
    } else {
      auto m = co_await ws->read();
      if (m.kind != qm::gateway::Connection::Message::Kind::Binary) co_return -1;
      moved += m.data.size();
    }
  }
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // The sender stays until the receiver has everything and leaves (the relay then ends it).
  if (sender)
    co_await ws->read();
  else
    co_await ws->close();
  co_return seconds;
}

struct Ends {
  std::mutex mutex;
  std::condition_variable changed;
  int ended = 0;
  bool failed = false;
};

struct Bench {
  std::filesystem::path base;
  qm::testserver::TestServer& server;
  rt::Runtime& runtime;
  qm::api::RelayEndpoint owner_endpoint, receiver_endpoint;
  Uuid owner, receiver;
  Ends ends;
  std::shared_ptr<p2p::P2pHub> sender_hub, receiver_hub;

  // Seconds for the bare clients to move kTotal; none when they failed.
  std::optional<double> bare() {
    Uuid bare_id = qm::wire::new_uuid_v4();
    server.relay().route(bare_id.to_string());
    std::string address = owner_endpoint.url + "/" + bare_id.to_string();
    auto receiving = std::async(std::launch::async, [&] {
      return run_on(runtime, bare_side(address + "?side=receiver", receiver_endpoint.authorization, base, false));
    });
    std::this_thread::sleep_for(100ms);
    double sent = run_on(runtime, bare_side(address + "?side=sender", owner_endpoint.authorization, base, true));
    double received = receiving.get();
    if (sent <= 0 || received <= 0) return std::nullopt;
    return received;
  }

  void start_hubs() {
    auto on_event = [this](p2p::TransferEvent e) {
      if (e.value.index() < 3) return;
      std::lock_guard lock(ends.mutex);
      ++ends.ended;
      ends.failed |= !std::holds_alternative<p2p::TransferEvent::Completed>(e.value);
      if (auto* f = std::get_if<p2p::TransferEvent::Failed>(&e.value))
        std::fprintf(stderr, "failed: %s\n", f->error.c_str());
      ends.changed.notify_all();
    };
    auto route = [this](std::shared_ptr<p2p::P2pHub>& to, Uuid from) {
      return [this, &to, from](p2p::OutgoingSignal s) {
        server.relay().route(s.transfer_id.to_string());
        if (auto hub = to) hub->handle_signal(from, s.transfer_id, std::move(s.signal));
      };
    };
    p2p::HubSetup setup;
    setup.runtime = &runtime;
    setup.base_folder = base;
    sender_hub = p2p::P2pHub::create(route(receiver_hub, owner), on_event, setup);
    receiver_hub = p2p::P2pHub::create(route(sender_hub, receiver), on_event, setup);
    sender_hub->set_server(owner_endpoint);
    receiver_hub->set_server(receiver_endpoint);
    sender_hub->set_relay_mode(p2p::RelayMode::Always);
    receiver_hub->set_relay_mode(p2p::RelayMode::Always);
  }

  // Seconds for one transfer of the source file, to its end on both sides; none when it failed.
  std::optional<double> transfer(const std::filesystem::path& source, int round) {
    {
      std::lock_guard lock(ends.mutex);
      ends.ended = 0;
      ends.failed = false;
    }
    qm::model::P2pFile offer{qm::wire::new_uuid_v4(), "source.bin", "application/octet-stream", kTotal};
    sender_hub->add_share(offer.offer_id, {source, offer.filename, kTotal, std::nullopt});
    auto target = base / "in" / ("received-" + std::to_string(round) + ".bin");
    auto start = std::chrono::steady_clock::now();
    std::ofstream(target.string() + ".part", std::ios::binary).close();  // the reserved name
    receiver_hub->start_receive(owner, offer, target);
    bool ok = false;
    {
      std::unique_lock lock(ends.mutex);
      ends.changed.wait_for(lock, 10min, [&] { return ends.ended == 2; });
      ok = ends.ended == 2 && !ends.failed;
    }
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::error_code ec;
    std::filesystem::remove(target, ec);
    if (!ok) return std::nullopt;
    return seconds;
  }
};

// CPU seconds the whole process (relay, clients, hubs) has used so far.
double cpu_seconds() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Runs `step` and adds the CPU seconds it took to `cpu`.
template <class Step>
auto counting_cpu(double& cpu, Step step) {
  const double before = cpu_seconds();
  auto result = step();
  cpu += cpu_seconds() - before;
  return result;
}

double median(std::vector<double> values) {
  std::ranges::sort(values);
  std::size_t mid = values.size() / 2;
  return values.size() % 2 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

}  // namespace

int main() {
  auto base = std::filesystem::temp_directory_path() / ("qm-relay-bench-" + std::to_string(::getpid()));
  std::filesystem::create_directories(base / "in");
  auto started = qm::testserver::TestServer::start({base, 0, std::chrono::minutes(10), {}});
  if (!started) {
    std::fprintf(stderr, "test server: %s\n", started.error().c_str());
    return 1;
  }
  auto& server = **started;
  auto url = *qm::api::Url::parse(server.base_url());
  const Uuid owner = qm::wire::new_uuid_v4(), receiver = qm::wire::new_uuid_v4();
  rt::Runtime runtime(4, 4);
  Bench bench{base,
              server,
              runtime,
              qm::api::p2p_relay_url(url, server.add_user(owner.to_string())),
              qm::api::p2p_relay_url(url, server.add_user(receiver.to_string())),
              owner,
              receiver,
              {},
              {},
              {}};

  auto source = base / "source.bin";
  {
    std::ofstream out(source, std::ios::binary);
    std::vector<char> block(1 << 20);
    for (std::size_t i = 0; i < block.size(); ++i) block[i] = static_cast<char>(i * 31 + 7);
    for (std::size_t i = 0; i < kTotal / block.size(); ++i)
      out.write(block.data(), static_cast<std::streamsize>(block.size()));
  }
  bench.start_hubs();

  const double mib = static_cast<double>(kTotal) / (1 << 20);
  std::vector<double> bare_rates, transfer_rates, ratios, bare_cpus, transfer_cpus;
  const char* failure = nullptr;
  for (int round = 0; round < kRounds && !failure; ++round) {
    // The order alternates too: neither side always runs first in a round.
    std::optional<double> bare, transfer;
    double bare_cpu = 0, transfer_cpu = 0;
    auto transfer_step = [&] { return bench.transfer(source, round); };
    if (round % 2) transfer = counting_cpu(transfer_cpu, transfer_step);
    bare = counting_cpu(bare_cpu, [&] { return bench.bare(); });
    if (!(round % 2)) transfer = counting_cpu(transfer_cpu, transfer_step);
    if (!bare)
      failure = "the bare relay clients failed";
    else if (!transfer)
      failure = "the transfer did not complete";
    if (failure) break;
    bare_rates.push_back(mib / *bare);
    transfer_rates.push_back(mib / *transfer);
    ratios.push_back(*bare / *transfer);
    bare_cpus.push_back(bare_cpu);
    transfer_cpus.push_back(transfer_cpu);
    std::printf("round %d: bare %7.1f MiB/s, transfer %7.1f MiB/s, ratio %.2fx; CPU %.2f s and %.2f s\n", round + 1,
                bare_rates.back(), transfer_rates.back(), ratios.back(), bare_cpu, transfer_cpu);
  }
  bench.sender_hub->stop_all();
  bench.receiver_hub->stop_all();
  runtime.stop();
  std::error_code ec;
  std::filesystem::remove_all(base, ec);
  if (failure) {
    std::fprintf(stderr, "%s\n", failure);
    return 1;
  }

  std::printf("relay, bare 64 KiB messages: %8.1f MiB/s (median)\n", median(bare_rates));
  std::printf("relay, peer transfer:        %8.1f MiB/s (median; sealed, hashed, written, checked)\n",
              median(transfer_rates));
  // On a machine that is busy elsewhere the two get about the same share of it, and the one
  // that needs more CPU for the same bytes falls behind: the ratio follows the CPU figures.
  std::printf("CPU of the process per %.0f MiB: bare %.2f s, transfer %.2f s (medians)\n", mib, median(bare_cpus),
              median(transfer_cpus));
  double ratio = median(ratios);
  std::printf("ratio transfer/bare: %.2fx, median of %d alternating rounds (goal at least %.2fx: %s)\n", ratio, kRounds,
              kGoal, ratio >= kGoal ? "met" : "not met");
  return 0;
}
