// 256 MiB from one hub to another through the test server's relay on loopback (sealed end to
// end, hashed, written to disk and checked), against the same relay forwarding the same number
// of bytes in 64 KiB messages between two bare TLS WebSocket clients, in the same run. Prints
// both throughputs and their ratio.

#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <fstream>
#include <mutex>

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
  if (sender) co_await ws->read();
  else co_await ws->close();
  co_return seconds;
}

struct Ends {
  std::mutex mutex;
  std::condition_variable changed;
  int ended = 0;
  bool failed = false;
};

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
  auto owner_endpoint = qm::api::p2p_relay_url(url, server.add_user(owner.to_string()));
  auto receiver_endpoint = qm::api::p2p_relay_url(url, server.add_user(receiver.to_string()));
  rt::Runtime runtime(4, 4);

  // The baseline.
  Uuid bare_id = qm::wire::new_uuid_v4();
  server.relay().route(bare_id.to_string());
  std::string bare_address = owner_endpoint.url + "/" + bare_id.to_string();
  auto receiving = std::async(std::launch::async, [&] {
    return run_on(runtime, bare_side(bare_address + "?side=receiver", receiver_endpoint.authorization, base, false));
  });
  std::this_thread::sleep_for(100ms);
  double bare_send = run_on(runtime, bare_side(bare_address + "?side=sender", owner_endpoint.authorization, base, true));
  double bare = receiving.get();
  if (bare <= 0 || bare_send <= 0) {
    std::fprintf(stderr, "the bare relay clients failed\n");
    return 1;
  }

  // The transfer.
  auto source = base / "source.bin";
  {
    std::ofstream out(source, std::ios::binary);
    std::vector<char> block(1 << 20);
    for (std::size_t i = 0; i < block.size(); ++i) block[i] = static_cast<char>(i * 31 + 7);
    for (std::size_t i = 0; i < kTotal / block.size(); ++i) out.write(block.data(), static_cast<std::streamsize>(block.size()));
  }
  Ends ends;
  auto on_event = [&](p2p::TransferEvent e) {
    if (e.value.index() < 3) return;
    std::lock_guard lock(ends.mutex);
    ++ends.ended;
    ends.failed |= !std::holds_alternative<p2p::TransferEvent::Completed>(e.value);
    if (auto* f = std::get_if<p2p::TransferEvent::Failed>(&e.value)) std::fprintf(stderr, "failed: %s\n", f->error.c_str());
    ends.changed.notify_all();
  };
  std::shared_ptr<p2p::P2pHub> sender_hub, receiver_hub;
  auto route = [&](std::shared_ptr<p2p::P2pHub>& to, Uuid from) {
    return [&server, &to, from](p2p::OutgoingSignal s) {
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
  qm::model::P2pFile offer{qm::wire::new_uuid_v4(), "source.bin", "application/octet-stream", kTotal};
  sender_hub->add_share(offer.offer_id, {source, offer.filename, kTotal, std::nullopt});

  auto start = std::chrono::steady_clock::now();
  std::ofstream(base / "in" / "received.bin.part", std::ios::binary).close();  // the reserved name
  receiver_hub->start_receive(owner, offer, base / "in" / "received.bin");
  {
    std::unique_lock lock(ends.mutex);
    ends.changed.wait_for(lock, 10min, [&] { return ends.ended == 2; });
  }
  double transfer = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  bool ok = ends.ended == 2 && !ends.failed;
  sender_hub->stop_all();
  receiver_hub->stop_all();
  runtime.stop();
  std::error_code ec;
  std::filesystem::remove_all(base, ec);
  if (!ok) {
    std::fprintf(stderr, "the transfer did not complete\n");
    return 1;
  }

  double mib = static_cast<double>(kTotal) / (1 << 20);
  std::printf("relay, bare 64 KiB messages: %8.1f MiB/s\n", mib / bare);
  std::printf("relay, peer transfer:        %8.1f MiB/s (sealed, hashed, written, checked)\n", mib / transfer);
  std::printf("ratio transfer/bare: %.2fx (goal: at least 0.80x)\n", bare / transfer);
  return 0;
}
