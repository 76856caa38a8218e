#pragma once
// The media of a voice room: the microphone, camera and screen sent on a peer connection, and
// every remote track received on one, decoded, mixed and played. No GStreamer type appears
// here; the stack stays inside the .cpp files.
//
//   auto engine = MediaEngine::create(settings, events);
//   (*engine)->publish_audio(*publisher, Microphone{});     // before the publisher's offer
//   (*engine)->set_microphone(true);                          // it starts off
//   (*engine)->receive(*subscriber);                          // before the subscriber's answer
//   (*engine)->bind_track(mid, identity);                     // once signalling names the owner
//   (*engine)->set_peer(identity, {.volume = 1.5});
//   (*engine)->publish_video(*publisher, {.kind = VideoKind::Screen});  // mid-call: offer again
//   (*engine)->publish_screen_sound(*publisher);               // what the system plays, beside it
//   (*engine)->close_video(VideoKind::Screen);                // stopped: the device closes
//   (*engine)->close_screen_sound();
//
// Each source runs in a capture pipeline of its own, so that choosing another device, switching
// the sound processing or a failing device never touches the connection; the remote sound is
// mixed in one playback pipeline with the echo canceller's far-end probe. Events arrive on the
// stack's threads and must return at once, without calling the engine.

#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "media/controls.hpp"
#include "media/errors.hpp"
#include "webrtc/peer.hpp"

namespace qm::media {

// Sound is mixed, played and handed out as 48 kHz mono signed 16-bit samples.
inline constexpr int sample_rate = 48'000;

struct Processing {
  bool noise_suppression = true;
  bool echo_cancellation = true;
  bool auto_gain_control = true;
  bool operator==(const Processing&) const = default;
};

struct Microphone {
  std::string device;             // a device id from list_devices(); empty: the system's default
  std::optional<double> tone_hz;  // a sine tone of this frequency instead of a device
};

enum class VideoKind { Camera, Screen, Pattern };

class ScreenCast;  // media/portal.hpp

struct VideoSource {
  VideoKind kind = VideoKind::Camera;
  std::string device;  // a camera's id (empty: the first one) or an X display (empty: $DISPLAY)
  int width = 1280;
  int height = 720;
  int fps = 30;
  bool sound = true;  // a screen share: the system's sound goes beside it (RoomSession::set_video)
  // A screen share: the stream the desktop's portal opened (Wayland); none: the X display.
  std::shared_ptr<ScreenCast> cast;
};

// The sound of a screen share: what the system plays, taken from an output's monitor, less what
// an engine that plays to the device plays there itself (the room).
struct ScreenSound {
  std::string device;  // a monitor source; empty: the monitor of the system's default output
};

enum class TrackKind { Audio, Video };

struct RemoteTrack {
  std::string mid;  // the media section that carries it
  TrackKind kind = TrackKind::Audio;
};

struct VideoFrame {
  std::string mid;
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgba;  // width * height * 4 bytes, rows top to bottom
};

// One remote video frame as it was sent (VP8), for a decoder outside the engine.
struct EncodedFrame {
  std::string mid;
  bool keyframe = false;
  std::uint64_t timestamp_us = 0;  // presentation time on the receiving pipeline's clock
  std::vector<std::uint8_t> data;
};

// A track added to a connection, as its offer names it ("a=ssrc:SSRC msid:STREAM TRACK_ID").
struct PublishedTrack {
  std::string track_id;
  std::uint32_t ssrc = 0;
};

struct EngineSettings {
  std::string audio_output;    // an output device id; empty: the system's default
  bool play_to_device = true;  // false: the mix is paced by the clock and only handed to `playback`
  bool decode_video = true;    // false: remote video is handed out encoded (`encoded_frame`)
  Processing processing;
  // How long a capture device may take to open before it counts as failed (its opening goes on
  // and is let go of once it returns).
  std::chrono::milliseconds open_limit = std::chrono::seconds(3);
};

struct EngineEvents {
  std::function<void(RemoteTrack)> track;
  std::function<void(VideoFrame)> video_frame;
  std::function<void(EncodedFrame)> encoded_frame;
  // Each frame of one of our own published videos as it is sent (VP8; no mid), for a preview.
  std::function<void(VideoKind, EncodedFrame)> own_frame;
  std::function<void(DeviceError)> device_error;
  // The mixed remote sound as it plays, every block of samples.
  std::function<void(std::span<const std::int16_t>)> playback;
  // The microphone's own sound as it is sent (processed; silence while off), every block.
  std::function<void(std::span<const std::int16_t>)> microphone;
};

class MediaEngine {
 public:
  static std::expected<std::shared_ptr<MediaEngine>, std::string> create(EngineSettings settings, EngineEvents events);
  ~MediaEngine();
  MediaEngine(const MediaEngine&) = delete;
  MediaEngine& operator=(const MediaEngine&) = delete;

  // Adds the microphone's track to a connection, before its first offer. The microphone starts
  // off; a failing device is reported through `device_error` and as the error here.
  std::expected<PublishedTrack, DeviceError> publish_audio(webrtc::PeerConnection& peer, Microphone microphone);
  // Adds a camera or screen track to a connection: before its first offer, or later with a new
  // offer made after. One camera (a device or the pattern) and one screen. The device
  // opens first; one that fails adds nothing.
  std::expected<PublishedTrack, DeviceError> publish_video(webrtc::PeerConnection& peer, VideoSource source);
  // Adds the screen share's sound as a track of its own to a connection, like publish_video; it
  // sends until close_screen_sound. One at a time.
  std::expected<PublishedTrack, DeviceError> publish_screen_sound(webrtc::PeerConnection& peer, ScreenSound sound = {});
  // Opens the published screen sound's monitor again (the share is on again).
  std::expected<void, DeviceError> reopen_screen_sound();
  void close_screen_sound();
  // Plays every remote audio track and decodes every remote video track that arrives on this
  // connection; call before its remote description is set.
  std::expected<void, std::string> receive(webrtc::PeerConnection& peer);

  // The microphone on or off (off sends silence). Turning it on while deafened undeafens;
  // refused while the room does not allow it. Returns whether it is on now.
  bool set_microphone(bool on);
  void set_microphone_allowed(bool allowed);
  void set_deafened(bool deafened);
  Controls controls() const;

  // Chooses another capture device, or a tone; applied at once.
  std::expected<void, DeviceError> switch_microphone(Microphone microphone);
  std::expected<void, DeviceError> switch_video(VideoSource source);
  std::expected<void, DeviceError> switch_output(std::string device);
  // Closes a published source's device: its track stays on the connection and sends nothing
  // until switch_microphone or switch_video opens a source again.
  void close_microphone();
  void close_video(VideoKind kind);
  // Noise suppression, echo cancellation and gain control for the live microphone.
  std::expected<void, DeviceError> set_processing(Processing processing);

  // Names the participant a remote track belongs to; its sound then plays at that
  // participant's gain.
  void bind_track(const std::string& mid, const std::string& identity);
  void set_peer(const std::string& identity, PeerAudio audio);
  // A remote track that ended (its publisher left, or the connection that carried it was
  // replaced) leaves the mix; a track that arrives again under the same mid replaces it too.
  void drop_track(const std::string& mid);
  // Asks the sender of a remote video track handed out encoded for a key frame, so that a
  // decoder that starts now has one to start from; nothing for another track.
  void request_keyframe(const std::string& mid);
  // Has the encoder of one of our own videos make a key frame next (a preview that starts now
  // starts from it; the others' decoders get it too).
  void request_own_keyframe(VideoKind kind);
  // The loudness of one remote audio track's last block, 0 to 1 (root mean square).
  double track_level(const std::string& mid) const;

  // Stops every pipeline of the engine (the connections stay the caller's).
  void stop();

  struct Impl;
  explicit MediaEngine(std::unique_ptr<Impl> impl);

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace qm::media
