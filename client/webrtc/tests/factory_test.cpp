// The transfer tasks' direct-path interface on webrtcbin: two peers made by the factory move a
// file over "qm-file" through callbacks alone.
#include "webrtc/factory.hpp"

#include <gtest/gtest.h>

#include <future>
#include <mutex>
#include <random>

namespace qm::webrtc {
namespace {

using namespace std::chrono_literals;

// Waits on the test thread for one completion of the interface.
template <class Start>
p2p::RtcResult<> await(Start start) {
  auto done = std::make_shared<std::promise<p2p::RtcResult<>>>();
  auto result = done->get_future();
  start([done](p2p::RtcResult<> r) { done->set_value(std::move(r)); });
  if (result.wait_for(10s) != std::future_status::ready) return std::unexpected("timed out");
  return result.get();
}

// One side: its connection, and the other side's candidates held until its remote description.
struct Side {
  std::mutex mutex;
  std::shared_ptr<p2p::PeerConnection> pc;
  std::vector<p2p::IceCandidate> held;
  bool remote_set = false;
  std::promise<std::shared_ptr<p2p::DataChannel>> incoming;
  std::promise<void> connected;
  bool connected_once = false;

  void candidate(p2p::IceCandidate c) {
    std::unique_lock lock(mutex);
    if (!remote_set || !pc) return held.push_back(std::move(c));
    auto target = pc;
    lock.unlock();
    target->add_remote_candidate(std::move(c), [](p2p::RtcResult<>) {});
  }
  void remote_applied() {
    std::unique_lock lock(mutex);
    remote_set = true;
    auto pending = std::exchange(held, {});
    lock.unlock();
    for (auto& c : pending) pc->add_remote_candidate(std::move(c), [](p2p::RtcResult<>) {});
  }
  p2p::PeerCallbacks callbacks(Side& other) {
    p2p::PeerCallbacks cb;
    cb.local_candidate = [&other](p2p::IceCandidate c) { other.candidate(std::move(c)); };
    cb.state = [this](p2p::ConnectionState s) {
      std::lock_guard lock(mutex);
      if (s == p2p::ConnectionState::Connected && !std::exchange(connected_once, true)) connected.set_value();
    };
    cb.data_channel = [this](std::shared_ptr<p2p::DataChannel> ch) { incoming.set_value(std::move(ch)); };
    return cb;
  }
};

TEST(PeerFactory, TwoPeersMoveAFileThroughTheInterface) {
  runtime::Runtime rt{2, 2};
  auto factory = make_peer_factory(rt);
  Side offerer, answerer;
  p2p::PeerSettings settings;
  settings.first_bind_addresses = settings.second_bind_addresses = {"127.0.0.1:0"};
  auto answer_settings = settings;
  settings.send_buffer_limit = p2p::kSenderBufferLimit;

  auto made = factory->make(settings, offerer.callbacks(answerer));
  ASSERT_TRUE(made) << made.error();
  {
    std::lock_guard lock(offerer.mutex);
    offerer.pc = *made;
  }
  auto channel = offerer.pc->create_data_channel(std::string(p2p::kDataChannelLabel));
  ASSERT_TRUE(channel) << channel.error();
  std::promise<void> opened;
  std::promise<std::string> reply;
  (*channel)->set_handlers({.opened = [&] { opened.set_value(); },
                            .text = [&](std::string t) { reply.set_value(std::move(t)); },
                            .binary = {},
                            .closed = {}});
  ASSERT_TRUE(await([&](p2p::RtcDone<> done) { offerer.pc->create_local_description(p2p::SdpType::Offer, done); }));
  std::this_thread::sleep_for(300ms);
  auto offer = offerer.pc->local_description();
  ASSERT_TRUE(offer);

  made = factory->make(answer_settings, answerer.callbacks(offerer));
  ASSERT_TRUE(made) << made.error();
  {
    std::lock_guard lock(answerer.mutex);
    answerer.pc = *made;
  }
  ASSERT_TRUE(
      await([&](p2p::RtcDone<> done) { answerer.pc->set_remote_description(p2p::SdpType::Offer, *offer, done); }));
  answerer.remote_applied();
  ASSERT_TRUE(await([&](p2p::RtcDone<> done) { answerer.pc->create_local_description(p2p::SdpType::Answer, done); }));
  auto answer = answerer.pc->local_description();
  ASSERT_TRUE(answer);
  ASSERT_TRUE(
      await([&](p2p::RtcDone<> done) { offerer.pc->set_remote_description(p2p::SdpType::Answer, *answer, done); }));
  offerer.remote_applied();

  auto incoming_future = answerer.incoming.get_future();
  ASSERT_EQ(incoming_future.wait_for(10s), std::future_status::ready);
  auto incoming = incoming_future.get();
  ASSERT_EQ(opened.get_future().wait_for(10s), std::future_status::ready);
  ASSERT_EQ(offerer.connected.get_future().wait_for(10s), std::future_status::ready);

  // The receiver's handlers come late on purpose: what arrived before them is replayed in order.
  std::mt19937 gen(3);
  std::vector<std::uint8_t> file(2 * 1024 * 1024 + 77);
  for (auto& b : file) b = static_cast<std::uint8_t>(gen());
  for (std::size_t at = 0; at < file.size(); at += 16384) {
    std::vector<std::uint8_t> chunk(file.begin() + static_cast<std::ptrdiff_t>(at),
                                    file.begin() + static_cast<std::ptrdiff_t>(std::min(file.size(), at + 16384)));
    ASSERT_TRUE(await([&](p2p::RtcDone<> done) { (*channel)->send_binary(std::move(chunk), done); }));
  }
  ASSERT_TRUE(await([&](p2p::RtcDone<> done) { (*channel)->send_text("done", done); }));

  std::mutex got_mutex;
  std::vector<std::uint8_t> got;
  std::promise<void> finished;
  incoming->set_handlers({.opened = {},
                          .text =
                              [&](std::string t) {
                                if (t == "done") finished.set_value();
                              },
                          .binary =
                              [&](std::vector<std::uint8_t> b) {
                                std::lock_guard lock(got_mutex);
                                got.insert(got.end(), b.begin(), b.end());
                              },
                          .closed = {}});
  ASSERT_EQ(finished.get_future().wait_for(20s), std::future_status::ready);
  {
    std::lock_guard lock(got_mutex);
    EXPECT_TRUE(got == file) << got.size() << " of " << file.size() << " bytes";
  }
  ASSERT_TRUE(await([&](p2p::RtcDone<> done) { incoming->send_text(R"({"type":"ok"})", done); }));
  auto r = reply.get_future();
  ASSERT_EQ(r.wait_for(10s), std::future_status::ready);
  EXPECT_EQ(r.get(), R"({"type":"ok"})");

  // A candidate line that is not one is refused with a reason, not added.
  auto bad = await([&](p2p::RtcDone<> done) { offerer.pc->add_remote_candidate({"garbage", "0", 0}, done); });
  EXPECT_FALSE(bad);

  for (auto* side : {&offerer, &answerer}) {
    std::promise<void> closed;
    side->pc->close([&] { closed.set_value(); });
    EXPECT_EQ(closed.get_future().wait_for(10s), std::future_status::ready);
  }
}

}  // namespace
}  // namespace qm::webrtc
