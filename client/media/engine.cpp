// The engine's pipelines.
//
//   capture (one per source, its own pipeline and bus):
//     source → convert → [webrtcdsp] → volume (the microphone's mute) → appsink
//     an output's monitor → convert → [webrtcdsp] → appsink (a screen share's sound, without
//     what the engine itself plays there)
//   in the publishing connection's pipeline, fed from the capture's appsink:
//     appsrc → opusenc → rtpopuspay → webrtcbin        appsrc → vp8enc → rtpvp8pay → webrtcbin
//   in the receiving connection's pipeline, for each remote track:
//     webrtcbin → rtpopusdepay → opusdec → appsink → (the playback pipeline)
//     webrtcbin → rtpvp8depay → vp8dec → videoconvert → appsink → the frame callback
//   playback (one pipeline and bus), each remote track at the volume of its mixer input:
//     appsrc ─→ audiomixer (live, silence while nothing plays) → (tap) → webrtcechoprobe (the
//     microphone's) → webrtcechoprobe (the screen sound's) → sink
//
// Capture and playback own their pipelines so that a device can be swapped, or fail, without
// touching a connection; an echo canceller finds its probe of the playback by name. A capture's
// buffers are stamped again on the clock of the pipeline they enter (see Feed).

#define GST_USE_UNSTABLE_API
#include "media/engine.hpp"

#include <gst/app/app.h>
#include <gst/gst.h>
#include <gst/video/video.h>
#include <gst/webrtc/webrtc.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>
#include <utility>

#include "media/devices.hpp"
#include "media/portal.hpp"
#include "media/stack.hpp"
#include "runtime/log.hpp"

namespace qm::media {

namespace {

constexpr std::string_view log_target = "qm_client::media";
constexpr const char* pcm_caps = "audio/x-raw,format=S16LE,layout=interleaved,rate=48000,channels=1";
constexpr int opus_payload = 111;
// The engine's sound moves in blocks of one Opus frame (20 ms): the encoder takes nothing
// sooner, and a smaller block only wakes every element of a pipeline twice as often.
constexpr GstClockTime sound_block = 20 * GST_MSECOND;
const std::string samples_per_block = std::to_string(sample_rate * sound_block / GST_SECOND);
const std::string block_us = std::to_string(sound_block / GST_USECOND);
constexpr int vp8_payload = 96;

using Props = std::initializer_list<std::pair<const char*, std::string>>;

// Sets an element's properties given as text, each parsed by the property's own type.
GstElement* with_props(GstElement* element, Props props) {
  if (!element) return nullptr;
  for (const auto& [name, value] : props) gst_util_set_object_arg(G_OBJECT(element), name, value.c_str());
  return element;
}

// One element with its properties.
GstElement* make(const char* factory, Props props = {}) {
  return with_props(gst_element_factory_make(factory, nullptr), props);
}

// Adds the elements to the bin, links them in order and brings them to the bin's state. A
// missing element (null) fails the whole chain before anything is added.
bool add_chain(GstElement* bin, const std::vector<GstElement*>& chain) {
  bool complete = true;
  for (GstElement* e : chain) complete = complete && e;
  if (!complete) {
    for (GstElement* e : chain)
      if (e) gst_object_unref(gst_object_ref_sink(e));
    return false;
  }
  for (GstElement* e : chain) gst_bin_add(GST_BIN(bin), e);
  GstElement* previous = nullptr;
  for (GstElement* e : chain) {
    if (previous && !gst_element_link(previous, e)) return false;
    previous = e;
  }
  for (GstElement* e : chain) gst_element_sync_state_with_parent(e);
  return true;
}

struct PipelineStop {
  void operator()(GstElement* pipeline) const {
    gst_element_set_state(pipeline, GST_STATE_NULL);
    gst_object_unref(pipeline);
  }
};
using Pipeline = std::unique_ptr<GstElement, PipelineStop>;

using ElementRef = std::shared_ptr<GstElement>;

ElementRef ref(GstElement* element) {
  return ElementRef(GST_ELEMENT(gst_object_ref(element)), [](GstElement* e) { gst_object_unref(e); });
}

// The first error a pipeline's bus reported, as a device error of the device it serves.
// While the pipeline starts, its error is only kept, for start() to return; later ones are
// reported.
struct BusState {
  DeviceWord word = DeviceWord::Microphone;
  std::function<void(DeviceError)> report;
  std::mutex mutex;
  std::condition_variable changed;
  std::optional<DeviceError> first;  // guarded by mutex, as are the flags
  bool starting = true;
  bool flowing = false;

  void mark_flowing() {
    {
      std::lock_guard lock(mutex);
      if (flowing) return;
      flowing = true;
    }
    changed.notify_all();
  }
};

GstBusSyncReply on_bus(GstBus*, GstMessage* message, gpointer p) {
  if (GST_MESSAGE_TYPE(message) != GST_MESSAGE_ERROR) return GST_BUS_DROP;
  auto& state = *static_cast<BusState*>(p);
  GError* err = nullptr;
  gst_message_parse_error(message, &err, nullptr);
  std::string text = err && err->message ? err->message : "unknown";
  Failure failure = err ? classify(g_quark_to_string(err->domain), err->code, text) : Failure::Other;
  if (err) g_error_free(err);
  DeviceError error{state.word, failure, text};
  runtime::log(runtime::LogLevel::Warn, log_target, "media: a device failed", {{"error", text}});
  bool report = false;
  {
    std::lock_guard lock(state.mutex);
    if (!state.first) {
      state.first = error;
      report = !state.starting;
    }
  }
  state.changed.notify_all();
  if (report && state.report) state.report(error);
  return GST_BUS_DROP;
}

// How long a device may take to open (its pipeline's change to playing) before it counts as failed.
constexpr auto kOpenLimit = std::chrono::seconds(3);

// A pipeline's change to playing, on a thread of its own. A pipeline given up on while it
// changes is left here (its bus state after it), stopped and let go of when the change returns.
struct StateChange {
  struct Left {
    std::unique_ptr<BusState> bus;
    Pipeline pipeline;  // stopped first, while its bus state is still there
  };
  std::mutex mutex;
  std::condition_variable changed;
  bool done = false;  // guarded by mutex, as are the two below
  GstStateChangeReturn result = GST_STATE_CHANGE_FAILURE;
  Left left;
};

// A pipeline of the engine's own with its bus read for errors.
struct OwnPipeline {
  Pipeline pipeline;
  std::unique_ptr<BusState> bus;

  std::chrono::milliseconds open_limit = kOpenLimit;

  OwnPipeline(DeviceWord word, std::function<void(DeviceError)> report, std::chrono::milliseconds limit = kOpenLimit)
      : pipeline(gst_pipeline_new(nullptr)), bus(std::make_unique<BusState>()), open_limit(limit) {
    bus->word = word;
    bus->report = std::move(report);
    GstBus* b = gst_pipeline_get_bus(GST_PIPELINE(pipeline.get()));
    gst_bus_set_sync_handler(b, on_bus, bus.get(), nullptr);
    gst_object_unref(b);
  }

  // Starts the pipeline and waits until its first buffer reaches the end (mark_flowing) or it
  // fails: a device that cannot open fails here with its error. A device slower than the
  // allowance counts as started; its later error is reported. A device whose opening does not
  // return within its open limit (pipewiresrc on a dead PipeWire connection never does) fails too:
  // the opening goes on on a thread of its own, which then stops and lets go of the pipeline.
  std::expected<void, DeviceError> start(std::chrono::milliseconds allowance = std::chrono::milliseconds(2000)) {
    auto change = std::make_shared<StateChange>();
    std::thread([change, element = GST_ELEMENT(gst_object_ref(pipeline.get()))] {
      GstStateChangeReturn result = gst_element_set_state(element, GST_STATE_PLAYING);
      gst_object_unref(element);
      StateChange::Left left;
      {
        std::lock_guard lock(change->mutex);
        change->result = result;
        change->done = true;
        left = std::move(change->left);
      }
      change->changed.notify_all();
    }).detach();
    {
      std::unique_lock lock(change->mutex);
      if (!change->changed.wait_for(lock, open_limit, [&] { return change->done; })) {
        runtime::log(runtime::LogLevel::Warn, log_target, "media: a device did not open in time");
        DeviceWord word = bus->word;
        change->left = {std::move(bus), std::move(pipeline)};
        return std::unexpected(DeviceError{word, Failure::Other, "the device did not open in time"});
      }
    }
    bool failed = change->result == GST_STATE_CHANGE_FAILURE;
    std::unique_lock lock(bus->mutex);
    if (!failed) bus->changed.wait_for(lock, allowance, [&] { return bus->first || bus->flowing; });
    bus->starting = false;
    if (bus->first) return std::unexpected(*bus->first);
    if (failed) return std::unexpected(DeviceError{bus->word, Failure::Other, "the pipeline cannot start"});
    return {};
  }

  // Stops it first, while the bus state is still there.
  ~OwnPipeline() { pipeline.reset(); }
  OwnPipeline(OwnPipeline&&) = default;
  OwnPipeline& operator=(OwnPipeline&&) = default;
};

// An element's running time once it plays; none before. While a pipeline starts, each element
// has the pipeline's clock before its base time, and the running time read then is the clock's
// own time: a buffer stamped with it lies hours ahead, and the connection then sends nothing of
// the track, though it connects.
GstClockTime playing_time(GstElement* element) {
  GST_OBJECT_LOCK(element);
  bool playing = GST_STATE(element) == GST_STATE_PLAYING;
  GST_OBJECT_UNLOCK(element);
  return playing ? gst_element_get_current_running_time(element) : GST_CLOCK_TIME_NONE;
}

// An appsrc fed with the buffers of another pipeline. Each buffer is stamped on the clock of
// the appsrc's pipeline, right after the one before, so that a burst (a jitter buffer letting
// go of several packets at once) still plays as continuous sound; the stamps start again from
// now when they fall behind or run too far ahead. Buffers that come before the appsrc plays
// are dropped: a live connection takes only sound of the present.
struct Feed {
  ElementRef appsrc;  // none until attached: a source opened before its connection's branch
  std::mutex mutex;
  GstClockTime next = GST_CLOCK_TIME_NONE;  // guarded by mutex, as is appsrc once shared

  static constexpr GstClockTime behind = 60 * GST_MSECOND;
  static constexpr GstClockTime ahead = 200 * GST_MSECOND;
  static constexpr GstClockTime fallback_duration = 20 * GST_MSECOND;

  void attach(GstElement* element) {
    std::lock_guard lock(mutex);
    appsrc = ref(element);
  }

  void push(GstBuffer* buffer) {
    ElementRef src;
    {
      std::lock_guard lock(mutex);
      src = appsrc;
    }
    if (!src) return;
    GstClockTime now = playing_time(src.get());
    if (!GST_CLOCK_TIME_IS_VALID(now)) return;
    GstClockTime duration = GST_BUFFER_DURATION_IS_VALID(buffer) ? GST_BUFFER_DURATION(buffer) : fallback_duration;
    GstClockTime pts;
    {
      std::lock_guard lock(mutex);
      if (!GST_CLOCK_TIME_IS_VALID(next) || next + behind < now || next > now + ahead) next = now;
      pts = next;
      next += duration;
    }
    GstBuffer* copy = gst_buffer_copy(buffer);
    GST_BUFFER_PTS(copy) = pts;
    GST_BUFFER_DTS(copy) = GST_CLOCK_TIME_NONE;
    GST_BUFFER_DURATION(copy) = duration;
    gst_app_src_push_buffer(GST_APP_SRC(src.get()), copy);
  }
};

std::shared_ptr<Feed> feed(GstElement* appsrc) {
  auto f = std::make_shared<Feed>();
  if (appsrc) f->appsrc = ref(appsrc);
  return f;
}

// A live appsrc that answers the latency query with a valid minimum (0), adding nothing to
// the latency of the pipeline it feeds.
GstElement* live_appsrc(const std::string& caps) {
  return make("appsrc", {{"caps", caps},
                         {"is-live", "true"},
                         {"format", "time"},
                         {"max-bytes", "2000000"},
                         {"leaky-type", "downstream"},
                         {"min-latency", "0"}});
}

GstElement* quiet_appsink(const std::string& caps) {
  return make("appsink",
              {{"caps", caps}, {"sync", "false"}, {"async", "false"}, {"max-buffers", "8"}, {"drop", "true"}});
}

// Sets one appsink's sample callback to a function object that the sink keeps.
void on_sample(GstElement* sink, std::function<void(GstSample*)> handle) {
  using Handle = std::function<void(GstSample*)>;
  GstAppSinkCallbacks callbacks{};
  callbacks.new_sample = [](GstAppSink* s, gpointer p) {
    GstSample* sample = gst_app_sink_pull_sample(s);
    if (!sample) return GST_FLOW_EOS;
    (*static_cast<Handle*>(p))(sample);
    gst_sample_unref(sample);
    return GST_FLOW_OK;
  };
  gst_app_sink_set_callbacks(GST_APP_SINK(sink), &callbacks, new Handle(std::move(handle)),
                             [](gpointer p) { delete static_cast<Handle*>(p); });
}

std::string video_caps(const VideoSource& source) {
  return "video/x-raw,format=I420,width=" + std::to_string(source.width) + ",height=" + std::to_string(source.height) +
         ",framerate=" + std::to_string(source.fps) + "/1";
}

// The published video a source serves: the camera (a device or the test pattern) or the screen.
VideoKind slot(VideoKind kind) { return kind == VideoKind::Screen ? VideoKind::Screen : VideoKind::Camera; }

DeviceWord word_of(VideoKind kind) { return kind == VideoKind::Screen ? DeviceWord::Screen : DeviceWord::Camera; }

// The source element of a capture, or none when this system cannot give one.
GstElement* audio_source(const Microphone& microphone) {
  if (microphone.tone_hz)
    return make("audiotestsrc", {{"wave", "sine"},
                                 {"freq", std::to_string(*microphone.tone_hz)},
                                 {"volume", "0.4"},
                                 {"is-live", "true"},
                                 {"samplesperbuffer", samples_per_block}});
  GstElement* src = make("pulsesrc", {{"client-name", "qm"}, {"latency-time", block_us}});
  if (src && !microphone.device.empty()) g_object_set(src, "device", microphone.device.c_str(), nullptr);
  return src;
}

// The monitor of an output: what the system plays there, as a screen share's sound.
GstElement* monitor_source(const ScreenSound& sound) {
  return make("pulsesrc", {{"client-name", "qm"},
                           {"latency-time", block_us},
                           {"device", sound.device.empty() ? "@DEFAULT_MONITOR@" : sound.device}});
}

GstElement* video_source(const VideoSource& source) {
  switch (source.kind) {
    case VideoKind::Pattern:
      return make("videotestsrc", {{"pattern", "smpte"}, {"is-live", "true"}});
    case VideoKind::Camera: {
      GstElement* src = make("v4l2src");
      if (src && !source.device.empty()) g_object_set(src, "device", source.device.c_str(), nullptr);
      return src;
    }
    case VideoKind::Screen: {
      if (source.cast)
        return make("pipewiresrc", {{"fd", std::to_string(source.cast->fd())},
                                    {"path", std::to_string(source.cast->node())},
                                    {"always-copy", "true"}});
      GstElement* src = make("ximagesrc", {{"use-damage", "false"}, {"show-pointer", "true"}});
      if (src && !source.device.empty()) g_object_set(src, "display-name", source.device.c_str(), nullptr);
      return src;
    }
  }
  return nullptr;
}

// The level of a block of samples: root mean square, 0 to 1.
double rms(std::span<const std::int16_t> samples) {
  if (samples.empty()) return 0.0;
  double sum = 0;
  for (auto s : samples) sum += double(s) * s;
  return std::sqrt(sum / double(samples.size())) / 32768.0;
}

std::atomic<unsigned> probe_counter{0};

// Drops what comes before the first key frame and asks the sender for one (the stream may join
// between two key frames, and packets sent before the connection was up are lost).
GstElement* vp8_depayloader() {
  return make("rtpvp8depay", {{"wait-for-keyframe", "true"}, {"request-keyframe", "true"}});
}

}  // namespace

// ---- the engine's shared state ----

// One source being captured, and the appsrc of the connection it feeds.
struct Capture {
  OwnPipeline own;
  GstElement* volume = nullptr;  // the microphone's mute; null for video
};

using Samples = std::function<void(std::span<const std::int16_t>)>;

// Hands the samples of a buffer of sound to `handle`.
void samples_of(GstBuffer* buffer, const Samples& handle) {
  GstMapInfo map;
  if (!gst_buffer_map(buffer, &map, GST_MAP_READ)) return;
  handle({reinterpret_cast<const std::int16_t*>(map.data), map.size / 2});
  gst_buffer_unmap(buffer, &map);
}

// A capture's samples go to the connection's appsrc (and a microphone's to `tap` too); the
// first one tells start() that the source works.
void feed_from(GstElement* sink, Capture& capture, std::shared_ptr<Feed> target, Samples tap = {}) {
  on_sample(sink, [target = std::move(target), tap = std::move(tap), bus = capture.own.bus.get()](GstSample* sample) {
    bus->mark_flowing();
    GstBuffer* buffer = gst_sample_get_buffer(sample);
    if (tap) samples_of(buffer, tap);
    target->push(buffer);
  });
}

struct Published {
  std::shared_ptr<Feed> target;  // the appsrc in the connection's pipeline
  std::unique_ptr<Capture> capture;
  ElementRef encoder;  // video: the connection's encoder, asked for key frames
};

struct RemoteAudio {
  std::string mid;
  std::shared_ptr<Feed> feed;     // the appsrc in the playback pipeline
  std::shared_ptr<GstPad> input;  // its input of the mixer, which sets its volume
  std::atomic<double> level{0.0};
};

struct Core : std::enable_shared_from_this<Core> {
  EngineSettings settings;
  EngineEvents events;
  std::string probe_name;
  std::string screen_probe_name() const { return probe_name + "-screen"; }

  mutable std::mutex mutex;  // guards everything below
  Controls controls;
  std::optional<OwnPipeline> playback;
  GstElement* mixer = nullptr;
  GstElement* output = nullptr;
  std::map<std::string, std::shared_ptr<RemoteAudio>> audio;
  std::map<std::string, std::string> owners;  // mid → identity
  std::map<std::string, ElementRef> encoded;  // mid → the appsink of a track handed out encoded
  Microphone microphone;
  std::optional<Published> mic;
  ScreenSound screen_sound_source;
  std::optional<Published> screen_sound;
  std::map<VideoKind, VideoSource> video_sources;  // by slot(), as is video
  std::map<VideoKind, Published> video;
  bool stopped = false;

  void report(DeviceError error) const {
    if (events.device_error) events.device_error(std::move(error));
  }
  std::function<void(DeviceError)> reporter() {
    return [weak = weak_from_this()](DeviceError e) {
      if (auto self = weak.lock()) self->report(std::move(e));
    };
  }

  // ---- playback ----

  // Plays the mix to the sound server's output, or with `to_device` false to no device, paced by
  // the clock.
  std::expected<void, DeviceError> start_playback(bool to_device) {
    OwnPipeline own(DeviceWord::Speaker, reporter());
    GstElement* bin = own.pipeline.get();
    // Live on its own clock: it mixes on time, silence when no track plays, and never waits for
    // an input that has stopped (a muted or closed remote microphone sends nothing at all).
    GstElement* mix = with_props(gst_element_factory_make_full("audiomixer", "force-live", TRUE, nullptr),
                                 {{"latency", "40000000"}, {"output-buffer-duration", std::to_string(sound_block)}});
    GstElement* shape = make("capsfilter", {{"caps", pcm_caps}});
    GstElement* probe = make("webrtcechoprobe");
    // a second probe, for the screen's sound: what the device plays of the room is in its monitor
    GstElement* screen_probe = make("webrtcechoprobe");
    GstElement* convert = make("audioconvert");
    GstElement* sink = to_device ? make("pulsesink", {{"client-name", "qm"}}) : make("fakesink", {{"sync", "true"}});
    if (probe) gst_object_set_name(GST_OBJECT(probe), probe_name.c_str());
    if (screen_probe) gst_object_set_name(GST_OBJECT(screen_probe), screen_probe_name().c_str());
    if (sink && to_device && !settings.audio_output.empty())
      g_object_set(sink, "device", settings.audio_output.c_str(), nullptr);
    if (!add_chain(bin, {mix, shape, probe, screen_probe, convert, sink}))
      return std::unexpected(DeviceError{DeviceWord::Speaker, Failure::Other, "the playback cannot be built"});
    GstPad* tap = gst_element_get_static_pad(shape, "src");
    gst_pad_add_probe(
        tap, GST_PAD_PROBE_TYPE_BUFFER,
        [](GstPad*, GstPadProbeInfo* info, gpointer p) {
          auto& core = *static_cast<Core*>(p);
          if (core.events.playback) samples_of(GST_PAD_PROBE_INFO_BUFFER(info), core.events.playback);
          return GST_PAD_PROBE_OK;
        },
        this, nullptr);
    gst_object_unref(tap);
    // The output's own failures come later, through the events.
    if (auto started = own.start(std::chrono::milliseconds(0)); !started) return std::unexpected(started.error());
    mixer = mix;
    output = to_device ? sink : nullptr;
    playback.emplace(std::move(own));
    return {};
  }

  // A remote audio track: its decoded sound enters the mix through an appsrc of its own, at the
  // volume of its input.
  std::shared_ptr<RemoteAudio> add_playback_track(const std::string& mid) {
    std::lock_guard lock(mutex);
    if (!playback || stopped) return nullptr;
    if (auto previous = audio.find(mid); previous != audio.end()) remove_from_playback(*previous->second);
    GstElement* src = live_appsrc(pcm_caps);
    if (!add_chain(playback->pipeline.get(), {src}) || !gst_element_link(src, mixer)) return nullptr;
    GstPad* out = gst_element_get_static_pad(src, "src");
    auto track = std::make_shared<RemoteAudio>();
    track->mid = mid;
    track->feed = feed(src);
    track->input = std::shared_ptr<GstPad>(gst_pad_get_peer(out), [](GstPad* p) { gst_object_unref(p); });
    gst_object_unref(out);
    audio[mid] = track;
    apply_gain(*track);
    return track;
  }

  // Takes a track's input out of the mix and gives its mixer pad back; under the lock.
  void remove_from_playback(RemoteAudio& track) {
    GstElement* src = track.feed->appsrc.get();
    gst_element_set_state(src, GST_STATE_NULL);
    GstPad* out = gst_element_get_static_pad(src, "src");
    gst_pad_unlink(out, track.input.get());
    gst_object_unref(out);
    gst_element_release_request_pad(mixer, track.input.get());
    gst_bin_remove(GST_BIN(playback->pipeline.get()), src);
  }

  // Under the lock.
  void apply_gain(RemoteAudio& track) {
    // A track whose owner is not known yet plays at the default gain (still silent when deafened).
    auto owner = owners.find(track.mid);
    g_object_set(track.input.get(), "volume", controls.gain(owner == owners.end() ? std::string{} : owner->second),
                 nullptr);
  }
  void apply_microphone() {
    if (mic && mic->capture) g_object_set(mic->capture->volume, "mute", !controls.microphone(), nullptr);
  }
  void apply_gains() {
    for (auto& [mid, track] : audio) apply_gain(*track);
  }

  // ---- capture ----

  // Takes the capture out of the published source `which` picks under the lock (none: nothing);
  // it stops as the caller drops it, outside the lock, where its streaming threads may wait.
  std::unique_ptr<Capture> take_capture(const std::function<Published*()>& which) {
    std::lock_guard lock(mutex);
    Published* published = which();
    return published ? std::move(published->capture) : nullptr;
  }

  Processing processing() const {
    std::lock_guard lock(mutex);
    return settings.processing;
  }
  Microphone source() const {
    std::lock_guard lock(mutex);
    return microphone;
  }

  // Opens the published microphone again with this source and processing, which become the
  // engine's; false when no microphone is published. The echo canceller's probe serves one
  // capture at a time, so the old capture ends first (outside the lock: its streaming threads
  // may be waiting for it); when the new one fails, the old source and processing open again.
  // The new one opens outside the lock too, as a device may take seconds to: the microphone's
  // controls and the others' sound go on meanwhile, and the capture takes the controls as they
  // are once it is in place. One restart at a time (the caller's); an engine stopped or
  // published anew meanwhile keeps neither.
  std::expected<bool, DeviceError> restart_microphone(Microphone source, Processing processing) {
    std::unique_ptr<Capture> old;
    std::shared_ptr<Feed> target;
    Microphone before;
    Processing processed_before;
    bool on = false;
    {
      std::lock_guard lock(mutex);
      if (!mic) return false;
      old = std::move(mic->capture);
      target = mic->target;
      before = microphone;
      processed_before = settings.processing;
      on = controls.microphone();
    }
    old.reset();
    auto capture = start_microphone(target, source, processing, on);
    auto published = [&] { return mic && mic->target == target; };  // with the lock
    std::expected<std::unique_ptr<Capture>, DeviceError> back = nullptr;
    bool reopen = false;
    if (!capture) {
      std::lock_guard lock(mutex);
      reopen = published();
    }
    if (reopen) back = start_microphone(target, before, processed_before, on);
    // declared after the captures, so that one not kept stops once the lock is let go
    std::lock_guard lock(mutex);
    if (!published()) return false;
    if (!capture) {
      if (back) mic->capture = std::move(*back);
      apply_microphone();
      return std::unexpected(capture.error());
    }
    mic->capture = std::move(*capture);
    microphone = std::move(source);
    settings.processing = processing;
    apply_microphone();
    return true;
  }

  // Builds and starts a microphone capture feeding `target`; the mute follows the controls.
  std::expected<std::unique_ptr<Capture>, DeviceError> start_microphone(std::shared_ptr<Feed> target,
                                                                        const Microphone& source,
                                                                        const Processing& processing, bool on) {
    std::vector<GstElement*> steps;
    // Sound that nothing processes goes straight on.
    if (processing.noise_suppression || processing.echo_cancellation || processing.auto_gain_control)
      steps.push_back(make("webrtcdsp", {{"probe", probe_name},
                                         {"noise-suppression", processing.noise_suppression ? "true" : "false"},
                                         {"echo-cancel", processing.echo_cancellation ? "true" : "false"},
                                         {"gain-control", processing.auto_gain_control ? "true" : "false"}}));
    GstElement* volume = make("volume", {{"mute", on ? "false" : "true"}});
    steps.push_back(volume);
    auto capture = start_sound(DeviceWord::Microphone, audio_source(source), std::move(steps), std::move(target),
                               events.microphone);
    if (capture) (*capture)->volume = volume;
    return capture;
  }

  // The screen share's sound as it is, unprocessed: the echo canceller would take out of it the
  // very sound the others are to hear.
  std::expected<std::unique_ptr<Capture>, DeviceError> start_screen_sound(std::shared_ptr<Feed> target,
                                                                          const ScreenSound& sound) {
    // The monitor carries the room as this engine plays it: the echo canceller takes it out
    // again, so that the others do not hear themselves back.
    std::vector<GstElement*> steps;
    if (settings.play_to_device)
      steps.push_back(make("webrtcdsp", {{"probe", screen_probe_name()},
                                         {"noise-suppression", "false"},
                                         {"echo-cancel", "true"},
                                         {"gain-control", "false"}}));
    return start_sound(DeviceWord::Screen, monitor_source(sound), std::move(steps), std::move(target));
  }

  // A sound capture: the source, converted to the engine's format, through `steps`, into `target`.
  std::expected<std::unique_ptr<Capture>, DeviceError> start_sound(DeviceWord word, GstElement* src,
                                                                   std::vector<GstElement*> steps,
                                                                   std::shared_ptr<Feed> target, Samples tap = {}) {
    auto capture = std::make_unique<Capture>(Capture{OwnPipeline(word, reporter(), settings.open_limit)});
    if (!src) {
      for (GstElement* e : steps)
        if (e) gst_object_unref(gst_object_ref_sink(e));
      return std::unexpected(DeviceError{word, Failure::Missing, "no sound source"});
    }
    std::vector<GstElement*> chain{src, make("audioconvert"), make("audioresample"),
                                   make("capsfilter", {{"caps", pcm_caps}})};
    chain.insert(chain.end(), steps.begin(), steps.end());
    chain.push_back(quiet_appsink(pcm_caps));
    if (!add_chain(capture->own.pipeline.get(), chain))
      return std::unexpected(DeviceError{word, Failure::Other, "the capture cannot be built"});
    feed_from(chain.back(), *capture, std::move(target), std::move(tap));
    if (auto started = capture->own.start(); !started) return std::unexpected(started.error());
    return capture;
  }

  std::expected<std::unique_ptr<Capture>, DeviceError> start_video(std::shared_ptr<Feed> target,
                                                                   const VideoSource& source) {
    DeviceWord word = word_of(source.kind);
    auto capture = std::make_unique<Capture>(Capture{OwnPipeline(word, reporter(), settings.open_limit)});
    GstElement* src = video_source(source);
    if (!src) return std::unexpected(DeviceError{word, Failure::Missing, "no video source"});
    GstElement* sink = quiet_appsink(video_caps(source));
    if (!add_chain(capture->own.pipeline.get(), {src, make("videoconvert"), make("videoscale"), make("videorate"),
                                                 make("capsfilter", {{"caps", video_caps(source)}}), sink}))
      return std::unexpected(DeviceError{word, Failure::Other, "the capture cannot be built"});
    feed_from(sink, *capture, std::move(target));
    if (auto started = capture->own.start(); !started) return std::unexpected(started.error());
    return capture;
  }

  // ---- receiving ----

  void add_remote(GstElement* webrtc, GstPad* pad) {
    GstCaps* caps = gst_pad_get_current_caps(pad);
    if (!caps) caps = gst_pad_query_caps(pad, nullptr);
    const GstStructure* s = caps ? gst_caps_get_structure(caps, 0) : nullptr;
    std::string encoding =
        s && gst_structure_get_string(s, "encoding-name") ? gst_structure_get_string(s, "encoding-name") : "";
    if (caps) gst_caps_unref(caps);
    std::string mid;
    GstWebRTCRTPTransceiver* transceiver = nullptr;
    g_object_get(pad, "transceiver", &transceiver, nullptr);
    if (transceiver) {
      gchar* text = nullptr;
      g_object_get(transceiver, "mid", &text, nullptr);
      mid = text ? text : "";
      g_free(text);
      gst_object_unref(transceiver);
    }
    GstElement* bin = GST_ELEMENT(gst_element_get_parent(webrtc));
    if (!bin) return;
    bool linked = false;
    if (encoding == "OPUS") {
      auto track = add_playback_track(mid);
      linked = track && decode(bin, pad, {make("rtpopusdepay"), make("opusdec", {{"plc", "true"}})}, pcm_caps,
                               [track](GstSample* sample) {
                                 GstBuffer* buffer = gst_sample_get_buffer(sample);
                                 samples_of(buffer, [&](auto block) { track->level = rms(block); });
                                 track->feed->push(buffer);
                               });
    } else if (encoding == "VP8" && !settings.decode_video) {
      GstElement* sink = nullptr;
      linked = decode(
          bin, pad, {vp8_depayloader()}, "video/x-vp8",
          [weak = weak_from_this(), mid](GstSample* sample) {
            auto self = weak.lock();
            if (self && self->events.encoded_frame) self->events.encoded_frame(encoded_of(mid, sample));
          },
          &sink);
      if (linked) {
        std::lock_guard lock(mutex);
        encoded[mid] = ref(sink);
      }
    } else if (encoding == "VP8") {
      constexpr const char* rgba = "video/x-raw,format=RGBA";
      linked = decode(bin, pad,
                      {vp8_depayloader(), make("vp8dec"), make("videoconvert"), make("capsfilter", {{"caps", rgba}})},
                      rgba, [weak = weak_from_this(), mid](GstSample* sample) {
                        auto self = weak.lock();
                        if (self && self->events.video_frame) self->events.video_frame(frame_of(mid, sample));
                      });
    }
    if (linked && events.track)
      events.track(RemoteTrack{mid, encoding == "OPUS" ? TrackKind::Audio : TrackKind::Video});
    if (!linked) {
      // A track the engine does not decode is drained, so that the connection's other tracks flow.
      GstElement* drop = make("fakesink", {{"sync", "false"}, {"async", "false"}});
      if (add_chain(bin, {drop})) link_pad(pad, drop);
      runtime::log(runtime::LogLevel::Debug, log_target, "media: a remote track is not decoded",
                   {{"encoding", encoding}, {"mid", mid}});
    }
    gst_object_unref(bin);
  }

  // Decodes a remote track through `chain` into an appsink whose samples go to `handle`.
  static bool decode(GstElement* bin, GstPad* pad, std::vector<GstElement*> chain, const char* caps,
                     std::function<void(GstSample*)> handle, GstElement** made = nullptr) {
    GstElement* sink = quiet_appsink(caps);
    if (made) *made = sink;
    chain.push_back(sink);
    if (!add_chain(bin, chain)) return false;
    on_sample(sink, std::move(handle));
    return link_pad(pad, chain.front());
  }

  static bool link_pad(GstPad* pad, GstElement* element) {
    GstPad* sink = gst_element_get_static_pad(element, "sink");
    bool ok = gst_pad_link(pad, sink) == GST_PAD_LINK_OK;
    gst_object_unref(sink);
    return ok;
  }

  static EncodedFrame encoded_of(const std::string& mid, GstSample* sample) {
    return encoded_of(mid, gst_sample_get_buffer(sample));
  }
  static EncodedFrame encoded_of(const std::string& mid, GstBuffer* buffer) {
    EncodedFrame frame{mid};
    frame.keyframe = !GST_BUFFER_FLAG_IS_SET(buffer, GST_BUFFER_FLAG_DELTA_UNIT);
    if (GST_BUFFER_PTS_IS_VALID(buffer)) frame.timestamp_us = GST_BUFFER_PTS(buffer) / GST_USECOND;
    GstMapInfo map;
    if (gst_buffer_map(buffer, &map, GST_MAP_READ)) {
      frame.data.assign(map.data, map.data + map.size);
      gst_buffer_unmap(buffer, &map);
    }
    return frame;
  }

  static VideoFrame frame_of(const std::string& mid, GstSample* sample) {
    VideoFrame frame{mid};
    GstVideoInfo info;
    if (!gst_video_info_from_caps(&info, gst_sample_get_caps(sample))) return frame;
    GstVideoFrame mapped;
    if (!gst_video_frame_map(&mapped, &info, gst_sample_get_buffer(sample), GST_MAP_READ)) return frame;
    frame.width = GST_VIDEO_INFO_WIDTH(&info);
    frame.height = GST_VIDEO_INFO_HEIGHT(&info);
    auto row = static_cast<std::size_t>(frame.width) * 4;
    frame.rgba.resize(row * static_cast<std::size_t>(frame.height));
    auto* data = static_cast<const std::uint8_t*>(GST_VIDEO_FRAME_PLANE_DATA(&mapped, 0));
    int stride = GST_VIDEO_FRAME_PLANE_STRIDE(&mapped, 0);
    for (int y = 0; y < frame.height; ++y)
      std::copy_n(data + static_cast<std::ptrdiff_t>(y) * stride, row, frame.rgba.data() + row * y);
    gst_video_frame_unmap(&mapped);
    return frame;
  }

  // ---- sending ----

  // Hands each frame the encoder of one of our own videos makes to `own_frame`, for the user's
  // own tile: the picture as the others get it.
  void tap_own_video(GstElement* encoder, VideoKind kind) {
    struct Tap {
      std::weak_ptr<Core> core;
      VideoKind kind;
    };
    GstPad* out = gst_element_get_static_pad(encoder, "src");
    gst_pad_add_probe(
        out, GST_PAD_PROBE_TYPE_BUFFER,
        [](GstPad*, GstPadProbeInfo* info, gpointer p) {
          auto& tap = *static_cast<Tap*>(p);
          if (auto self = tap.core.lock(); self && self->events.own_frame)
            self->events.own_frame(tap.kind, encoded_of({}, GST_PAD_PROBE_INFO_BUFFER(info)));
          return GST_PAD_PROBE_OK;
        },
        new Tap{weak_from_this(), kind}, [](gpointer p) { delete static_cast<Tap*>(p); });
    gst_object_unref(out);
  }

  struct Sender {
    GstElement* appsrc = nullptr;
    GstElement* encoder = nullptr;
    PublishedTrack track;
  };

  // The encoder branch of one track in a connection's pipeline, ending in a send-only
  // transceiver of its webrtcbin. The payloader (the last of `encode`) sends with an SSRC of
  // its own that the RTP caps name, so that the offer lists it at once.
  static std::expected<Sender, std::string> add_sender(webrtc::PeerConnection& peer, const std::string& caps,
                                                       std::vector<GstElement*> encode, const std::string& rtp_caps) {
    auto* bin = static_cast<GstElement*>(peer.stack_pipeline());
    auto* webrtc = static_cast<GstElement*>(peer.stack_webrtcbin());
    if (!bin || !webrtc) return std::unexpected("the peer connection is closed");
    Sender sender;
    sender.track.ssrc = g_random_int();
    if (!encode.empty() && encode.back()) g_object_set(encode.back(), "ssrc", sender.track.ssrc, nullptr);
    std::vector<GstElement*> chain{live_appsrc(caps)};
    chain.insert(chain.end(), encode.begin(), encode.end());
    chain.push_back(make("capsfilter", {{"caps", rtp_caps + ",ssrc=(uint)" + std::to_string(sender.track.ssrc)}}));
    if (!add_chain(bin, chain)) return std::unexpected("the encoder cannot be built");
    sender.appsrc = chain.front();
    sender.encoder = chain[1];
    GstPad* sink = gst_element_request_pad_simple(webrtc, "sink_%u");
    GstPad* out = gst_element_get_static_pad(chain.back(), "src");
    bool linked = sink && out && gst_pad_link(out, sink) == GST_PAD_LINK_OK;
    if (sink) {
      GstWebRTCRTPTransceiver* transceiver = nullptr;
      g_object_get(sink, "transceiver", &transceiver, nullptr);
      if (transceiver) {
        g_object_set(transceiver, "direction", GST_WEBRTC_RTP_TRANSCEIVER_DIRECTION_SENDONLY, nullptr);
        gchar* name = gst_object_get_name(GST_OBJECT(transceiver));
        sender.track.track_id = name ? name : "";
        g_free(name);
        gst_object_unref(transceiver);
      }
      gst_object_unref(sink);
    }
    if (out) gst_object_unref(out);
    if (!linked) return std::unexpected("webrtcbin refused the track");
    return sender;
  }
};

namespace {

void on_pad_added(GstElement* webrtc, GstPad* pad, gpointer p) {
  if (GST_PAD_DIRECTION(pad) != GST_PAD_SRC) return;
  auto& core = **static_cast<std::shared_ptr<Core>*>(p);
  core.add_remote(webrtc, pad);
}

}  // namespace

struct MediaEngine::Impl {
  std::shared_ptr<Core> core;
};

std::expected<std::shared_ptr<MediaEngine>, std::string> MediaEngine::create(EngineSettings settings,
                                                                             EngineEvents events) {
  if (!init_stack()) return std::unexpected("GStreamer or one of its elements is missing");
  auto core = std::make_shared<Core>();
  core->settings = std::move(settings);
  core->events = std::move(events);
  core->probe_name = "qm-echo-probe-" + std::to_string(probe_counter++);
  // An output that is gone is reported, and the system's default plays instead; an output that
  // cannot play at all is reported, and the mix runs without a device so that the rest works.
  bool to_device = core->settings.play_to_device;
  if (to_device && !has_device(DeviceKind::AudioOutput, core->settings.audio_output)) {
    core->report(DeviceError{DeviceWord::Speaker, Failure::Missing, core->settings.audio_output});
    core->settings.audio_output.clear();
  }
  auto started = core->start_playback(to_device);
  if (!started && to_device) {
    core->report(started.error());
    started = core->start_playback(false);
  }
  if (!started) return std::unexpected(error_text(started.error()));
  return std::make_shared<MediaEngine>(std::make_unique<Impl>(Impl{std::move(core)}));
}

MediaEngine::MediaEngine(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
MediaEngine::~MediaEngine() { stop(); }

namespace {

// An Opus sender of the engine's sound: speech for a microphone, else any sound.
auto opus_sender(webrtc::PeerConnection& peer, bool speech) {
  return Core::add_sender(
      peer, pcm_caps,
      {make("opusenc", {{"bitrate", speech ? "32000" : "64000"},
                        {"audio-type", speech ? "voice" : "generic"},
                        {"dtx", "true"},
                        {"inband-fec", "true"}}),
       make("rtpopuspay", {{"pt", std::to_string(opus_payload)}})},
      "application/x-rtp,media=audio,encoding-name=OPUS,clock-rate=48000,encoding-params=(string)2,payload=" +
          std::to_string(opus_payload));
}

}  // namespace

std::expected<PublishedTrack, DeviceError> MediaEngine::publish_audio(webrtc::PeerConnection& peer,
                                                                      Microphone microphone) {
  auto& core = *impl_->core;
  auto target = opus_sender(peer, true);
  if (!target) return std::unexpected(DeviceError{DeviceWord::Microphone, Failure::Other, target.error()});
  std::lock_guard lock(core.mutex);
  auto sink = feed(target->appsrc);
  auto capture = core.start_microphone(sink, microphone, core.settings.processing, core.controls.microphone());
  if (!capture) return std::unexpected(capture.error());
  core.microphone = std::move(microphone);
  core.mic = Published{std::move(sink), std::move(*capture)};
  return std::move(target->track);
}

std::expected<PublishedTrack, DeviceError> MediaEngine::publish_screen_sound(webrtc::PeerConnection& peer,
                                                                             ScreenSound sound) {
  auto& core = *impl_->core;
  // The monitor opens first, outside the lock like a video device: one that fails adds nothing.
  auto sink = feed(nullptr);
  auto capture = core.start_screen_sound(sink, sound);
  if (!capture) return std::unexpected(capture.error());
  auto target = opus_sender(peer, false);
  if (!target) return std::unexpected(DeviceError{DeviceWord::Screen, Failure::Other, target.error()});
  sink->attach(target->appsrc);
  std::lock_guard lock(core.mutex);
  core.screen_sound_source = std::move(sound);
  core.screen_sound = Published{std::move(sink), std::move(*capture)};
  return std::move(target->track);
}

std::expected<void, DeviceError> MediaEngine::reopen_screen_sound() {
  auto& core = *impl_->core;
  std::shared_ptr<Feed> target;
  ScreenSound sound;
  {
    std::lock_guard lock(core.mutex);
    if (!core.screen_sound) return std::unexpected(DeviceError{DeviceWord::Screen, Failure::Other, "not published"});
    target = core.screen_sound->target;
    sound = core.screen_sound_source;
  }
  auto capture = core.start_screen_sound(std::move(target), sound);
  if (!capture) return std::unexpected(capture.error());
  std::unique_ptr<Capture> previous;
  std::lock_guard lock(core.mutex);
  if (core.screen_sound) previous = std::exchange(core.screen_sound->capture, std::move(*capture));
  return {};
}

void MediaEngine::close_screen_sound() {
  auto& core = *impl_->core;
  core.take_capture([&] { return core.screen_sound ? &*core.screen_sound : nullptr; });
}

std::expected<PublishedTrack, DeviceError> MediaEngine::publish_video(webrtc::PeerConnection& peer,
                                                                      VideoSource source) {
  auto& core = *impl_->core;
  DeviceWord word = word_of(source.kind);
  // The device opens first: one that fails leaves nothing on the connection.
  // (Outside the lock: a device may take a while to open, and the remote sound needs the lock.)
  auto sink = feed(nullptr);
  auto capture = core.start_video(sink, source);
  if (!capture) return std::unexpected(capture.error());
  auto target = Core::add_sender(
      peer, video_caps(source),
      {make("vp8enc", {{"deadline", "1"},
                       {"cpu-used", "8"},
                       {"keyframe-max-dist", "60"},
                       {"target-bitrate", "1500000"},
                       {"error-resilient", "partitions"},
                       {"lag-in-frames", "0"}}),
       make("rtpvp8pay", {{"pt", std::to_string(vp8_payload)}, {"picture-id-mode", "15-bit"}})},
      "application/x-rtp,media=video,encoding-name=VP8,clock-rate=90000,payload=" + std::to_string(vp8_payload));
  if (!target) return std::unexpected(DeviceError{word, Failure::Other, target.error()});
  core.tap_own_video(target->encoder, source.kind);
  sink->attach(target->appsrc);
  std::lock_guard lock(core.mutex);
  core.video_sources[slot(source.kind)] = source;
  core.video[slot(source.kind)] = Published{std::move(sink), std::move(*capture), ref(target->encoder)};
  return std::move(target->track);
}

std::expected<void, std::string> MediaEngine::receive(webrtc::PeerConnection& peer) {
  auto* webrtc = static_cast<GstElement*>(peer.stack_webrtcbin());
  if (!webrtc) return std::unexpected("the peer connection is closed");
  auto holder = std::make_unique<std::shared_ptr<Core>>(impl_->core);
  g_signal_connect_data(
      webrtc, "pad-added", G_CALLBACK(on_pad_added), holder.release(),
      [](gpointer p, GClosure*) { std::unique_ptr<std::shared_ptr<Core>>(static_cast<std::shared_ptr<Core>*>(p)); },
      GConnectFlags{});
  return {};
}

bool MediaEngine::set_microphone(bool on) {
  auto& core = *impl_->core;
  std::lock_guard lock(core.mutex);
  bool was_deafened = core.controls.deafened();
  core.controls.set_microphone(on);
  if (was_deafened != core.controls.deafened()) core.apply_gains();
  core.apply_microphone();
  return core.controls.microphone();
}

void MediaEngine::set_microphone_allowed(bool allowed) {
  auto& core = *impl_->core;
  std::lock_guard lock(core.mutex);
  core.controls.set_microphone_allowed(allowed);
  core.apply_microphone();
}

void MediaEngine::set_deafened(bool deafened) {
  auto& core = *impl_->core;
  std::lock_guard lock(core.mutex);
  core.controls.set_deafened(deafened);
  core.apply_gains();
  core.apply_microphone();
}

Controls MediaEngine::controls() const {
  std::lock_guard lock(impl_->core->mutex);
  return impl_->core->controls;
}

std::expected<void, DeviceError> MediaEngine::switch_microphone(Microphone microphone) {
  auto& core = *impl_->core;
  auto restarted = core.restart_microphone(microphone, core.processing());
  if (!restarted) return std::unexpected(restarted.error());
  if (!*restarted) {
    std::lock_guard lock(core.mutex);
    core.microphone = std::move(microphone);
  }
  return {};
}

std::expected<void, DeviceError> MediaEngine::set_processing(Processing processing) {
  auto& core = *impl_->core;
  if (processing == core.processing()) return {};
  auto restarted = core.restart_microphone(core.source(), processing);
  if (!restarted) return std::unexpected(restarted.error());
  if (!*restarted) {
    std::lock_guard lock(core.mutex);
    core.settings.processing = processing;
  }
  return {};
}

std::expected<void, DeviceError> MediaEngine::switch_video(VideoSource source) {
  auto& core = *impl_->core;
  std::lock_guard lock(core.mutex);
  auto published = core.video.find(slot(source.kind));
  if (published == core.video.end())
    return std::unexpected(DeviceError{word_of(source.kind), Failure::Other, "not published"});
  // The connection's encoder keeps the published frame size; a new source is scaled to it.
  auto& previous = core.video_sources[slot(source.kind)];
  source.width = previous.width;
  source.height = previous.height;
  source.fps = previous.fps;
  auto capture = core.start_video(published->second.target, source);
  if (!capture) return std::unexpected(capture.error());
  previous = source;
  published->second.capture = std::move(*capture);
  return {};
}

void MediaEngine::close_microphone() {
  auto& core = *impl_->core;
  core.take_capture([&] { return core.mic ? &*core.mic : nullptr; });
}

void MediaEngine::close_video(VideoKind kind) {
  auto& core = *impl_->core;
  core.take_capture([&]() -> Published* {
    // a portal's stream ends with the share: the desktop no longer shows it as shared
    if (auto source = core.video_sources.find(slot(kind)); source != core.video_sources.end())
      source->second.cast.reset();
    auto published = core.video.find(slot(kind));
    return published == core.video.end() ? nullptr : &published->second;
  });
}

std::expected<void, DeviceError> MediaEngine::switch_output(std::string device) {
  auto& core = *impl_->core;
  if (core.settings.play_to_device && !has_device(DeviceKind::AudioOutput, device))
    return std::unexpected(DeviceError{DeviceWord::Speaker, Failure::Missing, device});
  std::lock_guard lock(core.mutex);
  if (!core.settings.play_to_device || !core.output) {
    core.settings.audio_output = std::move(device);
    return {};
  }
  // pulsesink moves its stream to another device while it plays.
  g_object_set(core.output, "device", device.empty() ? nullptr : device.c_str(), nullptr);
  core.settings.audio_output = std::move(device);
  return {};
}

void MediaEngine::bind_track(const std::string& mid, const std::string& identity) {
  auto& core = *impl_->core;
  std::lock_guard lock(core.mutex);
  core.owners[mid] = identity;
  core.apply_gains();
}

void MediaEngine::set_peer(const std::string& identity, PeerAudio audio) {
  auto& core = *impl_->core;
  std::lock_guard lock(core.mutex);
  core.controls.set_peer(identity, audio);
  core.apply_gains();
}

void MediaEngine::drop_track(const std::string& mid) {
  auto& core = *impl_->core;
  std::lock_guard lock(core.mutex);
  core.owners.erase(mid);
  core.encoded.erase(mid);
  auto it = core.audio.find(mid);
  if (it == core.audio.end() || !core.playback) return;
  core.remove_from_playback(*it->second);
  core.audio.erase(it);
}

void MediaEngine::request_keyframe(const std::string& mid) {
  auto& core = *impl_->core;
  ElementRef sink;
  {
    std::lock_guard lock(core.mutex);
    auto it = core.encoded.find(mid);
    if (it == core.encoded.end()) return;
    sink = it->second;
  }
  // The event travels upstream to the receiving connection, which asks the sender (RTCP PLI).
  GstPad* pad = gst_element_get_static_pad(sink.get(), "sink");
  gst_pad_push_event(pad, gst_video_event_new_upstream_force_key_unit(GST_CLOCK_TIME_NONE, TRUE, 0));
  gst_object_unref(pad);
}

void MediaEngine::request_own_keyframe(VideoKind kind) {
  auto& core = *impl_->core;
  ElementRef encoder;
  {
    std::lock_guard lock(core.mutex);
    auto it = core.video.find(slot(kind));
    if (it == core.video.end() || !it->second.encoder) return;
    encoder = it->second.encoder;
  }
  GstPad* pad = gst_element_get_static_pad(encoder.get(), "src");
  gst_pad_send_event(pad, gst_video_event_new_upstream_force_key_unit(GST_CLOCK_TIME_NONE, TRUE, 0));
  gst_object_unref(pad);
}

double MediaEngine::track_level(const std::string& mid) const {
  auto& core = *impl_->core;
  std::lock_guard lock(core.mutex);
  auto it = core.audio.find(mid);
  return it == core.audio.end() ? 0.0 : it->second->level.load();
}

void MediaEngine::stop() {
  auto& core = *impl_->core;
  std::optional<Published> mic, screen_sound;
  std::map<VideoKind, Published> video;
  std::optional<OwnPipeline> playback;
  {
    std::lock_guard lock(core.mutex);
    core.stopped = true;
    mic = std::move(core.mic);
    core.mic.reset();
    screen_sound = std::move(core.screen_sound);
    core.screen_sound.reset();
    video = std::move(core.video);
    core.video.clear();
    playback = std::move(core.playback);
    core.playback.reset();
    core.audio.clear();
    core.encoded.clear();
    core.mixer = nullptr;
    core.output = nullptr;
  }
  // The pipelines stop here, outside the lock: their streaming threads may be waiting for it.
}

}  // namespace qm::media
