#pragma once
// The one voice room the window may be in: the media engine and the room session, joined and
// left as the page asks, and stopped when the user signs out or the window quits. The room's
// events reach the page as "media://event":
//   {"kind":"joined","room","identity"}
//   {"kind":"peers","peers":[{"identity","name","micOn","cameraOn","screenOn"}]}
//   {"kind":"speaking","identities":[...]}  {"kind":"disconnected","reason"}  {"kind":"removed"}
//   {"kind":"device_error","message"}
//   {"kind":"video","identity","source","keyframe","timestamp","data"}
// Events of a room already left never reach the page. The microphone is open only while the
// room is joined: the engine that holds it is made for the join and stopped with the room.
// A participant's camera or screen is received only while the page watches it, and its frames
// reach the page as sent (VP8, Base64 in "data", "timestamp" in microseconds), for the page's
// own decoder; watching asks the sender for a key frame to start from, and so does watching
// again (another tile that starts to show it). The user's own camera and screen, while shared,
// are watched and handed over the same way under the empty identity: the frames as they are
// sent, for the user's own tile. The camera and the screen are open only while shared.
//
// QM_CAMERA_SOURCE=pattern in the environment makes the shared camera the engine's test pattern
// instead of a device (the window's tests, on machines without a camera).

#include <array>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "base/sinks.hpp"
#include "media/engine.hpp"
#include "media/room.hpp"
#include "runtime/async_mutex.hpp"
#include "runtime/runtime.hpp"
#include "wire/codec.hpp"

namespace qm::desktop::media_room {

inline constexpr std::string_view kMediaEventName = "media://event";

struct PeerState {
  std::string identity;
  std::string name;
  bool mic_on = false;
  bool camera_on = false;
  bool screen_on = false;
  static constexpr std::string_view wire_name = "MediaPeer";
  static auto wire_fields() {
    using wire::field;
    return std::tuple{field("identity", &PeerState::identity), field("name", &PeerState::name),
                      field("micOn", &PeerState::mic_on), field("cameraOn", &PeerState::camera_on),
                      field("screenOn", &PeerState::screen_on)};
  }
  bool operator==(const PeerState&) const = default;
};

// One "media://event" payload; only the keys of its kind are written.
struct MediaEvent {
  std::string kind;
  std::optional<std::string> room, identity;
  std::optional<std::vector<PeerState>> peers;
  std::optional<std::vector<std::string>> identities;
  std::optional<std::string> reason, message;
  std::optional<std::string> source;  // "camera" or "screen"
  std::optional<bool> keyframe;
  std::optional<std::int64_t> timestamp;
  std::optional<std::string> data;
  static constexpr std::string_view wire_name = "MediaEvent";
  static auto wire_fields() {
    using wire::field;
    using O = wire::Omit;
    return std::tuple{field("kind", &MediaEvent::kind),
                      field("room", &MediaEvent::room, O::IfNone),
                      field("identity", &MediaEvent::identity, O::IfNone),
                      field("peers", &MediaEvent::peers, O::IfNone),
                      field("identities", &MediaEvent::identities, O::IfNone),
                      field("reason", &MediaEvent::reason, O::IfNone),
                      field("message", &MediaEvent::message, O::IfNone),
                      field("source", &MediaEvent::source, O::IfNone),
                      field("keyframe", &MediaEvent::keyframe, O::IfNone),
                      field("timestamp", &MediaEvent::timestamp, O::IfNone),
                      field("data", &MediaEvent::data, O::IfNone)};
  }
  bool operator==(const MediaEvent&) const = default;
};

struct JoinRequest {
  std::string url;
  std::string token;
  std::string microphone;  // a device id; empty: the system's default
  std::string camera;      // a camera's device id; empty: the first one
  std::string output;      // an output device id; empty: the system's default
  media::Processing processing;
  bool muted = false;
  std::optional<double> tone_hz;  // a tone instead of the microphone (the probe and tests only)
  // Where a loopback media server's development certificate is looked for: the session's own
  // folder, as for the gateway; empty: the system's roots only.
  std::filesystem::path base_folder;
};

// The devices and sound processing the page's media settings choose.
struct CaptureChoice {
  std::string microphone;  // a device id; empty: the system's default
  std::string camera;      // a camera's device id; empty: the first one
  std::string output;      // an output device id; empty: the system's default
  media::Processing processing;
};

// A device the page offers to choose: "audioinput", "audiooutput" or "videoinput".
struct MediaDevice {
  std::string kind, id, label;
  static constexpr std::string_view wire_name = "MediaDevice";
  static auto wire_fields() {
    using wire::field;
    return std::tuple{field("kind", &MediaDevice::kind), field("id", &MediaDevice::id),
                      field("label", &MediaDevice::label)};
  }
};

// The system's devices now, as the page lists them (this waits on the sound server).
std::vector<MediaDevice> list_media_devices();

// What the owner is doing now, for the window's tests.
struct OwnerState {
  bool joined = false;
  bool engine = false;  // an engine is running
};

// A join's place among the room's operations, taken before it may wait (for a sign-in still
// under way): a leave or another join placed after it calls it off.
struct JoinPlace {
  std::uint64_t order = 0;
};

class MediaOwner {
 public:
  using EngineFactory = std::function<std::expected<std::shared_ptr<media::MediaEngine>, std::string>(
      media::EngineSettings, media::EngineEvents)>;
  explicit MediaOwner(shell::EventSink emit, EngineFactory factory = {});
  ~MediaOwner();
  MediaOwner(const MediaOwner&) = delete;
  MediaOwner& operator=(const MediaOwner&) = delete;

  // Leaves the room held so far, then joins this one; the error is the reason to show. The
  // room's name and this user's identity come as the "joined" event. With a place taken before,
  // it is called off (kJoinCalledOff) when a leave or another join was placed since.
  JoinPlace place_join();
  runtime::Task<std::expected<void, std::string>> join(runtime::Runtime& rt, JoinRequest request,
                                                       std::optional<JoinPlace> place = std::nullopt);
  // Leaves the room and stops the engine; nothing when no room is joined.
  runtime::Task<> leave();
  // The microphone on or off; answers whether it is on now (on is refused while the room does
  // not allow it, and undeafens).
  runtime::Task<std::expected<bool, std::string>> set_microphone(bool on);
  // Deafens or undeafens; answers whether the microphone is on now.
  runtime::Task<std::expected<bool, std::string>> set_deafened(bool deafened);
  // One participant's playback volume, 0 to 2.
  std::expected<void, std::string> set_volume(const std::string& identity, double volume);
  // Applies changed media settings to the joined room at once: the engine rebuilds only what
  // changed (the microphone's capture for its device or processing, the output's device). The
  // error is the device's text; what failed stays as it was. Changes take effect in the order
  // asked; `placed` is called once this one has its place among the room's operations, before
  // a device opens: a mute, leave or share meanwhile does not wait for it.
  runtime::Task<std::expected<void, std::string>> set_capture(CaptureChoice choice, std::function<void()> placed = {});
  // Starts or stops handing the page one participant's camera or screen ("camera", "screen");
  // the user's own for an empty identity.
  std::expected<void, std::string> watch_video(const std::string& identity, const std::string& source, bool on);
  // Shares the user's camera or screen ("camera", "screen") with the room, or stops; the error is
  // the device's text. `placed` is called once the share has its place among the room's
  // operations, before it waits for the device or the user's pick of a screen. The camera's
  // shares never wait for the screen's; the screen shared while its share is still starting
  // (the user has not picked yet) is refused at once (kScreenStarting), and the screen's "off"
  // then closes the dialog: the share that waited for it ends, and nothing is shared.
  runtime::Task<std::expected<void, std::string>> share_video(std::string source, bool on,
                                                              std::function<void()> placed = {});

  OwnerState state() const;

 private:
  struct Room;
  void on_room_event(std::uint64_t generation, media::RoomEvent event);
  void on_encoded_frame(std::uint64_t generation, media::EncodedFrame frame);
  void on_own_frame(std::uint64_t generation, media::VideoKind kind, media::EncodedFrame frame);
  // Hands a frame of a watched video (whose, screen?) to the page once it can be decoded; `ask`
  // asks its sender for a key frame.
  void deliver(Room& room, const std::pair<std::string, bool>& whose, const media::EncodedFrame& frame,
               const std::function<void()>& ask);
  void emit(const MediaEvent& event) const;
  // Closes the desktop's dialog of a screen share still starting; nothing when none is.
  void call_off_screen_pick();
  runtime::Task<> end_room();
  std::shared_ptr<Room> current() const;

  shell::EventSink emit_;
  EngineFactory factory_;
  runtime::AsyncMutex ops_;  // one join, leave or mute at a time
  // one share of each source at a time, apart from the above: by screen?
  std::array<runtime::AsyncMutex, 2> shares_;
  runtime::AsyncMutex capture_;  // one change of the media settings at a time, in order
  mutable std::mutex mutex_;     // guards the four below
  std::shared_ptr<Room> room_;
  std::uint64_t generation_ = 0;
  std::uint64_t places_ = 0;      // the last join or leave placed
  bool screen_starting_ = false;  // a screen share's "on" is under way
};

// The texts the commands answer with when no room is joined, or a volume is out of range.
inline constexpr std::string_view kNotInRoom = "음성 채널에 연결되어 있지 않습니다.";
// A join a leave or another join came after while it waited.
inline constexpr std::string_view kJoinCalledOff = "음성 채널 연결이 취소되었습니다.";
// The screen asked for again while its share is still starting (the user's pick is open).
inline constexpr std::string_view kScreenStarting = "화면 공유를 시작하는 중입니다.";

}  // namespace qm::desktop::media_room
