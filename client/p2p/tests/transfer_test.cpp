// Two hubs in one process, sharing and receiving files through the test server's relay: the
// whole road, and each way the relay or the peer can fail it.

#include <gtest/gtest.h>
#include <unistd.h>

#include <condition_variable>
#include <fstream>
#include <map>
#include <mutex>
#include <random>
#include <thread>

#include <boost/asio/steady_timer.hpp>

#include "api/url.hpp"
#include "p2p/crypto.hpp"
#include "p2p/hub.hpp"
#include "p2p/link.hpp"
#include "runtime/log.hpp"
#include "testserver/relay.hpp"
#include "testserver/test_server.hpp"
#include "wire/json.hpp"
#include "wire/random.hpp"

namespace qm::p2p {
namespace {

using namespace std::chrono_literals;
using testserver::RelayFaults;

const Uuid kOwner = *Uuid::parse("0190a1b2-0000-4000-8000-00000000a001");
const Uuid kReceiver = *Uuid::parse("0190a1b2-0000-4000-8000-00000000b002");

// Every event of one hub, in order.
struct Events {
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<TransferEvent> seen;

  void add(TransferEvent e) {
    std::lock_guard lock(mutex);
    seen.push_back(std::move(e));
    changed.notify_all();
  }
  template <class Kind>
  std::optional<Kind> wait_for(std::chrono::milliseconds limit = 20s) {
    std::unique_lock lock(mutex);
    std::optional<Kind> found;
    changed.wait_for(lock, limit, [&] {
      for (auto& e : seen)
        if (auto* k = std::get_if<Kind>(&e.value)) found = *k;
      return found.has_value();
    });
    return found;
  }
  // The final event: completed, failed or cancelled.
  std::optional<TransferEvent> wait_end(std::chrono::milliseconds limit = 20s) {
    std::unique_lock lock(mutex);
    std::optional<TransferEvent> found;
    changed.wait_for(lock, limit, [&] {
      for (auto& e : seen)
        if (e.value.index() >= 3) found = e;
      return found.has_value();
    });
    return found;
  }
  std::vector<TransferEvent> all() {
    std::lock_guard lock(mutex);
    return seen;
  }
};

std::string end_text(const std::optional<TransferEvent>& e) {
  if (!e) return "no end";
  if (auto* f = std::get_if<TransferEvent::Failed>(&e->value)) return f->error;
  return std::string(TransferEvent::wire_variants[e->value.index()]);
}

struct Warnings {
  std::mutex mutex;
  std::vector<std::string> messages;
  runtime::LogSink previous;
  Warnings() {
    previous = runtime::set_log_sink([this](const runtime::LogRecord& r) {
      if (r.level != runtime::LogLevel::Warn) return;
      std::lock_guard lock(mutex);
      messages.push_back(r.message);
    });
  }
  ~Warnings() { runtime::set_log_sink(std::move(previous)); }
  bool has(std::string_view m) {
    std::lock_guard lock(mutex);
    return std::ranges::find(messages, m) != messages.end();
  }
};

class RelayTransfer : public ::testing::Test {
 protected:
  void SetUp() override {
    base_ =
        std::filesystem::path(::testing::TempDir()) / ("qm-p2p-" + std::to_string(::getpid()) + "-" +
                                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(base_);
    std::filesystem::create_directories(base_ / "downloads");
    auto started = testserver::TestServer::start({base_, 0, std::chrono::minutes(2), {}});
    ASSERT_TRUE(started) << started.error();
    server_ = std::move(*started);
    owner_token_ = server_->add_user(kOwner.to_string());
    receiver_token_ = server_->add_user(kReceiver.to_string());
    owner_ = make_hub(kOwner, owner_token_, owner_events_, receiver_);
    receiver_ = make_hub(kReceiver, receiver_token_, receiver_events_, owner_);
  }
  void TearDown() override {
    if (owner_) owner_->stop_all();
    if (receiver_) receiver_->stop_all();
    rt_.stop();
    std::error_code ec;
    std::filesystem::remove_all(base_, ec);
  }

  // Signals go straight to the other hub, as the gateway would route them.
  std::shared_ptr<P2pHub> make_hub(const Uuid& me, const std::string& token, Events& events,
                                   std::shared_ptr<P2pHub>& peer) {
    HubSetup setup;
    setup.runtime = &rt_;
    setup.base_folder = base_;
    setup.clock.speed = 10;
    setup.peers = peers_;
    auto hub = P2pHub::create(
        [this, me, &peer](OutgoingSignal s) {
          server_->relay().route(s.transfer_id.to_string());
          std::lock_guard lock(signals_mutex_);
          signals_.push_back(s);
          if (drop_signals_) return;
          if (auto p = peer) p->handle_signal(me, s.transfer_id, std::move(s.signal));
        },
        [&events](TransferEvent e) { events.add(std::move(e)); }, setup);
    auto url = api::Url::parse(server_->base_url());
    hub->set_server(api::p2p_relay_url(*url, token));
    return hub;
  }

  // A shared file of `size` random bytes; returns its offer.
  model::P2pFile share(std::size_t size, std::string name = "자료.bin") {
    std::vector<char> bytes(size);
    std::mt19937 random(static_cast<unsigned>(size));
    for (auto& b : bytes) b = static_cast<char>(random());
    auto path = base_ / name;
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    Uuid offer = wire::new_uuid_v4();
    owner_->add_share(offer, SharedFile{path, name, size, std::nullopt});
    return model::P2pFile{offer, name, "application/octet-stream", size};
  }

  static std::string digest_of(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), {});
    Sha256 d;
    d.update({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
    return hex_lower(d.finish());
  }

  std::filesystem::path target(const model::P2pFile& f) { return base_ / "downloads" / f.filename; }
  // Reserves the target's ".part" the way the desktop does, then receives into it.
  Uuid receive(const model::P2pFile& f) {
    std::ofstream(target(f).string() + ".part", std::ios::binary).close();
    return receiver_->start_receive(kOwner, f, target(f));
  }

  void set_mode(RelayMode mode) {
    owner_->set_relay_mode(mode);
    receiver_->set_relay_mode(mode);
  }

  void expect_no_file_left(const model::P2pFile& f) {
    EXPECT_FALSE(std::filesystem::exists(target(f)));
    auto partial = target(f);
    partial += ".part";
    EXPECT_FALSE(std::filesystem::exists(partial));
  }

  runtime::Runtime rt_{2};
  std::shared_ptr<PeerFactory> peers_ = unavailable_peer_factory();
  std::filesystem::path base_;
  std::unique_ptr<testserver::TestServer> server_;
  std::string owner_token_, receiver_token_;
  Events owner_events_, receiver_events_;
  std::shared_ptr<P2pHub> owner_, receiver_;
  std::mutex signals_mutex_;
  std::vector<OutgoingSignal> signals_;
  bool drop_signals_ = false;
};

TEST_F(RelayTransfer, MovesAFileEndToEndInRelayModes) {
  for (RelayMode mode : {RelayMode::Always, RelayMode::Auto}) {
    SCOPED_TRACE(static_cast<int>(mode));
    owner_events_.seen.clear();
    receiver_events_.seen.clear();
    set_mode(mode);
    auto offer = share(1'000'003, mode == RelayMode::Always ? "always.bin" : "auto.bin");
    Uuid id = receive(offer);

    auto received = receiver_events_.wait_end();
    auto sent = owner_events_.wait_end();
    ASSERT_EQ(end_text(received), "completed");
    ASSERT_EQ(end_text(sent), "completed");
    EXPECT_EQ(digest_of(target(offer)), digest_of(base_ / offer.filename));
    auto partial = target(offer);
    partial += ".part";
    EXPECT_FALSE(std::filesystem::exists(partial));

    for (auto* events : {&owner_events_, &receiver_events_}) {
      auto all = events->all();
      ASSERT_GE(all.size(), 3u);
      auto* started = std::get_if<TransferEvent::Started>(&all.front().value);
      ASSERT_TRUE(started);
      EXPECT_EQ(started->total, offer.size);
      EXPECT_EQ(started->file_id, offer.offer_id);
      auto route = events->wait_for<TransferEvent::Route>(1ms);
      ASSERT_TRUE(route);
      EXPECT_EQ(route->route, TransferRoute::Relay);
      // Progress inside the run never reaches the total; the last report is the total.
      std::vector<std::uint64_t> progress;
      for (auto& e : all)
        if (auto* p = std::get_if<TransferEvent::Progress>(&e.value)) progress.push_back(p->bytes);
      ASSERT_FALSE(progress.empty());
      EXPECT_EQ(progress.back(), offer.size);
      for (std::size_t i = 0; i + 1 < progress.size(); ++i) EXPECT_LT(progress[i], offer.size);
    }
    EXPECT_EQ(std::get<TransferEvent::Started>(receiver_events_.all().front().value).id, id);
  }
}

// The receiver writes what arrives in blocks of 1 MiB, and whatever is left at the end: every
// byte lands at its own place whether the file ends on a block's end, inside a block, or a few
// bytes past one (the other transfers here stay within one block).
TEST_F(RelayTransfer, FilesOfSeveralBlocksArriveWhole) {
  set_mode(RelayMode::Always);
  constexpr std::size_t kBlock = 1u << 20;
  for (std::size_t size : {2 * kBlock, 3 * kBlock + 4097, 2 * kBlock + 5}) {
    SCOPED_TRACE(size);
    owner_events_.seen.clear();
    receiver_events_.seen.clear();
    auto offer = share(size, "blocks-" + std::to_string(size) + ".bin");
    receive(offer);
    ASSERT_EQ(end_text(receiver_events_.wait_end()), "completed");
    ASSERT_EQ(end_text(owner_events_.wait_end()), "completed");
    EXPECT_EQ(std::filesystem::file_size(target(offer)), size);
    EXPECT_EQ(digest_of(target(offer)), digest_of(base_ / offer.filename));
  }
}

TEST_F(RelayTransfer, EmptyFileCompletes) {
  set_mode(RelayMode::Always);
  auto offer = share(0, "empty.txt");
  receive(offer);
  ASSERT_EQ(end_text(receiver_events_.wait_end()), "completed");
  EXPECT_EQ(end_text(owner_events_.wait_end()), "completed");
  EXPECT_EQ(std::filesystem::file_size(target(offer)), 0u);
}

// A damaged relay ends the session on the side that sees it; both sides fail, nothing stays.
TEST_F(RelayTransfer, RelayFaultsFailBothSidesAndLeaveNoFile) {
  using Damage = RelayFaults::Damage;
  struct Case {
    const char* name;
    RelayFaults faults;
    const char* warning;  // logged by the side that saw it, or empty
    const char* receiver_text;
  } cases[] = {
      {"flipped frame",
       {.damage = Damage::Flip, .nth = 4},
       "p2p relay: a frame failed to decrypt; stopping",
       "전송 중 연결이 끊어졌습니다."},
      {"replayed frame",
       {.damage = Damage::Replay, .nth = 3},
       "p2p relay: a frame failed to decrypt; stopping",
       "전송 중 연결이 끊어졌습니다."},
      {"dropped frame",
       {.damage = Damage::Drop, .nth = 3},
       "p2p relay: a frame failed to decrypt; stopping",
       "전송 중 연결이 끊어졌습니다."},
      {"echoed key",
       {.echo_key = true},
       "p2p relay: key exchange failed",
       "보낸 사람이 서버 중계에 연결하지 못했습니다."},
      {"cut", {.damage = Damage::Cut, .nth = 5}, "", "전송 중 연결이 끊어졌습니다."},
      {"wrong pairing text",
       {.pairing_text = R"({"type": "paired"})"},
       "",
       "보낸 사람이 서버 중계에 연결하지 못했습니다."},
  };
  set_mode(RelayMode::Always);
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    Warnings warnings;
    owner_events_.seen.clear();
    receiver_events_.seen.clear();
    server_->relay().set_faults(c.faults);
    auto offer = share(600'000, std::string(c.name) + ".bin");
    receive(offer);
    EXPECT_EQ(end_text(receiver_events_.wait_end()), c.receiver_text);
    auto sent = owner_events_.wait_end();
    EXPECT_TRUE(sent && std::holds_alternative<TransferEvent::Failed>(sent->value)) << end_text(sent);
    if (*c.warning) {
      EXPECT_TRUE(warnings.has(c.warning));
    }
    expect_no_file_left(offer);
  }
}

TEST_F(RelayTransfer, RefusedRelayGivesItsText) {
  struct Case {
    unsigned status;
    const char* text;
  } cases[] = {
      {403, "서버 경유 전송이 꺼져 있습니다 (관리자 설정)."},
      {404, "전송 세션이 만료되었습니다. 다시 받아 보세요."},
      {413, "파일이 서버 경유 전송 한도보다 커서 서버를 거쳐 보낼 수 없습니다 (관리자 설정)."},
      {503, "서버가 처리 중인 중계 전송이 많습니다. 잠시 후 다시 시도하세요."},
      {429, "서버 중계에 연결하지 못했습니다 (HTTP 429)."},
      {500, "서버 중계에 연결하지 못했습니다 (HTTP 500)."},
  };
  set_mode(RelayMode::Always);
  for (auto& c : cases) {
    SCOPED_TRACE(c.status);
    owner_events_.seen.clear();
    receiver_events_.seen.clear();
    server_->relay().set_faults({.refuse = c.status});
    auto offer = share(10, "refused-" + std::to_string(c.status));
    receive(offer);
    EXPECT_EQ(end_text(receiver_events_.wait_end()), c.text);
    EXPECT_EQ(end_text(owner_events_.wait_end()), c.text);
    expect_no_file_left(offer);
  }
}

TEST_F(RelayTransfer, UnpairedRelayTimesOut) {
  set_mode(RelayMode::Always);
  server_->relay().set_faults({.never_pair = true});
  auto offer = share(10);
  receive(offer);
  // 30 seconds of transfer time for the header, run ten times faster.
  EXPECT_EQ(end_text(receiver_events_.wait_end()), "보낸 사람이 서버 중계에 연결하지 않았습니다.");
  EXPECT_EQ(end_text(owner_events_.wait_end()), "받는 사람이 서버 중계에 연결하지 않았습니다.");
  expect_no_file_left(offer);
}

TEST_F(RelayTransfer, UnknownOffersAndForeignSendersGetNothing) {
  set_mode(RelayMode::Always);
  model::P2pFile unknown{wire::new_uuid_v4(), "none.bin", "application/octet-stream", 5};
  receive(unknown);
  // No answer at all: the receiver gives up after 20 seconds of transfer time.
  EXPECT_EQ(end_text(receiver_events_.wait_end()),
            "보낸 사람의 응답이 없습니다. 상대 앱이 꺼져 있거나 공유가 중지되었을 수 있습니다.");
  EXPECT_TRUE(owner_events_.all().empty());
  {
    std::lock_guard lock(signals_mutex_);
    for (auto& s : signals_) EXPECT_NE(s.to, kReceiver);
  }

  // A signal for a running transfer from someone else does not reach it.
  receiver_events_.seen.clear();
  drop_signals_ = true;
  auto offer = share(10);
  Uuid id = receive(offer);
  receiver_->handle_signal(wire::new_uuid_v4(), id, {model::RtcSignal::Reject{model::RejectReason::Busy}});
  receiver_->handle_signal(kOwner, id, {model::RtcSignal::Reject{model::RejectReason::Forbidden}});
  EXPECT_EQ(end_text(receiver_events_.wait_end()), "이 파일을 받을 권한이 없습니다.");
}

TEST_F(RelayTransfer, CancelsWorkBothWays) {
  set_mode(RelayMode::Always);
  // The receiver cancels while its request is unanswered.
  drop_signals_ = true;
  auto offer = share(10);
  Uuid id = receive(offer);
  EXPECT_TRUE(receiver_->cancel_transfer(id));
  EXPECT_EQ(end_text(receiver_events_.wait_end()), "cancelled");
  EXPECT_FALSE(receiver_->cancel_transfer(wire::new_uuid_v4()));
  {
    std::lock_guard lock(signals_mutex_);
    ASSERT_FALSE(signals_.empty());
    EXPECT_TRUE(std::holds_alternative<model::RtcSignal::Cancel>(signals_.back().signal.value));
  }

  // The owner cancels a running send: the receiver is told.
  drop_signals_ = false;
  receiver_events_.seen.clear();
  server_->relay().set_faults({.never_pair = true});
  auto second = share(10, "second.bin");
  receive(second);
  auto started = owner_events_.wait_for<TransferEvent::Started>();
  ASSERT_TRUE(started);
  EXPECT_TRUE(owner_->cancel_transfer(started->id));
  EXPECT_EQ(end_text(owner_events_.wait_end()), "cancelled");
  EXPECT_EQ(end_text(receiver_events_.wait_end()), "보낸 사람이 전송을 취소했습니다.");
  expect_no_file_left(second);
}

// Stopping everything with a wait returns once the transfers have wound down: the receiver's
// partial file is gone by then, and the table is empty.
TEST_F(RelayTransfer, StoppingEverythingWaitsForTheTransfersToEnd) {
  set_mode(RelayMode::Always);
  server_->relay().set_faults({.never_pair = true});
  auto offer = share(10);
  receive(offer);
  ASSERT_TRUE(owner_events_.wait_for<TransferEvent::Started>());
  EXPECT_TRUE(receiver_->stop_all(std::chrono::seconds(10)));
  expect_no_file_left(offer);
  EXPECT_TRUE(owner_->stop_all(std::chrono::seconds(10)));
  EXPECT_FALSE(owner_->is_sending(offer.offer_id));
  EXPECT_TRUE(receiver_->stop_all(std::chrono::seconds(0))) << "nothing is left to wait for";
}

TEST_F(RelayTransfer, NinthSendIsBusy) {
  set_mode(RelayMode::Always);
  server_->relay().set_faults({.never_pair = true});
  drop_signals_ = true;  // the owner's hub is driven by hand
  auto offer = share(10);
  for (int i = 0; i < 8; ++i)
    owner_->handle_signal(kReceiver, wire::new_uuid_v4(), {model::RtcSignal::Request{offer.offer_id}});
  Uuid ninth = wire::new_uuid_v4();
  owner_->handle_signal(kReceiver, ninth, {model::RtcSignal::Request{offer.offer_id}});
  std::lock_guard lock(signals_mutex_);
  bool busy = false;
  for (auto& s : signals_)
    if (s.transfer_id == ninth)
      if (auto* r = std::get_if<model::RtcSignal::Reject>(&s.signal.value))
        busy = r->reason == model::RejectReason::Busy;
  EXPECT_TRUE(busy);
}

TEST_F(RelayTransfer, ChangedShareIsUnavailableWithoutEvents) {
  set_mode(RelayMode::Always);
  auto offer = share(10);
  std::ofstream(base_ / offer.filename, std::ios::app) << "more";
  receive(offer);
  EXPECT_EQ(end_text(receiver_events_.wait_end()), "보낸 사람이 더 이상 이 파일을 공유하지 않습니다.");
  EXPECT_TRUE(owner_events_.all().empty());
}

// Without the relay and without a WebRTC stack the owner cannot open a path: it says so and
// rejects the request.
TEST_F(RelayTransfer, WithoutRelayTheOwnerRejects) {
  set_mode(RelayMode::Off);
  auto offer = share(10);
  receive(offer);
  EXPECT_EQ(end_text(receiver_events_.wait_end()),
            "보낸 사람 PC에서 연결을 열지 못했습니다. 상대의 네트워크 설정을 확인하세요.");
  auto sent = owner_events_.wait_end();
  EXPECT_TRUE(end_text(sent).starts_with("WebRTC 초기화 실패: ")) << end_text(sent);
}

// ---- the direct path, in memory ----

// The line between the two ends of one "qm-file" channel. Messages reach the other end's
// handlers in order; a cut line holds them (a peer that vanished without a word) until it is
// mended. Data messages are paced, as by a network of about 16 MB/s.
struct Line {
  std::mutex mutex;
  std::condition_variable changed;
  // Cut (once) when this many data messages have passed: well after the two ends have first
  // said the keep-alive, which they do as soon as they have the channel.
  std::optional<std::size_t> cut_after;
  bool older_receiver = false;  // drops the receiver's keep-alive: a receiver that never says it
  bool cut = false;
  bool sender_said = false;
  std::size_t counted = 0;
  std::vector<std::function<void()>> held;

  void mend() {
    std::unique_lock lock(mutex);
    cut = false;
    for (auto& deliver : std::exchange(held, {})) deliver();
  }
  bool wait_cut(std::chrono::milliseconds limit) {
    std::unique_lock lock(mutex);
    return changed.wait_for(lock, limit, [this] { return cut; });
  }
};

class FakeChannel final : public DataChannel, public std::enable_shared_from_this<FakeChannel> {
 public:
  FakeChannel(runtime::Runtime& rt, std::shared_ptr<Line> line, bool sender)
      : rt_(rt), line_(std::move(line)), sender_(sender) {}
  std::weak_ptr<FakeChannel> peer;

  void set_handlers(Handlers h) override {
    std::lock_guard lock(line_->mutex);
    handlers_ = std::move(h);
    installed_ = true;
    for (auto& e : std::exchange(early_, {})) e(handlers_);
  }
  void send_text(std::string text, RtcDone<> done) override {
    carry(true, std::move(text), {});
    rt_.post([done = std::move(done)] { done({}); });
  }
  void send_binary(std::vector<std::uint8_t> bytes, RtcDone<> done) override {
    carry(false, {}, std::move(bytes));
    auto timer = std::make_shared<boost::asio::steady_timer>(rt_.io(), 1ms);
    timer->async_wait([timer, done = std::move(done)](auto) { done({}); });
  }
  void close() override {}

  void open() {
    std::lock_guard lock(line_->mutex);
    deliver([](Handlers& h) {
      if (h.opened) h.opened();
    });
  }

 private:
  // Under the line's lock.
  void deliver(std::function<void(Handlers&)> event) {
    if (installed_)
      event(handlers_);
    else
      early_.push_back(std::move(event));
  }
  void carry(bool is_text, std::string text, std::vector<std::uint8_t> bytes) {
    auto to = peer.lock();
    std::lock_guard lock(line_->mutex);
    auto& line = *line_;
    const bool keep_alive = is_text && text == kKeepAlive;
    if (keep_alive && !sender_ && line.older_receiver) return;
    if (keep_alive && sender_) line.sender_said = true;
    if (!is_text && sender_ && line.cut_after && ++line.counted > *line.cut_after) {
      line.cut = true;
      line.cut_after.reset();  // once
      line.changed.notify_all();
    }
    if (!to) return;
    auto message = [to, is_text, text = std::move(text), bytes = std::move(bytes)]() mutable {
      to->deliver([is_text, text = std::move(text), bytes = std::move(bytes)](Handlers& h) mutable {
        if (is_text && h.text) h.text(std::move(text));
        if (!is_text && h.binary) h.binary(std::move(bytes));
      });
    };
    if (line.cut)
      line.held.push_back(std::move(message));
    else
      message();
  }

  runtime::Runtime& rt_;
  std::shared_ptr<Line> line_;
  bool sender_;
  Handlers handlers_;
  bool installed_ = false;
  std::vector<std::function<void(Handlers&)>> early_;
};

// Peer connections that pair through their descriptions ("offer N", "answer N") and never
// report a failure of their own, like a stack that does not notice a vanished peer.
class FakePeers final : public PeerFactory, public std::enable_shared_from_this<FakePeers> {
 public:
  explicit FakePeers(runtime::Runtime& rt) : rt_(rt) {}
  Line line_template;  // cut_after and older_receiver of every new line
  std::mutex mutex;
  std::vector<std::shared_ptr<Line>> lines;

  RtcResult<std::shared_ptr<PeerConnection>> make(const PeerSettings&, PeerCallbacks callbacks) override;

 private:
  class Peer;
  runtime::Runtime& rt_;
  int next_ = 0;
  std::map<int, std::weak_ptr<Peer>> answerers_;
};

class FakePeers::Peer final : public PeerConnection {
 public:
  Peer(std::shared_ptr<FakePeers> peers, int id, PeerCallbacks cb)
      : peers_(std::move(peers)), id_(id), cb_(std::move(cb)) {}
  RtcResult<std::shared_ptr<DataChannel>> create_data_channel(const std::string&) override {
    auto line = std::make_shared<Line>();
    {
      std::lock_guard lock(peers_->mutex);
      line->cut_after = peers_->line_template.cut_after;
      line->older_receiver = peers_->line_template.older_receiver;
      peers_->lines.push_back(line);
    }
    channel_ = std::make_shared<FakeChannel>(peers_->rt_, line, true);
    line_ = line;
    return channel_;
  }
  void create_local_description(SdpType type, RtcDone<> done) override {
    local_ = (type == SdpType::Offer ? "offer " : "answer ") + std::to_string(paired_ < 0 ? id_ : paired_);
    if (cb_.gathering) cb_.gathering(true);
    peers_->rt_.post([done = std::move(done)] { done({}); });
  }
  void set_remote_description(SdpType type, std::string sdp, RtcDone<> done) override {
    int n = std::stoi(sdp.substr(sdp.find(' ') + 1));
    if (type == SdpType::Offer) {
      paired_ = n;
      std::lock_guard lock(peers_->mutex);
      peers_->answerers_[n] = weak_self;
    } else {
      std::shared_ptr<Peer> answerer;
      {
        std::lock_guard lock(peers_->mutex);
        answerer = peers_->answerers_[n].lock();
      }
      if (answerer && channel_) {
        auto other = std::make_shared<FakeChannel>(peers_->rt_, line_, false);
        channel_->peer = other;
        other->peer = channel_;
        if (answerer->cb_.data_channel) answerer->cb_.data_channel(other);
        channel_->open();
        other->open();
      }
    }
    peers_->rt_.post([done = std::move(done)] { done({}); });
  }
  void add_remote_candidate(IceCandidate, RtcDone<> done) override {
    peers_->rt_.post([done = std::move(done)] { done({}); });
  }
  std::optional<std::string> local_description() override { return local_; }
  void close(std::function<void()> done) override {
    peers_->rt_.post([done = std::move(done)] { done(); });
  }

  std::weak_ptr<Peer> weak_self;

 private:
  std::shared_ptr<FakePeers> peers_;
  int id_;
  int paired_ = -1;
  PeerCallbacks cb_;
  std::optional<std::string> local_;
  std::shared_ptr<FakeChannel> channel_;
  std::shared_ptr<Line> line_;
};

RtcResult<std::shared_ptr<PeerConnection>> FakePeers::make(const PeerSettings&, PeerCallbacks callbacks) {
  int id = 0;
  {
    std::lock_guard lock(mutex);
    id = next_++;
  }
  auto peer = std::make_shared<Peer>(shared_from_this(), id, std::move(callbacks));
  peer->weak_self = peer;
  return peer;
}

// Two hubs whose direct path is the in-memory one, with the relay off.
class DirectTransfer : public RelayTransfer {
 protected:
  DirectTransfer() {
    fake_ = std::make_shared<FakePeers>(rt_);
    peers_ = fake_;
  }
  void SetUp() override {
    RelayTransfer::SetUp();
    set_mode(RelayMode::Off);
  }
  std::shared_ptr<Line> line() {
    std::lock_guard lock(fake_->mutex);
    return fake_->lines.empty() ? nullptr : fake_->lines.back();
  }
  std::shared_ptr<FakePeers> fake_;
};

// A peer that goes silent mid-transfer (the stack reports nothing) is found out by the
// keep-alive and reported as a lost connection, not as a stall; one that comes back before the
// limit goes on; an older receiver, which never says the keep-alive, is left to the stall.
TEST_F(DirectTransfer, ASilentPeerIsFoundOutOnlyWhenItKeptTheLinkAlive) {
  struct Case {
    const char* name;
    bool older_receiver;
    std::optional<std::chrono::milliseconds> mend_after;  // real time; none: never
    const char* receiver_text;
    const char* sender_text;
  } cases[] = {
      {"the line goes dead", false, std::nullopt, "전송 중 연결이 끊어졌습니다.", "받는 사람과 연결하지 못했습니다."},
      // 12 seconds of transfer time: longer than a disconnected link shows, within the limit.
      {"the line comes back in time", false, 1200ms, "completed", "completed"},
      {"the line goes dead under an older receiver", true, std::nullopt, "전송이 멈췄습니다 (응답 없음).",
       "전송이 멈췄습니다 (응답 없음)."},
      {"an older receiver gets the file", true, 0ms, "completed", "completed"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    owner_events_.seen.clear();
    receiver_events_.seen.clear();
    {
      std::lock_guard lock(fake_->mutex);
      fake_->line_template.cut_after = 64;
      fake_->line_template.older_receiver = c.older_receiver;
    }
    auto offer = share(4'000'000, std::string(c.name) + ".bin");
    receive(offer);
    std::shared_ptr<Line> cut;
    for (int i = 0; i < 500 && !(cut = line()); ++i) std::this_thread::sleep_for(10ms);
    ASSERT_TRUE(cut);
    ASSERT_TRUE(cut->wait_cut(20s)) << "the transfer never got going";
    if (c.mend_after) {
      std::this_thread::sleep_for(*c.mend_after);
      cut->mend();
    }
    EXPECT_EQ(end_text(receiver_events_.wait_end()), c.receiver_text);
    EXPECT_EQ(end_text(owner_events_.wait_end()), c.sender_text);
    if (std::string_view(c.receiver_text) == "completed") {
      EXPECT_EQ(digest_of(target(offer)), digest_of(base_ / offer.filename));
    } else {
      expect_no_file_left(offer);
    }
    {
      std::lock_guard lock(cut->mutex);
      EXPECT_EQ(cut->sender_said, !c.older_receiver);
      cut->held.clear();  // what a dead line still holds goes nowhere
    }
    std::lock_guard lock(fake_->mutex);
    fake_->lines.clear();
  }
}

}  // namespace
}  // namespace qm::p2p
