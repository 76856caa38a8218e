#pragma once
// A joined media room: the signalling WebSocket to the media server, the publisher connection
// that carries the engine's microphone (and camera), and the subscriber connection on which the server sends
// the others' tracks, which the engine plays and decodes. No GStreamer or protocol type appears here.
//
//   auto room = co_await RoomSession::join(rt, engine, {.url = url, .token = token}, on_event);
//   co_await (*room)->set_muted(true);
//   co_await (*room)->leave();
//
// Events are handed to `on_event` on the session's own strand, in the order they happened; a
// handler must not wait for the session. The token is never written to a log or an event.
//
// A lost connection (the signalling closed or failed, or the server stopped answering) is
// Reconnecting, then Reconnected: while both peer connections are up, the signalling is resumed
// around them and every track goes on; when the server no longer knows the session (or the
// media failed too), after a new join with both connections made again. When every attempt
// fails, Disconnected with the reason of the loss. Bad signalling ends the session at once.

#include <chrono>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "media/engine.hpp"
#include "runtime/runtime.hpp"

namespace qm::media {

struct RoomOptions {
  std::string url;    // "wss://HOST:PORT", or "ws://HOST:PORT" on this machine ("/rtc" is added)
  std::string token;  // the access token of the join
  Microphone microphone;
  std::optional<VideoSource> camera;  // a camera (or a test pattern) published beside the microphone
  bool muted = false;                 // join with the microphone muted
  bool video_on_demand = false;       // receive video only as set_video_wanted asks, else all of it
  // The wait before each attempt to join again once the connection is lost; none: a loss ends
  // the session.
  std::vector<std::chrono::milliseconds> reconnect_waits{
      std::chrono::milliseconds(0),    std::chrono::milliseconds(300),  std::chrono::milliseconds(1200),
      std::chrono::milliseconds(2700), std::chrono::milliseconds(4800), std::chrono::milliseconds(7000)};
  // Where a loopback server's development certificate is found; empty: the system's roots only.
  std::filesystem::path base_folder;
};

namespace room_event {
struct Joined {
  std::string room;
  std::string identity;
};
struct Participant {
  std::string identity;
  std::string name;
  bool present = true;  // false: they left
};
struct Track {
  std::string identity;  // whose track it is
  std::string mid;
  TrackKind kind = TrackKind::Audio;
  bool subscribed = true;  // false: it ended
  bool screen = false;     // a screen share's video or sound, else a camera or microphone
};
struct Speaking {
  std::string identity;
  bool speaking = true;
};
// Whether a participant's microphone, camera and screen share are published and unmuted; told on
// first sight and on change.
struct MicrophoneState {
  std::string identity;
  bool on = false;
  bool camera = false;
  bool screen = false;
  bool operator==(const MicrophoneState&) const = default;
};
// The connection was lost; the session tries to resume it, else to join again. What the
// session sends meanwhile waits for the resumed connection.
struct Reconnecting {};
// Resumed: the tracks went on throughout. Or joined again: the others' tracks ended (told
// before), the others present are told anew (those gone as Participant events), their tracks
// arrive again.
struct Reconnected {};
struct Disconnected {
  std::string reason;    // empty after our own leave
  bool removed = false;  // the room put this participant out
};
}  // namespace room_event

using RoomEvent = std::variant<room_event::Joined, room_event::Participant, room_event::Track, room_event::Speaking,
                               room_event::MicrophoneState, room_event::Reconnecting, room_event::Reconnected,
                               room_event::Disconnected>;

class RoomSession {
 public:
  // Connects, joins and starts publishing; fails with a readable reason (the server's refusal,
  // an unreachable address, signalling that is malformed or too large) before the join is
  // answered. Later failures end the session with a Disconnected event.
  static runtime::Task<std::expected<std::shared_ptr<RoomSession>, std::string>> join(
      runtime::Runtime& rt, std::shared_ptr<MediaEngine> engine, RoomOptions options,
      std::function<void(RoomEvent)> on_event);
  ~RoomSession();
  RoomSession(const RoomSession&) = delete;
  RoomSession& operator=(const RoomSession&) = delete;

  // Mutes or unmutes the published microphone: the engine sends silence, the room is told.
  runtime::Task<> set_muted(bool muted);
  // Turns our camera (`screen` false) or screen share on with `source`, or off with none. The
  // first time on publishes its track: the room is asked to take it, and the publisher
  // connection is offered again. Off closes the device and mutes the track; on again opens the
  // device anew. A device that fails is the error, and the track stays as it was. A screen share
  // with `sound` sends what the system plays as a second track (off and on with the share); a
  // system whose sound cannot be taken shares the screen without it.
  runtime::Task<std::expected<void, DeviceError>> set_video(bool screen, std::optional<VideoSource> source);
  // Closes the desktop's dialog of a screen share still waiting for the user's pick: that share
  // ends with the screen's error and shares nothing. Nothing when no pick is open.
  void call_off_pick();
  // Receives one participant's camera (or screen share) from now on, or no longer. Sound is
  // always received; video only while asked for, as the participant publishes it.
  void set_video_wanted(const std::string& identity, bool screen, bool on);
  // Says goodbye to the room, closes both connections and the signalling; the engine stays
  // the caller's. Further calls do nothing.
  runtime::Task<> leave();
  bool connected() const;

  struct Impl;
  explicit RoomSession(std::shared_ptr<Impl> impl);

 private:
  std::shared_ptr<Impl> impl_;
};

}  // namespace qm::media
