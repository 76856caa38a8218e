#include "media_room/owner.hpp"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <map>
#include <set>
#include <span>

#include "media/devices.hpp"
#include "media/errors.hpp"
#include "runtime/log.hpp"
#include "wire/base64.hpp"
#include "wire/json.hpp"

namespace qm::desktop::media_room {

namespace {

constexpr std::string_view kLog = "qm_desktop::media";

// Runs `f` when the scope ends, however it ends.
template <class F>
class OnExit {
 public:
  explicit OnExit(F f) : f_(std::move(f)) {}
  OnExit(const OnExit&) = delete;
  OnExit& operator=(const OnExit&) = delete;
  ~OnExit() { f_(); }

 private:
  F f_;
};

constexpr std::string_view kind_name(media::DeviceKind kind) {
  switch (kind) {
    case media::DeviceKind::AudioInput:
      return "audioinput";
    case media::DeviceKind::AudioOutput:
      return "audiooutput";
    case media::DeviceKind::VideoInput:
      break;
  }
  return "videoinput";
}

}  // namespace

std::vector<MediaDevice> list_media_devices() {
  std::vector<MediaDevice> out;
  for (auto& d : media::list_devices()) out.push_back({std::string(kind_name(d.kind)), d.id, d.label});
  return out;
}

// A video the page watches: until a key frame came, none of its frames can be decoded, so none
// is handed on and the sender is asked for one now and then.
struct Watch {
  bool awaiting_key = true;
  std::chrono::steady_clock::time_point asked{};
};
constexpr auto kKeyframeAgain = std::chrono::milliseconds(500);

// What the user shares: the chosen camera (or the test pattern the environment asks for), or the
// window's X display.
media::VideoSource shared_source(bool screen, const std::string& camera) {
  if (screen) return {.kind = media::VideoKind::Screen};
  const char* test = std::getenv("QM_CAMERA_SOURCE");
  if (test && std::string_view(test) == "pattern") return {.kind = media::VideoKind::Pattern};
  return {.kind = media::VideoKind::Camera, .device = camera};
}

// A joined room: its engine and session, and what the page was last told of the others.
struct MediaOwner::Room {
  runtime::Runtime* rt = nullptr;
  std::uint64_t generation = 0;
  std::shared_ptr<media::MediaEngine> engine;
  std::shared_ptr<media::RoomSession> session;
  std::mutex mutex;              // the two below: room events and engine events meet here
  std::vector<PeerState> peers;  // in arrival order
  std::set<std::string> speaking;
  CaptureChoice capture;          // as the engine has it now; under the mutex
  std::optional<double> tone_hz;  // the probe's and tests' tone instead of a microphone
  // The remote video tracks (mid → whose, and whether a screen) and what the page watches.
  std::map<std::string, std::pair<std::string, bool>> videos;
  std::map<std::pair<std::string, bool>, Watch> watched;
  std::map<bool, media::VideoKind> sharing;  // screen? → the source the user shares now
  bool announced = false;                    // the join was answered: device errors go to the page
};

MediaOwner::MediaOwner(shell::EventSink emit, EngineFactory factory)
    : emit_(std::move(emit)), factory_(std::move(factory)) {
  if (!factory_)
    factory_ = [](media::EngineSettings s, media::EngineEvents e) {
      return media::MediaEngine::create(std::move(s), std::move(e));
    };
}

MediaOwner::~MediaOwner() {
  // Whoever owns this stops the room first (leave()); an engine still here stops with it.
  if (auto room = current(); room && room->engine) room->engine->stop();
}

std::shared_ptr<MediaOwner::Room> MediaOwner::current() const {
  std::lock_guard lock(mutex_);
  return room_;
}

void MediaOwner::emit(const MediaEvent& event) const { emit_(kMediaEventName, wire::to_json(event)); }

OwnerState MediaOwner::state() const {
  auto room = current();
  if (!room) return {};
  std::lock_guard guard(room->mutex);
  return {.joined = room->session && room->session->connected(), .engine = room->engine != nullptr};
}

JoinPlace MediaOwner::place_join() {
  std::lock_guard guard(mutex_);
  return {++places_};
}

runtime::Task<std::expected<void, std::string>> MediaOwner::join(runtime::Runtime& rt, JoinRequest request,
                                                                 std::optional<JoinPlace> place) {
  if (!place) place = place_join();
  auto lock = co_await ops_.lock();
  {
    std::lock_guard guard(mutex_);
    if (places_ != place->order) co_return std::unexpected(std::string(kJoinCalledOff));
  }
  co_await end_room();
  auto room = std::make_shared<Room>();
  room->rt = &rt;
  {
    // held from the start, so that the events the session sends before its answer find it
    std::lock_guard guard(mutex_);
    room->generation = ++generation_;
    room_ = room;
  }
  const std::uint64_t generation = room->generation;
  auto forget = [this, generation] {
    std::lock_guard guard(mutex_);
    if (generation_ != generation) return;
    room_.reset();
    ++generation_;  // what the failed join said is dropped
  };
  media::EngineEvents events;
  events.device_error = [this, generation, weak = std::weak_ptr<Room>(room)](media::DeviceError error) {
    auto held = weak.lock();
    if (!held) return;
    {
      std::lock_guard guard(held->mutex);
      if (!held->announced) return;  // the join itself answers with it
    }
    std::lock_guard guard(mutex_);
    if (generation_ == generation) emit({.kind = "device_error", .message = media::error_text(error)});
  };
  events.encoded_frame = [this, generation](media::EncodedFrame frame) {
    on_encoded_frame(generation, std::move(frame));
  };
  events.own_frame = [this, generation](media::VideoKind kind, media::EncodedFrame frame) {
    on_own_frame(generation, kind, std::move(frame));
  };
  auto engine = factory_(
      {.audio_output = request.output, .play_to_device = true, .decode_video = false, .processing = request.processing},
      std::move(events));
  if (!engine) {
    forget();
    co_return std::unexpected(engine.error());
  }
  {
    std::lock_guard guard(room->mutex);
    room->engine = *engine;
    room->capture = {request.microphone, request.camera, request.output, request.processing};
    room->tone_hz = request.tone_hz;
  }
  media::RoomOptions options{.url = request.url,
                             .token = request.token,
                             .microphone = {.device = request.microphone, .tone_hz = request.tone_hz},
                             .camera = std::nullopt,
                             .muted = request.muted,
                             .video_on_demand = true,
                             .base_folder = request.base_folder};
  auto joining = media::RoomSession::join(rt, room->engine, std::move(options), [this, generation](media::RoomEvent e) {
    on_room_event(generation, std::move(e));
  });
  auto session = co_await std::move(joining);
  if (!session) {
    forget();
    room->engine->stop();
    co_return std::unexpected(session.error());
  }
  std::lock_guard guard(room->mutex);
  room->session = *session;
  room->announced = true;
  runtime::log(runtime::LogLevel::Info, kLog, "joined a media room");
  co_return std::expected<void, std::string>{};
}

runtime::Task<> MediaOwner::leave() {
  {
    std::lock_guard guard(mutex_);
    ++places_;  // a join placed before and still waiting is called off
  }
  auto lock = co_await ops_.lock();
  co_await end_room();
}

// With the operation lock held.
runtime::Task<> MediaOwner::end_room() {
  std::shared_ptr<Room> room;
  {
    std::lock_guard guard(mutex_);
    room = std::exchange(room_, nullptr);
    if (room) ++generation_;  // nothing the room says from now on reaches the page
  }
  if (!room) co_return;
  if (room->session) co_await room->session->leave();
  if (room->engine) room->engine->stop();
  runtime::log(runtime::LogLevel::Info, kLog, "left the media room");
}

runtime::Task<std::expected<bool, std::string>> MediaOwner::set_microphone(bool on) {
  auto lock = co_await ops_.lock();
  auto room = current();
  if (!room || !room->session) co_return std::unexpected(std::string(kNotInRoom));
  bool now = room->engine->set_microphone(on);
  co_await room->session->set_muted(!now);
  co_return now;
}

runtime::Task<std::expected<bool, std::string>> MediaOwner::set_deafened(bool deafened) {
  auto lock = co_await ops_.lock();
  auto room = current();
  if (!room || !room->session) co_return std::unexpected(std::string(kNotInRoom));
  room->engine->set_deafened(deafened);
  bool now = room->engine->controls().microphone();
  co_await room->session->set_muted(!now);
  co_return now;
}

runtime::Task<std::expected<void, std::string>> MediaOwner::set_capture(CaptureChoice choice,
                                                                        std::function<void()> placed) {
  // Changes of the settings go one at a time in the order asked, apart from the operation lock:
  // a device may take seconds to open, and a mute, leave or share meanwhile goes ahead.
  auto capture_lock = co_await capture_.lock();
  std::shared_ptr<Room> room;
  {
    auto lock = co_await ops_.lock();
    room = current();
    if (!room || !room->session) co_return std::unexpected(std::string(kNotInRoom));
  }
  if (placed) placed();
  CaptureChoice now;
  std::optional<double> tone_hz;
  {
    std::lock_guard guard(room->mutex);
    now = room->capture;
    tone_hz = room->tone_hz;
  }
  // The sound devices open on the blocking pool, each only when it changed; the first that
  // fails ends the change, and what was applied before it stays.
  auto switching = room->rt->blocking([engine = room->engine, now, choice, tone_hz]() mutable {
    std::optional<media::DeviceError> failed;
    auto apply = [&](auto& field, const auto& wanted, auto change) {
      if (field == wanted || failed) return;
      if (auto done = change(); !done)
        failed = done.error();
      else
        field = wanted;
    };
    apply(now.microphone, choice.microphone,
          [&] { return engine->switch_microphone({.device = choice.microphone, .tone_hz = tone_hz}); });
    apply(now.processing, choice.processing, [&] { return engine->set_processing(choice.processing); });
    apply(now.output, choice.output, [&] { return engine->switch_output(choice.output); });
    return std::pair{now, failed};
  });
  auto [applied, failed] = co_await std::move(switching);
  {
    std::lock_guard guard(room->mutex);
    room->capture.microphone = applied.microphone;
    room->capture.processing = applied.processing;
    room->capture.output = applied.output;
  }
  if (current() != room) co_return std::unexpected(std::string(kNotInRoom));  // left meanwhile
  if (!failed && applied.camera != choice.camera) {
    // a shared camera moves to the new device at once; one not shared opens it when next shared
    auto share_lock = co_await shares_[0].lock();
    bool shared = false;
    {
      std::lock_guard guard(room->mutex);
      auto it = room->sharing.find(false);
      shared = it != room->sharing.end() && it->second == media::VideoKind::Camera;
    }
    std::expected<void, media::DeviceError> moved;
    if (shared) {
      auto moving = room->session->set_video(false, shared_source(false, choice.camera));
      moved = co_await std::move(moving);
    }
    if (moved) {
      std::lock_guard guard(room->mutex);
      room->capture.camera = choice.camera;
    } else {
      failed = moved.error();
    }
  }
  if (current() != room) co_return std::unexpected(std::string(kNotInRoom));  // left meanwhile
  if (failed) {
    runtime::log(runtime::LogLevel::Warn, kLog, "a media setting was not applied", {{"detail", failed->detail}});
    co_return std::unexpected(media::error_text(*failed));
  }
  co_return std::expected<void, std::string>{};
}

std::expected<void, std::string> MediaOwner::set_volume(const std::string& identity, double volume) {
  if (!(volume >= 0.0 && volume <= 2.0)) return std::unexpected("volume must be between 0 and 2");
  auto room = current();
  if (!room) return std::unexpected(std::string(kNotInRoom));
  std::lock_guard guard(room->mutex);
  if (!room->engine) return std::unexpected(std::string(kNotInRoom));
  room->engine->set_peer(identity, {.volume = volume, .muted = false});
  return {};
}

std::expected<void, std::string> MediaOwner::watch_video(const std::string& identity, const std::string& source,
                                                         bool on) {
  if (source != "camera" && source != "screen") return std::unexpected("source must be camera or screen");
  auto room = current();
  if (!room || !room->session) return std::unexpected(std::string(kNotInRoom));
  const std::pair<std::string, bool> key{identity, source == "screen"};
  std::function<void()> ask;  // watched already: another tile starts, from a key frame
  {
    std::lock_guard guard(room->mutex);
    if (on && !room->watched.try_emplace(key).second) {
      if (identity.empty()) {
        if (auto kind = room->sharing.find(key.second); kind != room->sharing.end())
          ask = [engine = room->engine, kind = kind->second] { engine->request_own_keyframe(kind); };
      } else {
        for (const auto& [mid, whose] : room->videos)
          if (whose == key) ask = [engine = room->engine, mid] { engine->request_keyframe(mid); };
      }
    } else if (!on && room->watched.erase(key) == 0) {
      return {};
    }
  }
  if (ask)
    ask();
  else if (!identity.empty())
    room->session->set_video_wanted(identity, key.second, on);
  return {};
}

runtime::Task<std::expected<void, std::string>> MediaOwner::share_video(std::string source, bool on,
                                                                        std::function<void()> placed) {
  if (source != "camera" && source != "screen") co_return std::unexpected("source must be camera or screen");
  // Shares of a source go one at a time, outside the operation lock: a screen share may wait
  // minutes for the user's pick, and a camera share, a leave, mute or sign-out meanwhile goes
  // ahead (the leave calls the pick off).
  const bool screen = source == "screen";
  // The screen's "on" is under way from here until it has its answer: a second "on" meanwhile
  // (the page asking again while the user's pick is open) is answered at once, rather than
  // waiting behind a pick that may take minutes.
  const bool starting = screen && on;
  if (starting) {
    std::lock_guard guard(mutex_);
    if (screen_starting_) co_return std::unexpected(std::string(kScreenStarting));
    screen_starting_ = true;
  }
  OnExit started{[this, starting] {
    if (!starting) return;
    std::lock_guard guard(mutex_);
    screen_starting_ = false;
  }};
  if (screen && !on) call_off_screen_pick();
  auto share_lock = co_await shares_[screen ? 1 : 0].lock();
  std::shared_ptr<Room> room;
  std::optional<media::VideoSource> video;
  {
    auto lock = co_await ops_.lock();
    room = current();
    if (!room || !room->session) co_return std::unexpected(std::string(kNotInRoom));
    if (on) {
      std::lock_guard guard(room->mutex);
      video = shared_source(screen, room->capture.camera);
    }
  }
  if (placed) placed();
  auto sharing = room->session->set_video(screen, video);
  auto done = co_await std::move(sharing);
  if (current() != room) co_return std::unexpected(std::string(kNotInRoom));  // left meanwhile
  if (!done) {
    runtime::log(runtime::LogLevel::Warn, kLog, "a video was not shared", {{"detail", done.error().detail}});
    co_return std::unexpected(media::error_text(done.error()));
  }
  std::lock_guard guard(room->mutex);
  if (video)
    room->sharing[screen] = video->kind;
  else
    room->sharing.erase(screen);
  co_return std::expected<void, std::string>{};
}

void MediaOwner::call_off_screen_pick() {
  std::shared_ptr<Room> room;
  {
    std::lock_guard guard(mutex_);
    if (!screen_starting_) return;
    room = room_;
  }
  if (!room) return;
  std::shared_ptr<media::RoomSession> session;
  {
    std::lock_guard guard(room->mutex);
    session = room->session;
  }
  if (session) session->call_off_pick();
}

void MediaOwner::on_encoded_frame(std::uint64_t generation, media::EncodedFrame frame) {
  std::shared_ptr<Room> room;
  {
    std::lock_guard guard(mutex_);
    if (generation != generation_) return;
    room = room_;
  }
  if (!room) return;
  std::pair<std::string, bool> whose;
  {
    std::lock_guard guard(room->mutex);
    auto it = room->videos.find(frame.mid);
    if (it == room->videos.end()) return;
    whose = it->second;
  }
  deliver(*room, whose, frame, [&] { room->engine->request_keyframe(frame.mid); });
}

void MediaOwner::on_own_frame(std::uint64_t generation, media::VideoKind kind, media::EncodedFrame frame) {
  std::shared_ptr<Room> room;
  {
    std::lock_guard guard(mutex_);
    if (generation != generation_) return;
    room = room_;
  }
  if (!room) return;
  deliver(*room, {std::string(), kind == media::VideoKind::Screen}, frame,
          [&] { room->engine->request_own_keyframe(kind); });
}

void MediaOwner::deliver(Room& room, const std::pair<std::string, bool>& whose, const media::EncodedFrame& frame,
                         const std::function<void()>& ask) {
  bool asking = false;
  {
    std::lock_guard guard(room.mutex);
    auto watch = room.watched.find(whose);
    if (watch == room.watched.end()) return;
    auto& w = watch->second;
    if (frame.keyframe) {
      w.awaiting_key = false;
    } else if (w.awaiting_key) {
      auto now = std::chrono::steady_clock::now();
      asking = now - w.asked >= kKeyframeAgain;
      if (asking) w.asked = now;
    }
    if (w.awaiting_key && !asking) return;
  }
  if (asking) {
    ask();
    return;
  }
  emit({.kind = "video",
        .identity = whose.first,
        .source = whose.second ? "screen" : "camera",
        .keyframe = frame.keyframe,
        .timestamp = static_cast<std::int64_t>(frame.timestamp_us),
        .data = wire::encode_base64(std::span<const std::uint8_t>(frame.data))});
}

void MediaOwner::on_room_event(std::uint64_t generation, media::RoomEvent event) {
  std::shared_ptr<Room> room;
  {
    std::lock_guard guard(mutex_);
    if (generation != generation_) return;
    room = room_;
  }
  using namespace media::room_event;
  std::optional<MediaEvent> out;
  bool ended = false;
  auto peers_now = [&](auto change) {
    if (!room) return;
    std::lock_guard guard(room->mutex);
    change(room->peers);
    out = MediaEvent{.kind = "peers", .peers = room->peers};
  };
  std::visit(
      [&](auto& e) {
        using E = std::decay_t<decltype(e)>;
        if constexpr (std::is_same_v<E, Joined>) {
          out = MediaEvent{.kind = "joined", .room = e.room, .identity = e.identity};
        } else if constexpr (std::is_same_v<E, Participant>) {
          peers_now([&](std::vector<PeerState>& peers) {
            auto it = std::ranges::find(peers, e.identity, &PeerState::identity);
            if (!e.present) {
              if (it != peers.end()) peers.erase(it);
            } else if (it == peers.end()) {
              peers.push_back({e.identity, e.name});
            } else {
              it->name = e.name;
            }
          });
        } else if constexpr (std::is_same_v<E, MicrophoneState>) {
          peers_now([&](std::vector<PeerState>& peers) {
            auto it = std::ranges::find(peers, e.identity, &PeerState::identity);
            if (it == peers.end()) return;
            it->mic_on = e.on;
            it->camera_on = e.camera;
            it->screen_on = e.screen;
          });
        } else if constexpr (std::is_same_v<E, Track>) {
          if (e.kind != media::TrackKind::Video || !room) return;
          std::lock_guard guard(room->mutex);
          if (e.subscribed)
            room->videos[e.mid] = {e.identity, e.screen};
          else
            room->videos.erase(e.mid);
          // a track that comes (again) starts from a key frame
          if (auto w = room->watched.find({e.identity, e.screen}); w != room->watched.end()) w->second = {};
        } else if constexpr (std::is_same_v<E, Speaking>) {
          if (!room) return;
          std::lock_guard guard(room->mutex);
          bool changed = e.speaking ? room->speaking.insert(e.identity).second : room->speaking.erase(e.identity) > 0;
          if (changed)
            out = MediaEvent{.kind = "speaking",
                             .identities = std::vector<std::string>(room->speaking.begin(), room->speaking.end())};
        } else if constexpr (std::is_same_v<E, Reconnecting>) {
          out = MediaEvent{.kind = "reconnecting"};
        } else if constexpr (std::is_same_v<E, Reconnected>) {
          out = MediaEvent{.kind = "reconnected"};
        } else if constexpr (std::is_same_v<E, Disconnected>) {
          ended = true;
          if (e.removed)
            out = MediaEvent{.kind = "removed"};
          else
            out = MediaEvent{.kind = "disconnected", .reason = e.reason};
        }
      },
      event);
  if (out) emit(*out);
  if (ended && room) {
    // The room ended without our leave: its engine stops too, unless another join came first.
    room->rt->spawn_detached([](MediaOwner* self, std::uint64_t generation) -> runtime::Task<> {
      auto lock = co_await self->ops_.lock();
      bool same = false;
      {
        std::lock_guard guard(self->mutex_);
        same = self->generation_ == generation && self->room_;
      }
      if (same) co_await self->end_room();
    }(this, generation));
  }
}

}  // namespace qm::desktop::media_room
