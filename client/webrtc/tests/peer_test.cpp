// Two webrtcbin peers in one process, connected over loopback host candidates.
// g++ 12 misreads the coroutine frame's sized delete in member coroutines as a mismatch.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#include <gtest/gtest.h>
#include <openssl/rand.h>

#include <algorithm>
#include <mutex>
#include <random>
#include <thread>

#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/ip/udp.hpp>

#include "runtime/log.hpp"
#include "tests/support/run_on.hpp"
#include "webrtc/direct.hpp"
#include "webrtc/peer.hpp"
#include "webrtc/sdp.hpp"

namespace qm::webrtc {
namespace {

using namespace std::chrono_literals;
using namespace boost::asio::experimental::awaitable_operators;
using qm::testing::run_on;

// The next item of a queue, or none when it ends or `limit` passes.
template <class T>
runtime::Task<std::optional<T>> next(runtime::QueueReceiver<T>& rx, std::chrono::steady_clock::duration limit = 10s) {
  auto woke = co_await (rx.wait_ready() || runtime::sleep_for(limit));
  if (woke.index() != 0) co_return std::nullopt;
  co_return rx.try_take();
}

PeerSettings loopback(std::uint64_t limit = 0) {
  PeerSettings s;
  s.udp_bind = {"127.0.0.1:0"};
  s.tcp_bind = {"127.0.0.1:0"};
  s.send_buffer_limit = limit;
  return s;
}

std::string without_candidates(const std::string& sdp) {
  std::string out;
  std::size_t at = 0;
  while (at < sdp.size()) {
    auto end = sdp.find('\n', at);
    end = end == std::string::npos ? sdp.size() : end + 1;
    auto line = sdp.substr(at, end - at);
    if (!line.starts_with("a=candidate:") && !line.starts_with("a=end-of-candidates")) out += line;
    at = end;
  }
  return out;
}

// Collects log records of the p2p target.
struct LogRecorder {
  std::mutex mutex;
  std::vector<runtime::LogRecord> records;
  LogRecorder() {
    runtime::set_log_sink([this](const runtime::LogRecord& r) {
      std::lock_guard lock(mutex);
      records.push_back(r);
    });
  }
  ~LogRecorder() { runtime::set_log_sink({}); }
  std::vector<std::string> errors_of(std::string_view message) {
    std::lock_guard lock(mutex);
    std::vector<std::string> out;
    for (const auto& r : records)
      if (r.message == message)
        for (const auto& f : r.fields)
          if (f.name == "error") out.push_back(f.value);
    return out;
  }
};

// An offerer (the sender, with the 1 MiB limit) and an answerer; each side's local candidates
// reach the other side's DirectConnection through a task on the one runtime thread, as
// candidate signals through the gateway would.
class PeerPair : public ::testing::Test {
 public:
  runtime::Runtime rt{1, 2};
  using CandidateQueue = std::pair<runtime::QueueSender<Candidate>, runtime::QueueReceiver<Candidate>>;
  CandidateQueue to_answerer = runtime::make_queue<Candidate>();
  CandidateQueue to_offerer = runtime::make_queue<Candidate>();
  std::mutex seen_mutex;
  std::vector<Candidate> offerer_candidates;
  DirectConnection offerer{rt, [this](Candidate c) {
                             {
                               std::lock_guard lock(seen_mutex);
                               offerer_candidates.push_back(c);
                             }
                             to_answerer.first.send(std::move(c));
                           }};
  DirectConnection answerer{rt, [this](Candidate c) { to_offerer.first.send(std::move(c)); }};
  runtime::TaskHandle forwarding;
  std::shared_ptr<DataChannel> sent;      // the offerer's "qm-file"
  std::shared_ptr<DataChannel> received;  // the answerer's copy
  std::optional<runtime::QueueReceiver<DataChannel::Event>> sent_events, received_events;

  void SetUp() override { forwarding = rt.spawn(forward(this)); }
  void TearDown() override {
    run_on(rt, [](PeerPair* self) -> runtime::Task<bool> {
      co_await self->offerer.close();
      co_await self->answerer.close();
      co_return true;
    }(this));
    forwarding.abort_and_wait(2s);
  }

  static runtime::Task<> forward(PeerPair* self) {
    for (;;) {
      co_await (self->to_answerer.second.wait_ready() || self->to_offerer.second.wait_ready());
      while (auto c = self->to_answerer.second.try_take()) self->answerer.add_remote_candidate(std::move(*c));
      while (auto c = self->to_offerer.second.try_take()) self->offerer.add_remote_candidate(std::move(*c));
    }
  }

  // Negotiates "qm-file" and waits until both ends have it open. With `trickle_only` the offer
  // leaves without its candidates, so the answerer connects only through the candidates it held
  // back before it had a connection and a remote description.
  runtime::Task<std::string> connect(bool trickle_only = false, std::uint64_t limit = 1 << 20) {
    if (auto made = offerer.make(loopback(limit)); !made) co_return made.error();
    auto channel = offerer.connection()->create_data_channel("qm-file");
    if (!channel) co_return channel.error();
    sent = *channel;
    sent_events = sent->take_events();
    auto offer = co_await offerer.connection()->create_offer();
    if (!offer) co_return "offer: " + offer.error();
    if (auto set = co_await offerer.connection()->set_local_description(SdpType::Offer, *offer); !set)
      co_return "local offer: " + set.error();
    auto offer_sdp = co_await offerer.local_description_after_gathering();
    if (!offer_sdp) co_return "no offer SDP";
    if (trickle_only) {
      offer_sdp = without_candidates(*offer_sdp);
      co_await runtime::sleep_for(200ms);  // the trickled candidates arrive first
      if (answerer.pending().empty()) co_return "no candidate was held back";
    }
    if (auto made = answerer.make(loopback()); !made) co_return made.error();
    if (auto applied = co_await answerer.apply_remote_description(SdpType::Offer, *offer_sdp); !applied)
      co_return "remote offer: " + applied.error();
    if (!answerer.pending().empty()) co_return "candidates still held after the offer";
    auto answer = co_await answerer.connection()->create_answer();
    if (!answer) co_return "answer: " + answer.error();
    if (auto set = co_await answerer.connection()->set_local_description(SdpType::Answer, *answer); !set)
      co_return "local answer: " + set.error();
    auto answer_sdp = co_await answerer.local_description_after_gathering();
    if (!answer_sdp) co_return "no answer SDP";
    if (auto applied = co_await offerer.apply_remote_description(SdpType::Answer, *answer_sdp); !applied)
      co_return "remote answer: " + applied.error();
    for (;;) {
      auto event = co_await next(answerer.events());
      if (!event) co_return "no data channel reached the answerer";
      if (auto* ch = std::get_if<std::shared_ptr<DataChannel>>(&*event)) {
        received = *ch;
        received_events = received->take_events();
        break;
      }
    }
    auto opened = co_await next(*sent_events);
    if (!opened || !std::holds_alternative<DataChannel::Opened>(*opened))
      co_return "the offerer's channel did not open";
    co_return "";
  }
};

std::vector<std::uint8_t> random_bytes(std::size_t n) {
  std::mt19937 gen(7);
  std::vector<std::uint8_t> out(n);
  for (auto& b : out) b = static_cast<std::uint8_t>(gen());
  return out;
}

TEST_F(PeerPair, FileArrivesByteExactOverAnOrderedReliableInBandChannel) {
  auto file = random_bytes(3 * 1024 * 1024 + 1234);
  auto result = run_on(rt, [](PeerPair* self, const std::vector<std::uint8_t>* file) -> runtime::Task<std::string> {
    if (auto err = co_await self->connect(); !err.empty()) co_return err;
    auto options = self->received->options();
    if (options.label != "qm-file" || !options.ordered || options.negotiated || options.max_retransmits != -1 ||
        options.max_packet_lifetime != -1 || !options.protocol.empty())
      co_return "the received channel's options differ";
    if (auto s = co_await self->sent->send_text(R"({"type":"header"})"); !s) co_return s.error();
    for (std::size_t at = 0; at < file->size(); at += 16384) {
      auto n = std::min<std::size_t>(16384, file->size() - at);
      if (auto s = co_await self->sent->send_binary({file->data() + at, n}); !s) co_return s.error();
    }
    if (auto s = co_await self->sent->send_text("done"); !s) co_return s.error();
    std::vector<std::uint8_t> got;
    std::size_t messages = 0;
    auto& events = *self->received_events;
    auto first = co_await next(events);
    if (first && std::holds_alternative<DataChannel::Opened>(*first)) first = co_await next(events);
    if (!first || !std::holds_alternative<DataChannel::Text>(*first) ||
        std::get<DataChannel::Text>(*first).text != R"({"type":"header"})")
      co_return "the header did not come first as text";
    for (;;) {
      auto event = co_await next(events);
      if (!event) co_return "the stream stopped after " + std::to_string(got.size()) + " bytes";
      if (auto* t = std::get_if<DataChannel::Text>(&*event)) {
        if (t->text != "done") co_return "unexpected text " + t->text;
        break;
      }
      auto* b = std::get_if<DataChannel::Binary>(&*event);
      if (!b) co_return "unexpected event";
      if (b->bytes.size() > 16384) co_return "a message grew";
      ++messages;
      got.insert(got.end(), b->bytes.begin(), b->bytes.end());
    }
    if (messages != (file->size() + 16383) / 16384) co_return "messages were merged or split";
    if (got != *file) co_return "the bytes differ";
    co_return "";
  }(this, &file));
  EXPECT_EQ(result, "");
}

TEST_F(PeerPair, MessageOverTheSizeLimitIsRefused) {
  auto result = run_on(rt, [](PeerPair* self) -> runtime::Task<std::string> {
    if (auto err = co_await self->connect(); !err.empty()) co_return err;
    std::vector<std::uint8_t> big(max_message_size + 1, 0x5a);
    auto refused = co_await self->sent->send_binary(big);
    if (refused) co_return "65,537 bytes were accepted";
    if (refused.error().empty()) co_return "the refusal has no text";
    if (auto s = co_await self->sent->send_binary({big.data(), max_message_size}); !s) co_return s.error();
    for (;;) {
      auto event = co_await next(*self->received_events);
      if (!event) co_return "the 65,536-byte message did not arrive";
      if (auto* b = std::get_if<DataChannel::Binary>(&*event))
        co_return b->bytes.size() == max_message_size ? "" : "wrong size";
    }
  }(this));
  EXPECT_EQ(result, "");
}

TEST_F(PeerPair, BackPressureHoldsAboutTheSendBufferLimit) {
  auto result = run_on(rt, [](PeerPair* self) -> runtime::Task<std::string> {
    if (auto err = co_await self->connect(); !err.empty()) co_return err;
    std::vector<std::uint8_t> chunk(16384, 1);
    std::uint64_t highest = 0;
    for (int i = 0; i < 512; ++i) {  // 8 MiB, far more than the limit
      if (auto s = co_await self->sent->send_binary(chunk); !s) co_return s.error();
      highest = std::max(highest, self->sent->buffered_amount());
    }
    if (highest > (1u << 20) + chunk.size()) co_return "queued " + std::to_string(highest) + " bytes";
    if (highest < (1u << 19)) co_return "the buffer never filled (" + std::to_string(highest) + "): nothing was paced";
    std::uint64_t got = 0;
    while (got < 512 * chunk.size()) {
      auto event = co_await next(*self->received_events);
      if (!event) co_return "stopped at " + std::to_string(got);
      if (auto* b = std::get_if<DataChannel::Binary>(&*event)) got += b->bytes.size();
    }
    co_return "";
  }(this));
  EXPECT_EQ(result, "");
}

TEST_F(PeerPair, ChannelClosedMidTransferEndsBothSides) {
  auto result = run_on(rt, [](PeerPair* self) -> runtime::Task<std::string> {
    if (auto err = co_await self->connect(); !err.empty()) co_return err;
    std::vector<std::uint8_t> chunk(16384, 2);
    for (int i = 0; i < 8; ++i)
      if (auto s = co_await self->sent->send_binary(chunk); !s) co_return s.error();
    self->received->close();
    bool closed = false;
    while (!closed) {
      auto event = co_await next(*self->sent_events);
      if (!event) co_return "the sender saw no close";
      closed = std::holds_alternative<DataChannel::Closed>(*event);
    }
    // Sends after the close fail with the stack's text, also while the limit would hold them.
    for (int i = 0; i < 4; ++i) {
      auto s = co_await self->sent->send_binary(chunk);
      if (s) co_return "a send after the close succeeded";
      if (s.error().empty()) co_return "the failure has no text";
    }
    for (;;) {
      auto event = co_await next(*self->received_events);
      if (!event) co_return "the receiver saw no close";
      if (std::holds_alternative<DataChannel::Closed>(*event)) co_return "";
    }
  }(this));
  EXPECT_EQ(result, "");
}

TEST_F(PeerPair, CandidatesHeldBeforeTheOfferConnectAndBadOnesAreSkippedInOrder) {
  LogRecorder log;
  // Two malformed candidates around the good ones, held before the answerer has a connection.
  answerer.add_remote_candidate({"candidate:1 1 udp 1 127.0.0.1 9 typ nowhere", "0", 0});
  auto result = run_on(rt, [](PeerPair* self) -> runtime::Task<std::string> {
    auto err = co_await self->connect(/*trickle_only=*/true);
    // The second bad one arrives after the offer was applied: added directly, refused, logged.
    self->answerer.add_remote_candidate({"garbage", "0", 0});
    co_return err;
  }(this));
  EXPECT_EQ(result, "");
  EXPECT_EQ(log.errors_of("ignoring bad ICE candidate"),
            (std::vector<std::string>{"bad candidate type", "not a candidate attribute"}));
}

TEST_F(PeerPair, WithoutIceServersOnlyHostCandidatesAreGathered) {
  auto result = run_on(rt, [](PeerPair* self) -> runtime::Task<std::string> {
    // The default bind lists: every interface, and still no server-reflexive or relayed candidate.
    if (auto made = self->offerer.make(PeerSettings{}); !made) co_return made.error();
    auto channel = self->offerer.connection()->create_data_channel("qm-file");
    auto offer = co_await self->offerer.connection()->create_offer();
    if (!offer) co_return offer.error();
    (void)co_await self->offerer.connection()->set_local_description(SdpType::Offer, *offer);
    auto sdp = co_await self->offerer.local_description_after_gathering(5s);
    if (!sdp) co_return "no local description";
    for (const char* other : {" typ srflx", " typ prflx", " typ relay"})
      if (sdp->find(other) != std::string::npos) co_return "the description holds a candidate of" + std::string(other);
    // The trickled candidates may follow the end of gathering.
    for (int i = 0; i < 50; ++i) {
      {
        std::lock_guard lock(self->seen_mutex);
        if (!self->offerer_candidates.empty()) break;
      }
      co_await runtime::sleep_for(100ms);
    }
    co_return media_ids(*sdp).at(0);
  }(this));
  ASSERT_FALSE(result.empty());
  std::lock_guard lock(seen_mutex);
  ASSERT_FALSE(offerer_candidates.empty());
  for (const auto& c : offerer_candidates) {
    EXPECT_NE(c.candidate.find(" typ host"), std::string::npos) << c.candidate;
    EXPECT_EQ(c.sdp_mid, result);  // the a=mid of the local m-line
    EXPECT_EQ(c.sdp_mline_index, 0);
  }
}

TEST_F(PeerPair, DescriptionIsTakenAfterTheGatheringWaitWhenGatheringHangs) {
  // A STUN server that never answers keeps gathering from completing for seconds.
  boost::asio::io_context io;
  boost::asio::ip::udp::socket silent(io, {boost::asio::ip::make_address("127.0.0.1"), 0});
  auto settings = loopback();
  settings.ice_servers = {{{"stun:127.0.0.1:" + std::to_string(silent.local_endpoint().port())}, "", ""}};
  auto result = run_on(rt, [](PeerPair* self, PeerSettings settings) -> runtime::Task<std::string> {
    if (auto made = self->offerer.make(settings); !made) co_return made.error();
    auto channel = self->offerer.connection()->create_data_channel("qm-file");
    auto offer = co_await self->offerer.connection()->create_offer();
    if (!offer) co_return offer.error();
    (void)co_await self->offerer.connection()->set_local_description(SdpType::Offer, *offer);
    auto start = std::chrono::steady_clock::now();
    auto sdp = co_await self->offerer.local_description_after_gathering(gathering_wait);
    auto waited = std::chrono::steady_clock::now() - start;
    if (!sdp) co_return "no local description";
    // Gathering itself takes about 2 s here; on a busy machine it may be over before the wait
    // begins, so only the wait's upper bound is the description's to keep.
    if (waited > gathering_wait + 1s) co_return "the wait overran its limit";
    co_return "";
  }(this, settings));
  EXPECT_EQ(result, "");
}

TEST_F(PeerPair, LoopbackSettingGathersLoopbackOnly) {
  auto result =
      run_on(rt, [](PeerPair* self) -> runtime::Task<std::string> { co_return co_await self->connect(); }(this));
  ASSERT_EQ(result, "");
  std::lock_guard lock(seen_mutex);
  ASSERT_FALSE(offerer_candidates.empty());
  for (const auto& c : offerer_candidates) EXPECT_NE(c.candidate.find(" 127.0.0.1 "), std::string::npos) << c.candidate;
}

TEST_F(PeerPair, DirectConnectionLifecycle) {
  auto result = run_on(rt, [](PeerPair* self) -> runtime::Task<std::string> {
    auto& d = self->answerer;
    auto none = co_await d.apply_remote_description(SdpType::Offer, "v=0\r\n");
    if (none || none.error() != "internal: no peer connection") co_return "applied without a connection";
    if (co_await d.local_description_after_gathering()) co_return "a description without a connection";
    if (auto made = d.make(loopback()); !made) co_return made.error();
    d.add_remote_candidate({"candidate:1 1 udp 1 127.0.0.1 9 typ host", std::nullopt, 0});
    auto bad = co_await d.apply_remote_description(SdpType::Offer, "not sdp");
    if (bad || bad.error().empty()) co_return "a broken SDP was applied";
    if (d.remote_applied() || d.pending().size() != 1) co_return "a refused description changed the state";
    co_await d.close();
    if (d.connection()) co_return "still connected after close";
    d.add_remote_candidate({"candidate:2 1 udp 1 127.0.0.1 10 typ host", std::nullopt, 0});
    if (d.pending().size() != 2) co_return "a candidate after the close was not kept";
    co_return "";
  }(this));
  EXPECT_EQ(result, "");
}

TEST_F(PeerPair, ConnectionStatesReachTheEventQueue) {
  auto result = run_on(rt, [](PeerPair* self) -> runtime::Task<std::string> {
    if (auto err = co_await self->connect(); !err.empty()) co_return err;
    for (;;) {
      auto event = co_await next(self->offerer.events());
      if (!event) co_return "the offerer never reported connected";
      if (auto* s = std::get_if<ConnectionState>(&*event); s && *s == ConnectionState::Connected) co_return "";
    }
  }(this));
  EXPECT_EQ(result, "");
}

// A process that links the peer ends while threads are still drawing on OpenSSL, as GStreamer's
// DTLS threads are at the end of a call: the exit neither crashes nor hangs. (Freed at exit,
// OpenSSL's state went from under such threads in most runs.)
TEST(PeerProcess, ExitsCleanlyWhileThreadsStillUseOpenSsl) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  for (int round = 0; round < 5; ++round) {
    EXPECT_EXIT(
        {
          for (int i = 0; i < 4; ++i)
            std::thread([i] {
              unsigned char bytes[32];
              for (;;) {
                RAND_bytes(bytes, sizeof bytes);
                // threads that end, as a pool's idle threads do, while the process exits
                if (i % 2)
                  std::thread([] {
                    unsigned char b[8];
                    RAND_bytes(b, sizeof b);
                  }).join();
              }
            }).detach();
          std::this_thread::sleep_for(20ms);
          std::exit(0);
        },
        ::testing::ExitedWithCode(0), "")
        << "round " << round;
  }
}

}  // namespace
}  // namespace qm::webrtc
