#pragma once
// Two media engines on loopback: a sending side whose connection offers, and a receiving side
// that answers and records what it plays. Candidates travel inside the descriptions (gathering
// runs to its end first), as no signalling server is involved.

#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <memory>
#include <mutex>
#include <numbers>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "media/engine.hpp"
#include "runtime/runtime.hpp"
#include "tests/support/eventually.hpp"
#include "webrtc/peer.hpp"

namespace qm::media::testing {

using namespace std::chrono_literals;

// The tones the tests send, apart enough to tell apart in 200 ms.
inline constexpr double low_hz = 440.0;
inline constexpr double high_hz = 880.0;

// The amplitude (0 to 1) of the component at `hz` in a block of 48 kHz samples (Goertzel).
double amplitude_at(const std::vector<std::int16_t>& samples, double hz);

// What a receiving engine played: the last seconds of its mix, its tracks and its frames.
struct Heard {
  std::mutex mutex;
  std::vector<std::int16_t> samples;  // the most recent second or so
  std::vector<RemoteTrack> tracks;
  std::vector<VideoFrame> frames;  // the latest few
  std::size_t frame_count = 0;
  std::vector<EncodedFrame> encoded;  // the first few
  std::vector<DeviceError> errors;
  std::size_t played = 0;        // samples played (or sent) in all
  std::vector<bool> own_frames;  // our own published videos' frames as sent: whether each is a key frame

  // Records the engine's playback, or with `microphone` its own microphone as it is sent.
  EngineEvents events(bool microphone = false);
  std::vector<std::int16_t> last(std::size_t count);
  std::vector<RemoteTrack> tracks_now();
  std::optional<VideoFrame> latest_frame();
  std::size_t frames_so_far();
  std::size_t played_so_far();
  std::vector<bool> own_so_far();
};

// Polls `condition` until it holds or `limit` passes; true when it held. The checks of what was
// heard take a spectrum each, so they are polled every 50 ms.
inline bool eventually(const std::function<bool()>& condition, std::chrono::milliseconds limit = 20s) {
  return qm::testing::eventually(condition, limit, 50ms);
}

// The tone at `hz` is in the last 200 ms of what was played (at least `min_amplitude`), and
// clearly stronger than at `other_hz`.
bool hears(Heard& heard, double hz, double other_hz, double min_amplitude = 0.05);
// Nothing at `hz` in the last 200 ms.
bool silent_at(Heard& heard, double hz);
// The amplitude at `hz` once it holds steady: the last 200 ms and the 200 ms before them agree
// within 5 %. None while it still changes (a tone coming in, a change of volume on its way, a
// gap in playback).
std::optional<double> steady_amplitude(Heard& heard, double hz);

class Room {
 public:
  // The receiver plays as `receiving` says; by default to no device, paced by the clock. The
  // sender is a new engine, or one given (of another room).
  explicit Room(EngineSettings receiving = quiet(), std::shared_ptr<MediaEngine> sending = nullptr);
  ~Room();

  static EngineSettings quiet() { return {.play_to_device = false, .processing = {false, false, false}}; }

  // Connects the sender's offering connection to the receiver's answering one, once the
  // sender's tracks are published. False when the connection does not come up.
  bool connect();

  runtime::Runtime rt{1, 2};
  Heard sent_side;  // what the sender's engine reports: its microphone, its device errors
  Heard heard;      // what the receiver plays
  std::shared_ptr<MediaEngine> sender;
  std::shared_ptr<MediaEngine> receiver;
  std::shared_ptr<webrtc::PeerConnection> offerer;
  std::shared_ptr<webrtc::PeerConnection> answerer;

  struct Flags {
    std::atomic<bool> offerer_gathered{false}, answerer_gathered{false}, connected{false};
  };
  std::shared_ptr<Flags> flags = std::make_shared<Flags>();
};

}  // namespace qm::media::testing
