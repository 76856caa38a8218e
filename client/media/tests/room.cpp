/*
 * Runs two media engines over a loopback peer connection pair and measures what arrives by the
 * strength of single tones. Engine callbacks append to a Heard under its mutex, and the accessors
 * copy out under the same lock, so the tone checks compute without holding up the callbacks. Room
 * creates engines and connections; connect() attaches the receiver, trades descriptions, then
 * waits for the connected flag. The callbacks hold a bare pointer to their Heard, which must
 * therefore outlive the engine.
 */
#include "room.hpp"

#include <algorithm>

#include "tests/support/run_on.hpp"

namespace qm::media::testing {

// Goertzel filter: one pass yields the squared magnitude at `hz`, scaled by 2/N to a peak
// amplitude. A sine peaking at 16384 over 9600 samples has magnitude near 2400, giving 2 * 2400 /
// 9600 = 0.5.
double amplitude_at(const std::vector<std::int16_t>& samples, double hz) {
  if (samples.empty()) return 0.0;
  double k = 2.0 * std::cos(2.0 * std::numbers::pi * hz / sample_rate);
  double s1 = 0, s2 = 0;
  for (auto sample : samples) {
    double s0 = sample / 32768.0 + k * s1 - s2;
    s2 = s1;
    s1 = s0;
  }
  double power = s1 * s1 + s2 * s2 - k * s1 * s2;
  // Rounding can push a power near zero below it, and the square root would then be NaN.
  return 2.0 * std::sqrt(std::max(power, 0.0)) / double(samples.size());
}

EngineEvents Heard::events(bool microphone) {
  EngineEvents e;
  e.track = [this](RemoteTrack t) {
    std::lock_guard lock(mutex);
    tracks.push_back(std::move(t));
  };
  e.video_frame = [this](VideoFrame f) {
    std::lock_guard lock(mutex);
    frames.push_back(std::move(f));
    ++frame_count;
    // Only four frames are kept, so counting arrivals needs frame_count, which trimming leaves
    // alone.
    if (frames.size() > 4) frames.erase(frames.begin());
  };
  e.encoded_frame = [this](EncodedFrame f) {
    std::lock_guard lock(mutex);
    if (encoded.size() < 8) encoded.push_back(std::move(f));
  };
  e.own_frame = [this](VideoKind, EncodedFrame f) {
    std::lock_guard lock(mutex);
    own_frames.push_back(f.keyframe);
  };
  e.device_error = [this](DeviceError d) {
    std::lock_guard lock(mutex);
    errors.push_back(std::move(d));
  };
  (microphone ? e.microphone : e.playback) = [this](std::span<const std::int16_t> block) {
    std::lock_guard lock(mutex);
    samples.insert(samples.end(), block.begin(), block.end());
    played += block.size();
    // At 48 kHz this is 72000 samples. Trimming waits for more than 144000, so the front of the
    // vector is not shifted on every block.
    constexpr std::size_t keep = sample_rate * 3 / 2;
    if (samples.size() > 2 * keep) samples.erase(samples.begin(), samples.end() - keep);
  };
  return e;
}

// Gives exactly `count` samples or none; callers take an empty result as too little sound so far.
std::vector<std::int16_t> Heard::last(std::size_t count) {
  std::lock_guard lock(mutex);
  if (samples.size() < count) return {};
  return {samples.end() - static_cast<std::ptrdiff_t>(count), samples.end()};
}

std::vector<RemoteTrack> Heard::tracks_now() {
  std::lock_guard lock(mutex);
  return tracks;
}

std::optional<VideoFrame> Heard::latest_frame() {
  std::lock_guard lock(mutex);
  if (frames.empty()) return std::nullopt;
  return frames.back();
}

std::size_t Heard::frames_so_far() {
  std::lock_guard lock(mutex);
  return frame_count;
}

std::size_t Heard::played_so_far() {
  std::lock_guard lock(mutex);
  return played;
}

std::vector<bool> Heard::own_so_far() {
  std::lock_guard lock(mutex);
  return own_frames;
}

namespace {
// At 48 kHz, 9600 samples hold 88 whole cycles of 440 Hz and 176 of 880 Hz, so neither tone leaks
// into the other's measurement.
constexpr std::size_t window = sample_rate / 5;
}

bool hears(Heard& heard, double hz, double other_hz, double min_amplitude) {
  auto block = heard.last(window);
  double at = amplitude_at(block, hz);
  return at >= min_amplitude && at > 4 * amplitude_at(block, other_hz);
}

bool silent_at(Heard& heard, double hz) {
  auto block = heard.last(window);
  // An empty block does not count as silence: nothing has been measured yet.
  return !block.empty() && amplitude_at(block, hz) < 0.005;
}

std::optional<double> steady_amplitude(Heard& heard, double hz) {
  auto block = heard.last(2 * window);
  if (block.empty()) return std::nullopt;
  auto middle = block.begin() + static_cast<std::ptrdiff_t>(window);
  double before = amplitude_at({block.begin(), middle}, hz);
  double now = amplitude_at({middle, block.end()}, hz);
  // Relative to the larger value: 0.200 then 0.205 passes (0.005 against 0.01025), 0.200 then
  // 0.220 does not. Two zeros count as steady.
  if (std::abs(now - before) > 0.05 * std::max(now, before)) return std::nullopt;
  return now;
}

namespace {

webrtc::PeerSettings loopback() {
  webrtc::PeerSettings s;
  s.udp_bind = {"127.0.0.1:0"};
  s.tcp_bind = {"127.0.0.1:0"};
  return s;
}

// The callbacks share ownership of the flags, so a late event does not depend on the Room still
// existing.
webrtc::PeerEvents watch(std::shared_ptr<Room::Flags> flags, bool offerer) {
  webrtc::PeerEvents e;
  e.gathering = [flags, offerer](bool complete) {
    if (complete) (offerer ? flags->offerer_gathered : flags->answerer_gathered) = true;
  };
  e.state = [flags](webrtc::ConnectionState state) {
    if (state == webrtc::ConnectionState::Connected) flags->connected = true;
  };
  return e;
}

// Waits at most 100 * 50 ms = 5 s; the last load still counts a flag set during the final sleep.
runtime::Task<bool> gathered(const std::atomic<bool>& flag) {
  for (int i = 0; i < 100 && !flag; ++i) co_await runtime::sleep_for(50ms);
  co_return flag.load();
}

runtime::Task<bool> negotiate(Room& room) {
  using webrtc::SdpType;
  auto offer = co_await room.offerer->create_offer();
  if (!offer || !co_await room.offerer->set_local_description(SdpType::Offer, *offer)) co_return false;
  if (!co_await gathered(room.flags->offerer_gathered)) co_return false;
  // Read back after gathering, since the text from create_offer was made before the candidates
  // were known.
  auto offer_text = room.offerer->local_description();
  if (!offer_text || !co_await room.answerer->set_remote_description(SdpType::Offer, *offer_text)) co_return false;
  auto answer = co_await room.answerer->create_answer();
  if (!answer || !co_await room.answerer->set_local_description(SdpType::Answer, *answer)) co_return false;
  if (!co_await gathered(room.flags->answerer_gathered)) co_return false;
  auto answer_text = room.answerer->local_description();
  if (!answer_text) co_return false;
  co_return (co_await room.offerer->set_remote_description(SdpType::Answer, *answer_text)).has_value();
}

}  // namespace

// A failed create leaves its pointer null, which connect() reports as false. With a given sender,
// sent_side records nothing.
Room::Room(EngineSettings receiving, std::shared_ptr<MediaEngine> sending) : sender(std::move(sending)) {
  if (!sender)
    if (auto e = MediaEngine::create(quiet(), sent_side.events(true))) sender = *e;
  if (auto e = MediaEngine::create(std::move(receiving), heard.events())) receiver = *e;
  if (auto pc = webrtc::PeerConnection::create(rt, loopback(), watch(flags, true))) offerer = *pc;
  if (auto pc = webrtc::PeerConnection::create(rt, loopback(), watch(flags, false))) answerer = *pc;
}

Room::~Room() {
  if (sender) sender->stop();
  if (receiver) receiver->stop();
  // The Room is passed as a parameter because a coroutine's frame keeps parameters but not a
  // lambda's captures.
  qm::testing::run_on(rt, [](Room* self) -> runtime::Task<bool> {
    if (self->offerer) co_await self->offerer->close();
    if (self->answerer) co_await self->answerer->close();
    co_return true;
  }(this));
}

bool Room::connect() {
  if (!sender || !receiver || !offerer || !answerer) return false;
  // Attached before negotiation, so the receiver is in place when the offer brings its tracks.
  // Nothing here attaches the sender to the offerer; the caller does that first.
  if (!receiver->receive(*answerer)) return false;
  if (!qm::testing::run_on(rt, negotiate(*this))) return false;
  return eventually([this] { return flags->connected.load(); }, 10s);
}

}  // namespace qm::media::testing
