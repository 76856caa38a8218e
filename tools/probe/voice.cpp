// qm-probe voice: joins a media room through the media engine, publishes a sine tone as its
// microphone, records the mixed sound it receives and prints the room's events. The room is
// given by its address and token, or as the window finds it: a channel's voice join on the
// server, asked with a session. With --switch-every the tone goes off and on again at that
// interval, each switch printed with the moment it was made on the monotonic clock, so that a
// listener can time its arrival. SIGINT or SIGTERM ends the run early, as its end does.

#include <signal.h>

#include <cerrno>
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
#include "wire/json.hpp"
#include "wire/uuid.hpp"

namespace qm::probe {

namespace {

struct Options {
  std::string url, token, record;
  std::string server, session, channel;  // the room of a channel's voice join instead
  double tone = 440.0;
  long seconds = 10;
  long switch_every_ms = 0;  // 0: the tone stays on
  bool camera_pattern = false;
};

std::optional<Options> parse(std::span<char*> args) {
  Options o;
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string_view a = args[i];
    if (a == "--camera-pattern") {
      o.camera_pattern = true;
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
  bool asked = o.url.empty() && o.token.empty() && !o.server.empty() && !o.session.empty() &&
               wire::Uuid::parse(o.channel).has_value();
  if (!(given || asked) || o.seconds < 0 || o.switch_every_ms < 0 || !(o.tone > 0 && o.tone < 24'000))
    return std::nullopt;
  return o;
}

std::string quoted(const std::string& text) { return wire::to_json(text); }

struct Room {
  std::string url, token;
  bool muted = false;
};

// The room of the channel's voice join, asked of the server with the session as the window
// asks it (the loopback server's development certificate trusted as for any request).
std::expected<Room, std::string> voice_join(const Options& o) {
  auto client = api::ApiClient::create(o.server, o.session);
  if (!client) return std::unexpected(client.error().display());
  auto answer = client->get_json("POST", "/channels/" + o.channel + "/voice/join", std::nullopt,
                                 wire::Value(wire::Value::Object{}));
  if (!answer) return std::unexpected(answer.error().display());
  Room room;
  const auto* fields = answer->get_if<wire::Value::Object>();
  for (const auto& [key, value] : fields ? *fields : wire::Value::Object{}) {
    if (key == "url" && value.is<std::string>()) room.url = value.as<std::string>();
    if (key == "token" && value.is<std::string>()) room.token = value.as<std::string>();
    if (key == "mute_on_join" && value.is<bool>()) room.muted = value.as<bool>();
  }
  if (room.url.empty() || room.token.empty()) return std::unexpected("the voice join answered no room");
  return room;
}

// Waits until `deadline`; false when a stop signal (blocked in `stop`) came first.
bool wait_until(std::chrono::steady_clock::time_point deadline, const sigset_t& stop) {
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::nanoseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return true;
    timespec wait{static_cast<time_t>(left.count() / 1'000'000'000), static_cast<long>(left.count() % 1'000'000'000)};
    if (sigtimedwait(&stop, nullptr, &wait) >= 0) return false;
    if (errno != EINTR && errno != EAGAIN) return true;
  }
}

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
  // The stop signals are taken by sigtimedwait, blocked before any thread starts.
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGINT);
  sigaddset(&stop, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stop, nullptr);
  Room target{options->url, options->token, false};
  if (!options->server.empty()) {
    auto asked = voice_join(*options);
    if (!asked) {
      std::cout << R"({"error":)" << quoted(asked.error()) << "}" << std::endl;
      return 1;
    }
    target = std::move(*asked);
  }

  std::mutex mutex;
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
    std::cout << R"({"error":)" << quoted(engine.error()) << "}" << std::endl;
    return 1;
  }

  runtime::Runtime rt;
  auto print = [&mutex](media::RoomEvent event) {
    std::lock_guard lock(mutex);
    std::cout << line_of(event) << std::endl;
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
    std::cout << R"({"error":)" << quoted(session.error()) << "}" << std::endl;
    (*engine)->stop();
    return 1;
  }
  // Until the end of the run: the tone off and on by turns, each switch on the monotonic clock
  // in milliseconds (CLOCK_MONOTONIC, the clock other processes on this machine can read too).
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(options->seconds);
  if (options->switch_every_ms > 0) {
    const std::chrono::milliseconds step(options->switch_every_ms);
    bool on = true;
    for (auto next = std::chrono::steady_clock::now() + step; next < end; next += step) {
      if (!wait_until(next, stop)) {
        end = std::chrono::steady_clock::now();
        break;
      }
      on = !on;
      auto at = std::chrono::steady_clock::now();
      (*engine)->set_microphone(on);
      std::lock_guard lock(mutex);
      std::cout << R"({"event":"tone","on":)" << (on ? "true" : "false") << R"(,"at_ms":)"
                << std::to_string(std::chrono::duration<double, std::milli>(at.time_since_epoch()).count()) << "}"
                << std::endl;
    }
  }
  wait_until(end, stop);

  std::promise<void> left;
  rt.spawn_detached([](std::shared_ptr<media::RoomSession> s, std::promise<void>& left) -> runtime::Task<> {
    co_await s->leave();
    left.set_value();
  }(*session, left));
  left.get_future().wait();
  (*engine)->stop();
  session->reset();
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
