// `qm-probe p2p` end to end: one process shares a file, another receives it, with signals
// through the test server's gateway or carried by the test between their standard streams.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <regex>
#include <thread>

#include "p2p/crypto.hpp"
#include "p2p/hub.hpp"
#include "tests/support/child.hpp"
#include "tests/support/eventually.hpp"
#include "testserver/auth.hpp"
#include "testserver/relay.hpp"
#include "testserver/test_server.hpp"
#include "wire/json.hpp"
#include "wire/random.hpp"
#include "wire/value.hpp"
#include "wire/writer.hpp"

namespace qm::p2p {
namespace {

using namespace std::chrono_literals;

const std::string kOwner = "0190a1b2-0000-4000-8000-00000000a001";
const std::string kReceiver = "0190a1b2-0000-4000-8000-00000000b002";

// A running qm-probe with its standard input and output; its stdout lines go to `on_line`.
class Probe {
 public:
  Probe(std::vector<std::string> args, std::function<void(const std::string&)> on_line) {
    int in[2], out[2];
    EXPECT_EQ(::pipe2(in, O_CLOEXEC), 0);
    EXPECT_EQ(::pipe2(out, O_CLOEXEC), 0);
    const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    std::vector<std::string> argv{QM_PROBE, "p2p"};
    argv.insert(argv.end(), std::make_move_iterator(args.begin()), std::make_move_iterator(args.end()));
    pid_ =
        qm::testing::start_child(argv, {{.from = in[0], .to = 0}, {.from = out[1], .to = 1}, {.from = null, .to = 2}});
    EXPECT_GT(pid_, 0) << "qm-probe did not start";
    ::close(null);
    ::close(in[0]);
    ::close(out[1]);
    stdin_ = in[1];
    reader_ = std::thread([fd = out[0], on_line = std::move(on_line)] {
      FILE* f = ::fdopen(fd, "r");
      char* line = nullptr;
      std::size_t cap = 0;
      ssize_t n;
      while ((n = ::getline(&line, &cap, f)) > 0) on_line(std::string(line, static_cast<std::size_t>(n - 1)));
      std::free(line);
      std::fclose(f);
    });
  }
  ~Probe() {
    if (stdin_ >= 0) ::close(stdin_);
    if (!waited_ && pid_ > 0) {
      ::kill(pid_, SIGKILL);
      wait();
    }
    if (reader_.joinable()) reader_.join();
  }
  void write_line(const std::string& line) {
    std::lock_guard lock(mutex_);
    std::string l = line + "\n";
    EXPECT_EQ(::write(stdin_, l.data(), l.size()), static_cast<ssize_t>(l.size()));
  }
  pid_t pid() const { return pid_; }
  // The exit status, waiting at most `limit` before killing it.
  int wait(std::chrono::seconds limit = 60s) {
    if (pid_ <= 0) return -1;  // it never started
    int st = 0;
    if (!qm::testing::eventually([&] { return ::waitpid(pid_, &st, WNOHANG) != 0; }, limit, 20ms)) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, &st, 0);
    }
    waited_ = true;
    if (reader_.joinable()) reader_.join();
    return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  }

 private:
  pid_t pid_ = -1;
  int stdin_ = -1;
  bool waited_ = false;
  std::mutex mutex_;
  std::thread reader_;
};

// Lines of one probe, and the first line holding a key.
struct Lines {
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<std::string> all;
  void add(const std::string& l) {
    std::lock_guard lock(mutex);
    all.push_back(l);
    changed.notify_all();
  }
  std::optional<std::string> wait_for(std::string_view prefix, std::chrono::seconds limit = 30s) {
    std::unique_lock lock(mutex);
    std::optional<std::string> found;
    changed.wait_for(lock, limit, [&] {
      for (auto& l : all)
        if (l.starts_with(prefix)) found = l;
      return found.has_value();
    });
    return found;
  }
  bool any(std::string_view part) {
    std::lock_guard lock(mutex);
    for (auto& l : all)
      if (l.find(part) != std::string::npos) return true;
    return false;
  }
};

// The value under the line's one key, as JSON text.
std::string inner(const std::string& line) {
  auto colon = line.find(':');
  return line.substr(colon + 1, line.size() - colon - 2);
}

// How a transfer over standard streams goes: `blocked` keeps candidates back; `offered_name`, when given, replaces the
// file's name in the offer the receiver reads; `on_receiver_line` sees each line of the receiver with the owner's
// process; the exit statuses are checked when given.
struct StdioRun {
  bool blocked = false;
  std::optional<std::string> offered_name;
  std::function<void(const std::string&, const Probe&)> on_receiver_line;
  std::string seconds = "40";
  std::optional<int> receiver_status = 0, owner_status = 0;
};

class ProbeTransfer : public ::testing::Test {
 protected:
  void SetUp() override {
    base_ = std::filesystem::path(::testing::TempDir()) / ("qm-p2p-probe-" + std::to_string(::getpid()));
    // The receive folder base_/in does not exist: a receive makes it.
    std::filesystem::remove_all(base_);
    std::filesystem::create_directories(base_);
    ::setenv("HOME", base_.c_str(), 1);
    auto started = testserver::TestServer::start({base_, 0, std::chrono::minutes(2), {}});
    ASSERT_TRUE(started) << started.error();
    server_ = std::move(*started);
    testserver::auth::add_routes(*server_);
    owner_token_ = server_->add_user(kOwner);
    receiver_token_ = server_->add_user(kReceiver);
    source_ = base_ / "보고서.pdf";
    std::ofstream out(source_, std::ios::binary);
    for (int i = 0; i < 300'000; ++i) out.put(static_cast<char>(i * 7));
  }
  void TearDown() override {
    std::error_code ec;
    std::filesystem::remove_all(base_, ec);
  }
  std::vector<std::string> common(const std::string& token, std::string_view signals,
                                  const std::vector<std::string>& path = {"--mode", "relay"}) {
    std::vector<std::string> out{"--server",  server_->base_url(),  "--token",   token,
                                 "--signals", std::string(signals), "--seconds", "40"};
    out.insert(out.end(), path.begin(), path.end());
    return out;
  }
  // Both sides with their signals on standard streams, carried from one to the other the way
  // the gateway would; `path` chooses how the bytes go. With `run.blocked` no candidate is
  // carried (neither trickled nor in a description), so no direct path can form.
  void transfer_over_stdio(Lines& owner_lines, Lines& receiver_lines, const std::vector<std::string>& path,
                           StdioRun run = {});
  // The file arrived whole in base_/in under `name`, and nothing else is there.
  void expect_received(Lines& receiver, std::string_view name = "보고서.pdf", std::size_t size = 300'000) {
    auto path = receiver.wait_for("{\"path\":", 1s);
    ASSERT_TRUE(path);
    auto text = wire::from_text<std::string>(inner(*path));
    ASSERT_TRUE(text);
    EXPECT_EQ(std::filesystem::path(*text), base_ / "in" / name);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(base_ / "in"), {}), 1);
    std::ifstream a(source_, std::ios::binary), b(*text, std::ios::binary);
    std::string x((std::istreambuf_iterator<char>(a)), {}), y((std::istreambuf_iterator<char>(b)), {});
    EXPECT_EQ(x.size(), size);
    EXPECT_TRUE(x == y);
    EXPECT_TRUE(receiver.any(R"({"event":{"kind":"route")"));
  }

  std::filesystem::path base_, source_;
  std::unique_ptr<testserver::TestServer> server_;
  std::string owner_token_, receiver_token_;
};

TEST_F(ProbeTransfer, SignalsThroughTheGateway) {
  Lines owner_lines, receiver_lines;
  auto args = common(owner_token_, "gateway");
  args.insert(args.begin(), {"send", "--file", source_.string()});
  Probe owner(args, [&](const std::string& l) { owner_lines.add(l); });
  auto offer = owner_lines.wait_for("{\"offer\":");
  ASSERT_TRUE(offer);
  EXPECT_NE(offer->find(kOwner), std::string::npos);

  auto rargs = common(receiver_token_, "gateway");
  rargs.insert(rargs.begin(), {"receive", "--offer-json", "-", "--dir", (base_ / "in").string()});
  Probe receiver(rargs, [&](const std::string& l) { receiver_lines.add(l); });
  receiver.write_line(inner(*offer));
  EXPECT_EQ(receiver.wait(), 0);
  EXPECT_EQ(owner.wait(), 0);
  expect_received(receiver_lines);
}

void ProbeTransfer::transfer_over_stdio(Lines& owner_lines, Lines& receiver_lines, const std::vector<std::string>& path,
                                        StdioRun run) {
  std::unique_ptr<Probe> owner, receiver;
  // A signal line of one side becomes an input line of the other, routed like the gateway would.
  auto carry = [&](const std::string& line, const std::string& from, std::unique_ptr<Probe>& to) {
    if (!line.starts_with("{\"signal\":")) return;
    auto value = wire::from_text<wire::Value>(inner(line));
    ASSERT_TRUE(value);
    auto* object = value->get_if<wire::Value::Object>();
    ASSERT_TRUE(object);
    std::string transfer_id, signal;
    for (auto& [k, v] : *object) {
      if (k == "transfer_id") transfer_id = *v.get_if<std::string>();
      if (k == "signal") signal = wire::to_json(v);
    }
    if (run.blocked) {
      if (signal.find(R"("type":"candidate")") != std::string::npos) return;
      signal = std::regex_replace(signal, std::regex(R"(a=candidate:[^\\]*\\r\\n)"), "");
    }
    server_->relay().route(transfer_id);
    to->write_line(R"({"from":")" + from + R"(","transfer_id":")" + transfer_id + R"(","signal":)" + signal + "}");
  };
  auto with_seconds = [&](std::vector<std::string> args) {
    args[std::ranges::find(args, "--seconds") - args.begin() + 1] = run.seconds;
    return args;
  };
  auto args = with_seconds(common(owner_token_, "stdio", path));
  args.insert(args.begin(), {"send", "--file", source_.string(), "--user-id", kOwner});
  owner = std::make_unique<Probe>(args, [&](const std::string& l) {
    owner_lines.add(l);
    carry(l, kOwner, receiver);
  });
  auto offer = owner_lines.wait_for("{\"offer\":");
  ASSERT_TRUE(offer);
  auto rargs = with_seconds(common(receiver_token_, "stdio", path));
  rargs.insert(rargs.begin(), {"receive", "--offer-json", "-", "--dir", (base_ / "in").string()});
  receiver = std::make_unique<Probe>(rargs, [&](const std::string& l) {
    receiver_lines.add(l);
    if (run.on_receiver_line) run.on_receiver_line(l, *owner);
    carry(l, kReceiver, owner);
  });
  std::string offered = inner(*offer);
  if (run.offered_name) {
    std::string written;
    wire::write_string(written, *run.offered_name);
    offered = std::regex_replace(offered, std::regex(R"("filename":"[^"]*")"), "\"filename\":" + written);
  }
  receiver->write_line(offered);
  const auto limit = std::chrono::seconds(std::stoi(run.seconds) + 20);
  if (run.receiver_status) {
    EXPECT_EQ(receiver->wait(limit), *run.receiver_status);
  }
  if (run.owner_status) {
    EXPECT_EQ(owner->wait(limit), *run.owner_status);
  }
}

// An offered name that reaches out of the folder is cleaned the way the application cleans it.
TEST_F(ProbeTransfer, SignalsThroughStandardStreams) {
  Lines owner_lines, receiver_lines;
  transfer_over_stdio(owner_lines, receiver_lines, {"--mode", "relay"}, {.offered_name = "../../x<y>.txt"});
  expect_received(receiver_lines, "x_y_.txt");
  // No HTTP request in this mode: only the relay's upgrades reached the server.
  EXPECT_TRUE(server_->seen().empty());
}

// Without the relay, two desktops on loopback connect directly (host candidates on the bound
// address only).
TEST_F(ProbeTransfer, DirectOnLoopback) {
  Lines owner_lines, receiver_lines;
  transfer_over_stdio(owner_lines, receiver_lines, {"--mode", "direct", "--bind", "127.0.0.1:0"});
  expect_received(receiver_lines);
  EXPECT_TRUE(receiver_lines.any(R"("route":"direct")"));
  EXPECT_FALSE(receiver_lines.any(R"("route":"relay")"));
}

// The bytes a progress line of the receiver reports, or none for any other line.
std::optional<std::uint64_t> progress_bytes(const std::string& line) {
  static const std::regex bytes(R"re("kind":"progress".*"bytes":([0-9]+))re");
  std::smatch m;
  if (!std::regex_search(line, m, bytes)) return std::nullopt;
  return std::stoull(m[1].str());
}

// Every line of a probe, one text.
std::string all_of(Lines& lines) {
  std::lock_guard lock(lines.mutex);
  std::string all;
  for (const auto& l : lines.all) all += l + "\n";
  return all;
}

// A direct transfer whose owner's process stops (it neither answers nor closes anything) once
// the receiver has taken `at` bytes, and goes on after `pause` (never, when none).
struct OwnerStop {
  std::uint64_t at = 4u << 20;
  std::optional<std::chrono::seconds> pause;
  std::atomic<pid_t> stopped{0};
  std::thread resume;

  void on_receiver_line(const std::string& line, const Probe& owner) {
    auto bytes = progress_bytes(line);
    if (!bytes || *bytes < at || stopped.load() != 0) return;
    stopped = owner.pid();
    ::kill(owner.pid(), SIGSTOP);
    if (pause)
      resume = std::thread([pid = owner.pid(), pause = *pause] {
        std::this_thread::sleep_for(pause);
        ::kill(pid, SIGCONT);
      });
  }
  ~OwnerStop() {
    if (resume.joinable()) resume.join();
  }
};

// The owner vanishes mid-transfer on the direct path: the receiver reports the link as lost,
// not as a stall.
TEST_F(ProbeTransfer, AVanishedPeerIsALostLinkOnTheDirectPath) {
  // Large enough to be still on its way when the owner stops (sparse: nothing is written).
  std::filesystem::resize_file(source_, 1ull << 30);
  Lines owner_lines, receiver_lines;
  OwnerStop stop;
  StdioRun run;
  run.seconds = "120";
  run.receiver_status = 1;
  run.owner_status = std::nullopt;  // killed with the test
  run.on_receiver_line = [&](const std::string& line, const Probe& owner) { stop.on_receiver_line(line, owner); };
  transfer_over_stdio(owner_lines, receiver_lines, {"--mode", "direct", "--bind", "127.0.0.1:0"}, run);
  ASSERT_NE(stop.stopped.load(), 0) << "the transfer never got far enough";
  auto all = all_of(receiver_lines);
  EXPECT_NE(all.find(R"("kind":"failed")"), std::string::npos) << all;
  EXPECT_NE(all.find("전송 중 연결이 끊어졌습니다."), std::string::npos) << all;
  EXPECT_EQ(all.find("전송이 멈췄습니다"), std::string::npos) << all;
}

// An owner that stops for a while (longer than a disconnected link shows, shorter than the
// silence that counts as lost) and then goes on: the file arrives whole on the direct path.
TEST_F(ProbeTransfer, APeerPausedForLessThanTheLimitIsNotLost) {
  constexpr std::size_t size = 32u << 20;
  std::filesystem::resize_file(source_, size);
  Lines owner_lines, receiver_lines;
  OwnerStop stop;
  stop.pause = std::chrono::seconds(10);
  StdioRun run;
  run.seconds = "90";
  run.on_receiver_line = [&](const std::string& line, const Probe& owner) { stop.on_receiver_line(line, owner); };
  transfer_over_stdio(owner_lines, receiver_lines, {"--mode", "direct", "--bind", "127.0.0.1:0"}, run);
  ASSERT_NE(stop.stopped.load(), 0) << "the transfer never got far enough";
  expect_received(receiver_lines, "보고서.pdf", size);
  auto all = all_of(receiver_lines);
  EXPECT_EQ(all.find("전송 중 연결이 끊어졌습니다."), std::string::npos) << all;
  EXPECT_TRUE(receiver_lines.any(R"("route":"direct")"));
}

// "auto" with the direct path blocked: the sender asks for the relay when its allowance has
// passed, and the file goes over the relay.
TEST_F(ProbeTransfer, AutoMovesToTheRelayWhenNoDirectPathForms) {
  Lines owner_lines, receiver_lines;
  transfer_over_stdio(owner_lines, receiver_lines, {"--mode", "auto", "--bind", "127.0.0.1:0"}, {.blocked = true});
  expect_received(receiver_lines);
  EXPECT_TRUE(receiver_lines.any(R"("route":"relay")"));
  EXPECT_FALSE(receiver_lines.any(R"("route":"direct")"));
}

// A relayed send that waits to be paired when the probe ends (the peer cancels, or the time is
// up): the probe leaves with its status, not by a crash on the way out.
TEST_F(ProbeTransfer, EndsCleanlyWithARelayedSendWaitingToBePaired) {
  struct Case {
    std::string name;
    bool peer_cancels;
    std::string seconds;  // the probe's time: long enough for the cancel to come first
    int status;
  };
  const Case cases[] = {{"the peer cancels", true, "40", 1}, {"the time is up", false, "3", 3}};
  for (const auto& c : cases) {
    Lines lines;
    auto args = common(owner_token_, "stdio");
    args.insert(args.begin(), {"send", "--file", source_.string(), "--user-id", kOwner});
    args[std::ranges::find(args, "--seconds") - args.begin() + 1] = c.seconds;
    Probe owner(args, [&](const std::string& l) { lines.add(l); });
    auto offer = lines.wait_for("{\"offer\":");
    ASSERT_TRUE(offer) << c.name;
    auto line = wire::from_text<wire::Value>(inner(*offer));
    ASSERT_TRUE(line) << c.name;
    std::string offer_id;
    for (auto& [k, v] : *line->get_if<wire::Value::Object>())
      if (k == "file")
        for (auto& [fk, fv] : *v.get_if<wire::Value::Object>())
          if (fk == "offer_id") offer_id = *fv.get_if<std::string>();
    const std::string transfer_id = wire::new_uuid_v4().to_string();
    server_->relay().route(transfer_id);
    auto signal = [&](const std::string& json) {
      owner.write_line(R"({"from":")" + kReceiver + R"(","transfer_id":")" + transfer_id + R"(","signal":)" + json +
                       "}");
    };
    signal(R"({"type":"request","offer_id":")" + offer_id + R"("})");
    signal(R"({"type":"relay"})");
    // The owner joins the relay and waits there for a receiver that never comes.
    ASSERT_TRUE(lines.wait_for(R"({"event":{"kind":"started")")) << c.name;
    if (c.peer_cancels) signal(R"({"type":"cancel"})");
    EXPECT_EQ(owner.wait(), c.status) << c.name;
  }
}

TEST_F(ProbeTransfer, UsageErrors) {
  const std::vector<std::vector<std::string>> cases = {
      {"send", "--server", server_->base_url(), "--token", "t"},
      {"receive", "--server", server_->base_url(), "--token", "t", "--dir", "x"},
      {"send", "--server", server_->base_url(), "--token", "t", "--file", "f", "--mode", "fast"},
      {"send", "--server", server_->base_url(), "--token", "t", "--file", "f", "--signals", "stdio"},
      {"send", "--server", server_->base_url(), "--token", "t", "--file", "f", "--bind", "127.0.0.1"},
      {"wander"},
  };
  for (const auto& c : cases) {
    Probe p(c, [](const std::string&) {});
    EXPECT_EQ(p.wait(), 2) << c[0];
  }
}

}  // namespace
}  // namespace qm::p2p
