// qm-webrtc-peer: one side of a direct transfer over "qm-file", with its signals (offer, answer,
// candidate) as one JSON line each on standard input and output. The interop tests pair it with
// an independent WebRTC peer.
//
//   qm-webrtc-peer --send FILE    [--bind ADDR:PORT] [--connect-ms N]   offers, streams the file
//   qm-webrtc-peer --receive FILE [--bind ADDR:PORT] [--size N]          answers, writes the file
//
// The last line on standard error is "RESULT ok <sha256> progress=<count>" or
// "RESULT error <text>"; the exit status is 0 only for ok.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

#include <openssl/evp.h>

#include <boost/asio/experimental/awaitable_operators.hpp>
#include <cstdio>
#include <fstream>
#include <future>
#include <iostream>
#include <mutex>
#include <string>
#include <thread>

#include "model/signal.hpp"
#include "runtime/runtime.hpp"
#include "webrtc/direct.hpp"
#include "wire/json.hpp"

namespace {

using namespace qm;
using namespace std::chrono_literals;
using namespace boost::asio::experimental::awaitable_operators;
using runtime::Task;
using webrtc::DataChannel;

std::mutex out_mutex;
void emit(const model::RtcSignal& signal) {
  std::lock_guard lock(out_mutex);
  std::cout << wire::to_json(signal) << std::endl;
}

class Digest {
 public:
  Digest() : ctx_(EVP_MD_CTX_new(), EVP_MD_CTX_free) { EVP_DigestInit_ex(ctx_.get(), EVP_sha256(), nullptr); }
  void update(std::span<const std::uint8_t> bytes) { EVP_DigestUpdate(ctx_.get(), bytes.data(), bytes.size()); }
  std::string hex() {
    unsigned char out[32];
    unsigned int n = 0;
    EVP_DigestFinal_ex(ctx_.get(), out, &n);
    static constexpr char digits[] = "0123456789abcdef";
    std::string text;
    for (unsigned i = 0; i < n; ++i) text += {digits[out[i] >> 4], digits[out[i] & 15]};
    return text;
  }

 private:
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx_;
};

struct Options {
  bool sending = false;
  std::string path;
  std::string bind;
  std::chrono::milliseconds connect_limit{30'000};
};

std::string field_of(const std::string& json, const std::string& key) {
  auto at = json.find("\"" + key + "\":");
  if (at == std::string::npos) return {};
  at += key.size() + 3;
  if (json[at] == '"') {
    auto end = json.find('"', at + 1);
    return json.substr(at + 1, end - at - 1);
  }
  auto end = json.find_first_of(",}", at);
  return json.substr(at, end - at);
}

struct Run {
  Options options;
  runtime::Runtime& rt;
  runtime::QueueReceiver<std::string> lines;
  webrtc::DirectConnection direct{rt, [](webrtc::Candidate c) {
                                    emit({model::RtcSignal::Candidate{c.candidate, c.sdp_mid, c.sdp_mline_index}});
                                  }};
  std::shared_ptr<DataChannel> channel;
  std::optional<runtime::QueueReceiver<DataChannel::Event>> channel_events;
  runtime::TaskHandle streaming;

  // Receiving side.
  std::ofstream file;
  Digest digest;
  std::uint64_t received = 0, reported = 0, size = 0;
  bool header = false;
  // Sending side.
  std::string sent_digest;
  std::uint64_t progress_seen = 0;

  static Task<> stream(std::shared_ptr<DataChannel> channel, std::string path, std::string* digest_out) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    auto size = static_cast<std::uint64_t>(in.tellg());
    in.seekg(0);
    auto name = path.substr(path.find_last_of('/') + 1);
    (void)co_await channel->send_text(R"({"type":"header","filename":")" + name + R"(","size":)" +
                                      std::to_string(size) + R"(,"progress":true})");
    Digest d;
    std::vector<std::uint8_t> chunk(16384);
    while (in) {
      in.read(reinterpret_cast<char*>(chunk.data()), static_cast<std::streamsize>(chunk.size()));
      std::span<const std::uint8_t> read{chunk.data(), static_cast<std::size_t>(in.gcount())};
      if (read.empty()) break;
      d.update(read);
      if (auto s = co_await channel->send_binary(read); !s) {
        std::cerr << "send failed: " << s.error() << "\n";
        co_return;
      }
    }
    *digest_out = d.hex();
    (void)co_await channel->send_text(R"({"type":"done","sha256":")" + *digest_out + R"("})");
  }

  Task<std::string> on_signal(const std::string& line) {
    auto signal = wire::from_text<model::RtcSignal>(line);
    if (!signal) co_return "bad signal line: " + line;
    if (auto* c = std::get_if<model::RtcSignal::Candidate>(&signal->value)) {
      direct.add_remote_candidate(webrtc::Candidate{c->candidate, c->sdp_mid, c->sdp_mline_index});
    } else if (auto* a = std::get_if<model::RtcSignal::Answer>(&signal->value)) {
      if (auto ok = co_await direct.apply_remote_description(webrtc::SdpType::Answer, a->sdp); !ok)
        co_return "잘못된 SDP answer: " + ok.error();
    } else if (auto* o = std::get_if<model::RtcSignal::Offer>(&signal->value)) {
      if (auto ok = co_await direct.apply_remote_description(webrtc::SdpType::Offer, o->sdp); !ok) co_return ok.error();
      auto answer = co_await direct.connection()->create_answer();
      if (!answer) co_return answer.error();
      if (auto ok = co_await direct.connection()->set_local_description(webrtc::SdpType::Answer, *answer); !ok)
        co_return ok.error();
      auto sdp = co_await direct.local_description_after_gathering();
      if (!sdp) co_return "SDP answer 생성 실패";
      emit({model::RtcSignal::Answer{*sdp}});
    }
    co_return "";
  }

  // One channel event; "" to go on, "ok" when the transfer is complete, else the failure.
  Task<std::string> on_channel(DataChannel::Event event) {
    if (std::holds_alternative<DataChannel::Opened>(event)) {
      if (options.sending && streaming.empty()) streaming = rt.spawn(stream(channel, options.path, &sent_digest));
    } else if (std::holds_alternative<DataChannel::Closed>(event)) {
      co_return "전송 중 연결이 끊어졌습니다.";
    } else if (auto* b = std::get_if<DataChannel::Binary>(&event)) {
      if (!header) co_return "헤더 없이 데이터가 도착했습니다";
      received += b->bytes.size();
      digest.update(b->bytes);
      file.write(reinterpret_cast<const char*>(b->bytes.data()), static_cast<std::streamsize>(b->bytes.size()));
    } else if (auto* t = std::get_if<DataChannel::Text>(&event)) {
      auto type = field_of(t->text, "type");
      if (type == "header") {
        header = true;
        size = std::stoull(field_of(t->text, "size"));
        file.open(options.path, std::ios::binary | std::ios::trunc);
      } else if (type == "done") {
        file.close();
        auto hex = digest.hex();
        if (hex != field_of(t->text, "sha256") || received != size) {
          (void)co_await channel->send_text(
              R"({"type":"error","message":"무결성 검증에 실패했습니다 (SHA-256 불일치)."})");
          co_return "무결성 검증에 실패했습니다 (SHA-256 불일치).";
        }
        sent_digest = hex;
        (void)co_await channel->send_text(R"({"type":"ok"})");
        co_await runtime::sleep_for(300ms);  // lets the ok leave before the connection closes
        co_return "ok";
      } else if (type == "progress") {
        progress_seen = std::max<std::uint64_t>(progress_seen, std::stoull(field_of(t->text, "bytes")));
      } else if (type == "ok") {
        co_return sent_digest.empty() ? "ok before all was sent" : "ok";
      } else if (type == "error") {
        co_return "받는 쪽 오류: " + field_of(t->text, "message");
      }
    }
    co_return "";
  }

  Task<std::string> tick() {
    if (options.sending || !header || !channel) co_return "";
    auto cap = size == 0 ? 0 : size - 1;
    auto bytes = std::min(received, cap);
    if (bytes > reported) {
      reported = bytes;
      (void)co_await channel->send_text(R"({"type":"progress","bytes":)" + std::to_string(bytes) + "}");
    }
    co_return "";
  }

  Task<std::string> main() {
    webrtc::PeerSettings settings;
    if (!options.bind.empty()) settings.udp_bind = settings.tcp_bind = {options.bind};
    if (options.sending) settings.send_buffer_limit = 1 << 20;
    if (auto made = direct.make(settings); !made) co_return made.error();
    if (options.sending) {
      auto made = direct.connection()->create_data_channel("qm-file");
      if (!made) co_return made.error();
      channel = *made;
      channel_events = channel->take_events();
      auto offer = co_await direct.connection()->create_offer();
      if (!offer) co_return offer.error();
      if (auto ok = co_await direct.connection()->set_local_description(webrtc::SdpType::Offer, *offer); !ok)
        co_return ok.error();
      auto sdp = co_await direct.local_description_after_gathering();
      if (!sdp) co_return "SDP offer 생성 실패";
      emit({model::RtcSignal::Offer{*sdp}});
    }
    auto deadline = std::chrono::steady_clock::now() + options.connect_limit;
    bool open = false;
    for (;;) {
      auto channel_ready = [this]() -> Task<> {
        if (channel_events)
          co_await channel_events->wait_ready();
        else
          co_await runtime::sleep_for(24h);
      };
      co_await (lines.wait_ready() || direct.events().wait_ready() || channel_ready() || runtime::sleep_for(200ms));
      bool closed = false;
      while (auto line = lines.try_take(&closed))
        if (auto err = co_await on_signal(*line); !err.empty()) co_return err;
      while (auto event = direct.events().try_take()) {
        if (auto* ch = std::get_if<std::shared_ptr<DataChannel>>(&*event); ch && !channel) {
          channel = *ch;
          channel_events = channel->take_events();
        } else if (auto* s = std::get_if<webrtc::ConnectionState>(&*event);
                   s && *s == webrtc::ConnectionState::Failed) {
          co_return open ? "전송 중 연결이 끊어졌습니다." : "받는 사람과 연결하지 못했습니다.";
        }
      }
      while (channel_events) {
        auto event = channel_events->try_take();
        if (!event) break;
        if (std::holds_alternative<DataChannel::Opened>(*event)) open = true;
        if (auto r = co_await on_channel(std::move(*event)); !r.empty()) co_return r;
      }
      if (!open && !header && std::chrono::steady_clock::now() > deadline)
        co_return "받는 사람과 연결하지 못했습니다 (시간 초과).";
      (void)co_await tick();
    }
  }
};

}  // namespace

int main(int argc, char** argv) {
  Options options;
  for (int i = 1; i + 1 < argc; i += 2) {
    std::string key = argv[i], value = argv[i + 1];
    if (key == "--send" || key == "--receive") {
      options.sending = key == "--send";
      options.path = value;
    } else if (key == "--bind") {
      options.bind = value;
    } else if (key == "--connect-ms") {
      options.connect_limit = std::chrono::milliseconds(std::stoll(value));
    } else {
      std::cerr << "unknown option " << key << "\n";
      return 2;
    }
  }
  if (options.path.empty()) {
    std::cerr << "usage: qm-webrtc-peer --send FILE | --receive FILE [--bind ADDR:PORT] [--connect-ms N]\n";
    return 2;
  }
  runtime::Runtime rt{1, 2};
  auto [tx, rx] = runtime::make_queue<std::string>();
  // Standard input is read on a thread of its own; the sender half ends with it.
  std::thread reader([tx = std::move(tx)]() mutable {
    std::string line;
    while (std::getline(std::cin, line))
      if (!line.empty()) tx.send(line);
  });
  reader.detach();
  Run run{options, rt, std::move(rx)};
  std::promise<std::string> done;
  auto result = done.get_future();
  rt.spawn_detached([](Run* r, std::promise<std::string>* p) -> Task<> {
    auto outcome = co_await r->main();
    r->streaming.abort();
    co_await r->direct.close();
    p->set_value(outcome);
  }(&run, &done));
  auto outcome = result.get();
  if (outcome == "ok") {
    std::cerr << "RESULT ok " << run.sent_digest << " progress=" << run.progress_seen << std::endl;
    std::_Exit(0);  // the reader thread may still sit in getline
  }
  std::cerr << "RESULT error " << outcome << std::endl;
  std::_Exit(1);
}
