// qm-probe voice: joins a media room through the media engine, publishes a sine tone as its
// microphone, records the mixed sound it receives and prints the room's events. The room is
// given by its address and token, or as the window finds it: a channel's voice join on the
// server, asked with a session. With --switch-every the tone goes off and on again at that
// interval, each switch printed with the moment it was made on the monotonic clock, so that a
// listener can time its arrival. With --answer or --call-user it takes part in a one-to-one call
// as the window does (voice_call.hpp) and leaves once the call is over. SIGINT or SIGTERM ends
// the run early, as its end does.

#include <pthread.h>
#include <signal.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <future>
#include <iostream>
#include <mutex>
#include <thread>
#include <vector>

#include "api/api_client.hpp"
#include "api/dev_certificate.hpp"
#include "command.hpp"
#include "media/engine.hpp"
#include "media/room.hpp"
#include "runtime/runtime.hpp"
#include "voice_call.hpp"
#include "wire/json.hpp"
#include "wire/uuid.hpp"

namespace qm::probe {

namespace {

struct Options {
  std::string url, token, record;
  std::string server, session, channel;  // the room of a channel's voice join instead
  bool answer = false;                   // or of a call that rings to the session's user
  std::string call_user;                 // or of a call to this user
  double tone = 440.0;
  long seconds = 10;
  long switch_every_ms = 0;  // 0: the tone stays on
  bool camera_pattern = false;
};

std::optional<Options> parse(std::span<char*> args) {
  Options o;
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string_view a = args[i];
    if (a == "--camera-pattern" || a == "--answer") {
      (a == "--answer" ? o.answer : o.camera_pattern) = true;
      continue;
    }
    if (++i >= args.size()) return std::nullopt;
    std::string value = args[i];
    try {
      if (a == "--url")
        o.url = value;
      else if (a == "--token")
        o.token = value;
      else if (a == "--server")
        o.server = value;
      else if (a == "--session")
        o.session = value;
      else if (a == "--channel")
        o.channel = value;
      else if (a == "--call-user")
        o.call_user = value;
      else if (a == "--record")
        o.record = value;
      else if (a == "--tone")
        o.tone = std::stod(value);
      else if (a == "--seconds")
        o.seconds = std::stol(value);
      else if (a == "--switch-every")
        o.switch_every_ms = std::stol(value);
      else
        return std::nullopt;
    } catch (const std::exception&) {
      return std::nullopt;
    }
  }
  bool given = !o.url.empty() && !o.token.empty() && o.server.empty() && o.session.empty() && o.channel.empty();
  bool signed_in = o.url.empty() && o.token.empty() && !o.server.empty() && !o.session.empty();
  bool from_channel = wire::Uuid::parse(o.channel).has_value() && !o.answer && o.call_user.empty();
  bool in_call = o.channel.empty() && (o.answer ? o.call_user.empty() : wire::Uuid::parse(o.call_user).has_value());
  bool asked = signed_in && (from_channel || in_call);
  if (!(given || asked) || (given && (o.answer || !o.call_user.empty())) || o.seconds < 0 || o.switch_every_ms < 0 ||
      !(o.tone > 0 && o.tone < 24'000))
    return std::nullopt;
  return o;
}

std::string quoted(const std::string& text) { return wire::to_json(text); }

bool in_call(const Options& o) { return o.answer || !o.call_user.empty(); }

// SIGINT and SIGTERM, blocked in every thread (before any starts), taken by a thread of their
// own that tells the inbox; the end of the run wakes it with a SIGUSR1 of its own.
class StopSignals {
 public:
  explicit StopSignals(Inbox& inbox) {
    sigset_t taken;
    sigemptyset(&taken);
    for (int s : {SIGINT, SIGTERM, SIGUSR1}) sigaddset(&taken, s);
    pthread_sigmask(SIG_BLOCK, &taken, nullptr);
    thread_ = std::thread([&inbox, taken] {
      int signal = 0;
      sigwait(&taken, &signal);
      if (signal != SIGUSR1) inbox.tell([](Inbox& in) { in.stopped = true; });
    });
  }
  ~StopSignals() {
    pthread_kill(thread_.native_handle(), SIGUSR1);
    thread_.join();
  }
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;

 private:
  std::thread thread_;
};

// One JSON line for an event of the room.
std::string line_of(const media::RoomEvent& event) {
  using namespace media::room_event;
  return std::visit(
      [](const auto& e) -> std::string {
        using E = std::decay_t<decltype(e)>;
        if constexpr (std::is_same_v<E, Joined>)
          return R"({"event":"joined","room":)" + quoted(e.room) + R"(,"identity":)" + quoted(e.identity) + "}";
        else if constexpr (std::is_same_v<E, Participant>)
          return R"({"event":"participant","identity":)" + quoted(e.identity) + R"(,"name":)" + quoted(e.name) +
                 R"(,"state":")" + (e.present ? "joined" : "left") + "\"}";
        else if constexpr (std::is_same_v<E, Track>)
          return R"({"event":"track","identity":)" + quoted(e.identity) + R"(,"mid":)" + quoted(e.mid) +
                 R"(,"kind":")" + (e.kind == media::TrackKind::Audio ? "audio" : "video") + R"(","state":")" +
                 (e.subscribed ? "subscribed" : "unsubscribed") + "\"}";
        else if constexpr (std::is_same_v<E, Speaking>)
          return R"({"event":"speaking","identity":)" + quoted(e.identity) + R"(,"speaking":)" +
                 (e.speaking ? "true" : "false") + "}";
        else if constexpr (std::is_same_v<E, MicrophoneState>)
          return R"({"event":"microphone","identity":)" + quoted(e.identity) + R"(,"on":)" + (e.on ? "true" : "false") +
                 "}";
        else if constexpr (std::is_same_v<E, Reconnecting>)
          return R"({"event":"reconnecting"})";
        else if constexpr (std::is_same_v<E, Reconnected>)
          return R"({"event":"reconnected"})";
        else
          return R"({"event":"disconnected","reason":)" + quoted(e.reason) + "}";
      },
      event);
}

void put_le(std::ofstream& out, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.put(static_cast<char>(value >> (8 * i) & 0xff));
}

// A 48 kHz mono 16-bit PCM WAV file.
bool write_wav(const std::string& path, const std::vector<std::int16_t>& samples) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) return false;
  auto data = static_cast<std::uint32_t>(samples.size() * 2);
  out.write("RIFF", 4);
  put_le(out, 36 + data, 4);
  out.write("WAVEfmt ", 8);
  put_le(out, 16, 4);
  put_le(out, 1, 2);  // PCM
  put_le(out, 1, 2);  // mono
  put_le(out, media::sample_rate, 4);
  put_le(out, media::sample_rate * 2, 4);
  put_le(out, 2, 2);
  put_le(out, 16, 2);
  out.write("data", 4);
  put_le(out, data, 4);
  for (auto s : samples) put_le(out, static_cast<std::uint16_t>(s), 2);
  return static_cast<bool>(out.flush());
}

}  // namespace

int voice_command(std::span<char*> args) {
  auto options = parse(args);
  if (!options) return usage_error("voice");
  Inbox inbox;
  StopSignals signals(inbox);
  std::mutex mutex;  // standard output and what was heard
  auto print_line = [&mutex](const std::string& line) {
    std::lock_guard lock(mutex);
    std::cout << line << std::endl;
  };
  auto failed = [&](const std::string& why) {
    print_line(R"({"error":)" + quoted(why) + "}");
    return 1;
  };
  runtime::Runtime rt;

  // The room: given, a channel's, or the call's once it is accepted.
  RoomGrant target{options->url, options->token, false};
  std::unique_ptr<CallSide> call;
  if (in_call(*options)) {
    auto side = CallSide::start(rt, options->server, options->session, inbox, print_line);
    if (!side) return failed(side.error());
    call = std::move(*side);
    auto placed = options->answer ? call->answer(Clock::now() + std::chrono::seconds(options->seconds))
                                  : call->ring(*wire::Uuid::parse(options->call_user));
    if (!placed) return failed(placed.error());
    auto room = call->room();
    if (!room) {
      call->hang_up();
      return failed(room.error());
    }
    target = std::move(*room);
  } else if (!options->server.empty()) {
    auto client = api::ApiClient::create(options->server, options->session);
    if (!client) return failed(client.error().display());
    auto asked = ask_voice_join(*client, options->channel, std::nullopt);
    if (!asked) return failed(asked.error());
    target = std::move(*asked);
  }

  std::vector<std::int16_t> heard;
  media::EngineEvents engine_events;
  engine_events.playback = [&, keep = !options->record.empty()](std::span<const std::int16_t> block) {
    if (!keep) return;  // what is heard is kept only for the recording
    std::lock_guard lock(mutex);
    heard.insert(heard.end(), block.begin(), block.end());
  };
  auto engine = media::MediaEngine::create({.play_to_device = false, .processing = {false, false, false}},
                                           std::move(engine_events));
  if (!engine) {
    if (call) call->hang_up();
    return failed(engine.error());
  }

  // Each event printed, then told to the inbox: who else is in the room, and whether it ended.
  auto print = [&print_line, &inbox](media::RoomEvent event) {
    print_line(line_of(event));
    if (const auto* p = std::get_if<media::room_event::Participant>(&event))
      inbox.tell([p = *p](Inbox& in) {
        if (p.present)
          in.present.insert(p.identity);
        else
          in.present.erase(p.identity);
      });
    else if (std::holds_alternative<media::room_event::Disconnected>(event))
      inbox.tell([](Inbox& in) { in.room_ended = true; });
  };
  using Joined = std::expected<std::shared_ptr<media::RoomSession>, std::string>;
  std::promise<Joined> joined;
  media::RoomOptions room{.url = target.url,
                          .token = target.token,
                          .microphone = {.device = "", .tone_hz = options->tone},
                          .muted = target.muted,
                          .base_folder = api::user_base_folder()};
  if (options->camera_pattern) room.camera = media::VideoSource{media::VideoKind::Pattern, "", 640, 480, 15};
  rt.spawn_detached([](runtime::Runtime& rt, std::shared_ptr<media::MediaEngine> engine, media::RoomOptions room,
                       std::function<void(media::RoomEvent)> print, std::promise<Joined>& joined) -> runtime::Task<> {
    // made apart from its co_await: g++ 12 destroys a temporary of a co_await expression twice
    auto joining = media::RoomSession::join(rt, engine, std::move(room), std::move(print));
    joined.set_value(co_await std::move(joining));
  }(rt, *engine, std::move(room), print, joined));
  auto session = joined.get_future().get();
  if (!session) {
    (*engine)->stop();
    if (call) call->hang_up();
    return failed(session.error());
  }
  // Until the end of the run (or of the call): the tone off and on by turns, each switch on the
  // monotonic clock in milliseconds (CLOCK_MONOTONIC, the clock other processes on this machine
  // can read too).
  auto end = Clock::now() + std::chrono::seconds(options->seconds);
  if (options->switch_every_ms > 0) {
    const std::chrono::milliseconds step(options->switch_every_ms);
    bool on = true;
    for (auto next = Clock::now() + step; next < end; next += step) {
      if (!inbox.sleep_until(next)) {
        end = Clock::now();
        break;
      }
      on = !on;
      auto at = Clock::now();
      (*engine)->set_microphone(on);
      print_line(R"({"event":"tone","on":)" + std::string(on ? "true" : "false") + R"(,"at_ms":)" +
                 std::to_string(std::chrono::duration<double, std::milli>(at.time_since_epoch()).count()) + "}");
    }
  }
  if (call)
    print_line(R"({"event":"call_over","reason":)" + quoted(call->until_over(end)) + "}");
  else
    inbox.sleep_until(end);

  std::promise<void> left;
  rt.spawn_detached([](std::shared_ptr<media::RoomSession> s, std::promise<void>& left) -> runtime::Task<> {
    co_await s->leave();
    left.set_value();
  }(*session, left));
  left.get_future().wait();
  (*engine)->stop();
  session->reset();
  if (call) call->hang_up();
  if (!options->record.empty()) {
    std::lock_guard lock(mutex);
    if (!write_wav(options->record, heard)) {
      std::cerr << "qm-probe voice: cannot write " << options->record << "\n";
      return 1;
    }
  }
  return 0;
}

}  // namespace qm::probe
