// The session runs as one task of the runtime: a reader of the server's messages, a loop over
// what the stack and the caller hand in (local candidates, mute, leave), a writer that sends
// queued frames in order, and a pinger, joined so that the first to end ends the connection. A
// connection lost (rather than ended by bad signalling, the server or our leave) is resumed
// while the peer connections are up, else joined again from the start, the loop over inputs
// still listening for a leave meanwhile (frames queued meanwhile wait for a resumed
// connection); otherwise the session ends. All share the task's strand, so the session's state
// needs no lock.
//
// A call whose arguments are strings or functions is made first and awaited after: g++ 12
// destroys a temporary of a co_await expression twice when the wait ends by an exception (as a
// cancelled branch does) or the task is dropped while it waits.
//
// The join answer is read before the task starts, so that a refused or broken join is the
// caller's error rather than an event.
#include "media/room.hpp"

#include <algorithm>
#include <array>
#include <atomic>
#include <boost/asio/as_tuple.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/steady_timer.hpp>
#include <cctype>
#include <chrono>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <sstream>
#include <utility>

#include "media/portal.hpp"
#include "media/signal_socket.hpp"
#include "media_protocol/signal.hpp"
#include "runtime/log.hpp"
#include "runtime/queue.hpp"
#include "runtime/wake.hpp"
#include "wire/json.hpp"

namespace qm::media {

namespace asio = boost::asio;
using namespace asio::experimental::awaitable_operators;
using livekit::SignalTarget;

namespace {

constexpr auto kTuple = asio::as_tuple(asio::use_awaitable);
constexpr std::string_view kLog = "qm_client::media";
constexpr auto kConnectLimit = std::chrono::seconds(15);

// A trickled candidate as the signalling carries it: the candidate-init object as JSON.
struct CandidateInit {
  std::string candidate;
  std::optional<std::uint32_t> sdpMLineIndex;
  std::optional<std::string> sdpMid;
  std::optional<std::string> usernameFragment;
  static constexpr std::string_view wire_name = "CandidateInit";
  static auto wire_fields() {
    return std::tuple{wire::field("candidate", &CandidateInit::candidate),
                      wire::field("sdpMLineIndex", &CandidateInit::sdpMLineIndex, wire::Omit::IfNone),
                      wire::field("sdpMid", &CandidateInit::sdpMid, wire::Omit::IfNone),
                      wire::field("usernameFragment", &CandidateInit::usernameFragment, wire::Omit::IfNone)};
  }
};

std::int64_t now_ms() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

std::int64_t steady_ms() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// How long a connection may stay disconnected (its network gone for a moment) before the
// session takes its media as lost.
constexpr std::int64_t kDisconnectedGraceMs = 4000;

std::string signal_error(const media_protocol::SignalError& e) {
  return "the media server sent a " +
         std::string(e.reason == "too large" ? "signalling message too large" : "malformed signalling message");
}

// A query value with every byte outside the unreserved set percent-encoded.
std::string query_escaped(std::string_view value) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : value) {
    if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

struct Section {
  std::string mid;
  TrackKind kind = TrackKind::Audio;
  std::string participant_sid;
  std::string track_sid;
};

// The media sections of the server's offer, each with the participant its "a=msid:" line
// names ("PARTICIPANT_SID|TRACK_SID TRACK_SID").
std::vector<Section> sections(const std::string& sdp) {
  std::vector<Section> out;
  std::istringstream lines(sdp);
  std::string line;
  while (std::getline(lines, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.starts_with("m=")) {
      out.push_back({.kind = line.starts_with("m=video") ? TrackKind::Video : TrackKind::Audio});
    } else if (!out.empty() && line.starts_with("a=mid:")) {
      out.back().mid = line.substr(6);
    } else if (!out.empty() && line.starts_with("a=msid:")) {
      std::string stream = line.substr(7, line.find(' ') == std::string::npos ? std::string::npos : line.find(' ') - 7);
      auto bar = stream.find('|');
      out.back().participant_sid = stream.substr(0, bar);
      if (bar != std::string::npos) out.back().track_sid = stream.substr(bar + 1);
    }
  }
  return out;
}

// What the stack's threads and the caller hand to the session.
struct LocalCandidate {
  SignalTarget target;
  webrtc::Candidate candidate;
};
struct Mute {
  bool muted;
};
struct Leave {};
struct WantVideo {
  std::string identity;
  bool screen = false;
  bool on = false;
};
// The answer to a request of the caller's that the session carries out on its strand.
struct Reply {
  std::mutex mutex;
  std::optional<std::expected<void, DeviceError>> result;  // guarded by mutex
  runtime::WakeSignal done;
  void answer(std::expected<void, DeviceError> r) {
    {
      std::lock_guard lock(mutex);
      result = std::move(r);
    }
    done.wake();
  }
};
struct ShareVideo {
  bool screen = false;
  std::optional<VideoSource> source;  // none: off
  std::shared_ptr<Reply> reply;
};
using Input = std::variant<LocalCandidate, Mute, Leave, WantVideo, ShareVideo>;

// Why one of the running session's loops ended; `lost`: the connection broke or the server
// stopped answering, rather than ended by the server, bad signalling or our leave.
struct Ended {
  std::string why;
  bool lost = false;
};

// One of our own videos (the camera or the screen share) as the user last set it.
struct OwnVideo {
  VideoSource source;
  bool on = false;
  bool published = false;  // on the publisher connection now (it may be muted)
  std::string cid, sid;
  // a screen share's sound: its track beside the video's, while the monitor could be opened
  bool sound_published = false;
  std::string sound_cid, sound_sid;
};

bool is_screen(const livekit::TrackInfo& t) {
  return t.source() == livekit::TrackSource::SCREEN_SHARE || t.source() == livekit::TrackSource::SCREEN_SHARE_AUDIO;
}

// One peer connection with what waits for its descriptions.
struct Peer {
  std::shared_ptr<webrtc::PeerConnection> pc;
  SignalTarget target = SignalTarget::PUBLISHER;
  bool local_sent = false;      // our description went out: our candidates may follow
  bool remote_applied = false;  // theirs is set: their candidates may be added
  std::vector<webrtc::Candidate> local_waiting, remote_waiting;
  // the stack said the connection failed or closed (set on its thread)
  std::shared_ptr<std::atomic<bool>> failed = std::make_shared<std::atomic<bool>>(false);
  // since when (steady clock, ms) it has been disconnected; 0 while it is not
  std::shared_ptr<std::atomic<std::int64_t>> disconnected_at = std::make_shared<std::atomic<std::int64_t>>(0);
};

// The portal's picks still open. Each is called off when the session is left or ends, or when
// the caller calls the screen's pick off; one asked for after the end is called off at once.
class Picks {
 public:
  std::shared_ptr<PickStop> open() {
    auto stop = std::make_shared<PickStop>();
    std::lock_guard lock(mutex_);
    if (ended_)
      stop->stop();
    else
      open_.insert(stop);
    return stop;
  }
  void close(const std::shared_ptr<PickStop>& stop) {
    std::lock_guard lock(mutex_);
    open_.erase(stop);
  }
  void call_off() {
    std::lock_guard lock(mutex_);
    for (const auto& stop : open_) stop->stop();
  }
  void end() {
    std::lock_guard lock(mutex_);
    ended_ = true;
    for (const auto& stop : open_) stop->stop();
  }
  bool ended() const {
    std::lock_guard lock(mutex_);
    return ended_;
  }

 private:
  mutable std::mutex mutex_;
  bool ended_ = false;
  std::set<std::shared_ptr<PickStop>> open_;
};

}  // namespace

struct RoomSession::Impl : std::enable_shared_from_this<Impl> {
  runtime::Runtime& rt;
  std::shared_ptr<MediaEngine> engine;
  RoomOptions options;
  std::function<void(RoomEvent)> on_event;
  std::unique_ptr<SignalSocket> socket;
  std::optional<runtime::QueueSender<Input>> inputs;
  std::optional<runtime::QueueReceiver<Input>> input_receiver;
  runtime::TaskHandle task;
  runtime::WakeSignal ended;
  std::atomic<bool> running{false};
  bool leaving = false;
  // a portal's pick still open when the session is left or ends is called off with it
  std::shared_ptr<Picks> picks = std::make_shared<Picks>();
  std::chrono::steady_clock::time_point last_heard = std::chrono::steady_clock::now();

  livekit::JoinResponse join;
  Peer publisher, subscriber;
  std::string mic_cid, mic_sid;
  std::map<bool, OwnVideo> own_video;  // screen? → our camera or screen share
  std::uint32_t offer_id = 0;
  bool offering = false, offer_again = false;                  // one publisher offer at a time
  std::set<std::string> unpublished;                           // cids of our tracks the room has not answered for yet
  std::map<std::string, livekit::ParticipantInfo> others;      // sid → participant
  std::map<std::string, room_event::MicrophoneState> sources;  // sid → what was last told of them
  bool removed = false;                                        // the server's leave put us out
  bool lost = false;                                           // the last read found the connection gone
  std::set<std::string> speaking;                              // identities last told as speaking
  std::set<std::string> subscribed;                            // track sids asked for
  std::set<std::pair<std::string, bool>> wanted;               // (identity, screen) whose video to receive
  std::map<std::string, Section> bound;                        // mid → section, told as a track
  // what a resumed connection tells the server we hold (the sync state): our tracks the room
  // took, by cid; the last publisher offer and subscriber answer sent
  std::map<std::string, livekit::TrackPublishedResponse> published;
  std::optional<livekit::SessionDescription> last_offer, last_answer;

  // the writer's queue, on the task's strand
  std::deque<std::string> frames;
  bool closing = false;
  std::optional<asio::steady_timer> wake;

  Impl(runtime::Runtime& r, std::shared_ptr<MediaEngine> e, RoomOptions o, std::function<void(RoomEvent)> f)
      : rt(r), engine(std::move(e)), options(std::move(o)), on_event(std::move(f)) {
    auto [sender, receiver] = runtime::make_queue<Input>();
    inputs.emplace(std::move(sender));
    input_receiver.emplace(std::move(receiver));
    if (options.camera) own_video[false] = {.source = *options.camera, .on = true};
  }

  void emit(RoomEvent event) {
    if (on_event) on_event(std::move(event));
  }

  void send(const livekit::SignalRequest& request) {
    frames.push_back(media_protocol::write(request));
    if (wake) wake->cancel();
  }

  std::string identity_of(const std::string& sid) const {
    if (sid == join.participant().sid()) return join.participant().identity();
    auto it = others.find(sid);
    return it == others.end() ? std::string() : it->second.identity();
  }

  // ---- connecting ------------------------------------------------------------------------

  // Opens the signalling, for a new join or to resume this participant's session, and reads
  // the server's first message.
  runtime::Task<std::expected<livekit::SignalResponse, std::string>> connect(bool resuming) {
    // the token rides in the query, as the server expects; it never reaches a log
    std::string target = "/rtc?access_token=" + query_escaped(options.token) +
                         "&auto_subscribe=" + (options.video_on_demand ? "0" : "1") + "&sdk=cpp&protocol=16";
    if (resuming) target += "&reconnect=1&sid=" + query_escaped(join.participant().sid());
    lost = false;  // until this connection's first read says otherwise
    auto opening = SignalSocket::open(options.url, std::move(target), options.base_folder, kConnectLimit,
                                      media_protocol::kMaxSignalBytes);
    auto opened = co_await std::move(opening);
    if (!opened) co_return std::unexpected(opened.error());
    socket = std::move(*opened);
    auto first = co_await read_one();
    if (first) {
      last_heard = std::chrono::steady_clock::now();
      socket->settle();
    }
    co_return first;
  }

  runtime::Task<std::expected<void, std::string>> open() {
    auto first = co_await connect(false);
    if (!first) co_return std::unexpected(first.error());
    if (!first->has_join()) co_return std::unexpected("the media server answered the join with another message");
    join = first->join();
    co_return std::expected<void, std::string>{};
  }

  enum class Resumed { Yes, Unreachable, Refused };

  // Resumes the session on a new signalling connection, both peer connections and every track
  // as they are. Refused: the server does not know the session any more (it sent something
  // else than the resume's answer, or refused the token).
  runtime::Task<Resumed> resume() {
    auto first = co_await connect(true);
    if (!first) {
      runtime::log(runtime::LogLevel::Info, kLog, "media room resume failed", {{"reason", first.error()}});
      co_return first.error().starts_with("cannot reach") || lost ? Resumed::Unreachable : Resumed::Refused;
    }
    if (!first->has_reconnect()) {
      if (socket) socket->cut();
      co_return Resumed::Refused;
    }
    co_return Resumed::Yes;  // what waited to be sent goes first on the new connection
  }

  // Both peer connections made and neither failed: worth resuming the signalling around them.
  bool peers_up() const {
    return media_flowing() &&
           std::ranges::all_of(std::array{&publisher, &subscriber}, [](const Peer* p) { return p->pc && !*p->failed; });
  }

  // Neither connection has stayed disconnected beyond the grace.
  bool media_flowing() const {
    auto now = steady_ms();
    return std::ranges::none_of(std::array{&publisher, &subscriber}, [&](const Peer* p) {
      auto since = p->disconnected_at->load();
      return since != 0 && now - since > kDisconnectedGraceMs;
    });
  }

  runtime::Task<std::expected<livekit::SignalResponse, std::string>> read_one() {
    using Kind = SignalSocket::Received::Kind;
    auto frame = co_await socket->read();
    lost = frame.kind == Kind::Closed || frame.kind == Kind::Failed;
    switch (frame.kind) {
      case Kind::TooLarge:
        co_return std::unexpected(signal_error({"too large"}));
      case Kind::Text:
        co_return std::unexpected(signal_error({"malformed"}));
      case Kind::Closed:
        co_return std::unexpected("the media server closed the connection" +
                                  (frame.data.empty() ? std::string() : ": " + printable(frame.data)));
      case Kind::Failed:
        co_return std::unexpected("the connection to the media server failed: " + frame.data);
      case Kind::Binary:
        break;
    }
    auto message = media_protocol::read_response(frame.data);
    if (!message) co_return std::unexpected(signal_error(message.error()));
    co_return std::move(*message);
  }

  // The two connections with the engine's tracks. Joining again keeps the microphone as the
  // engine has it (muted, deafened or refused meanwhile).
  runtime::Task<std::expected<void, std::string>> make_peers(bool again = false) {
    webrtc::PeerSettings settings;
    for (auto* peer : {&publisher, &subscriber}) {
      peer->target = peer == &publisher ? SignalTarget::PUBLISHER : SignalTarget::SUBSCRIBER;
      webrtc::PeerEvents events;
      events.local_candidate = [sender = *inputs, target = peer->target](webrtc::Candidate c) {
        sender.send(LocalCandidate{target, std::move(c)});
      };
      events.state = [failed = peer->failed, since = peer->disconnected_at](webrtc::ConnectionState state) {
        using webrtc::ConnectionState;
        runtime::log(runtime::LogLevel::Debug, kLog, "media connection state",
                     {{"state", std::string(webrtc::state_name(state))}});
        if (state == ConnectionState::Failed || state == ConnectionState::Closed) *failed = true;
        if (state != ConnectionState::Disconnected)
          *since = 0;
        else if (*since == 0)
          *since = steady_ms();
      };
      auto pc = webrtc::PeerConnection::create(rt, settings, std::move(events));
      if (!pc) co_return std::unexpected(pc.error());
      peer->pc = *pc;
    }
    if (auto received = engine->receive(*subscriber.pc); !received) co_return std::unexpected(received.error());
    auto opening = rt.blocking(
        [engine = engine, pc = publisher.pc, mic = options.microphone] { return engine->publish_audio(*pc, mic); });
    auto mic = co_await std::move(opening);
    if (!mic) co_return std::unexpected(error_text(mic.error()));
    mic_cid = mic->track_id;
    bool on = again ? engine->controls().microphone() : engine->set_microphone(!options.muted);
    announce(mic_cid, livekit::TrackSource::MICROPHONE, !on);
    offering = offer_again = false;
    // the videos that are on go out on the new connection; those off are published when next on
    for (auto& [screen, own] : own_video) {
      own.published = own.sound_published = false;
      own.sid.clear();
      own.sound_sid.clear();
      if (!own.on) continue;
      auto publishing = publish_own(screen, own);
      if (auto published = co_await std::move(publishing); !published)
        co_return std::unexpected(error_text(published.error()));
    }
    co_return std::expected<void, std::string>{};
  }

  // Runs an engine call that opens or closes a device on the blocking pool and resumes on the
  // session's strand with its result: GStreamer may take seconds to open a device, and the
  // signalling, its pings and the others' tracks go on meanwhile. What the session asks of the
  // room meanwhile still waits its turn: the loop over inputs awaits the call.
  template <class F>
  runtime::Task<std::invoke_result_t<F>> off_strand(F call) {
    auto running = rt.blocking(std::move(call));
    co_return co_await std::move(running);
  }

  // Adds one of our videos to the publisher connection and asks the room to take it.
  runtime::Task<std::expected<void, DeviceError>> publish_own(bool screen, OwnVideo& own) {
    auto opening = off_strand(
        [engine = engine, pc = publisher.pc, source = own.source] { return engine->publish_video(*pc, source); });
    auto track = co_await std::move(opening);
    if (!track) co_return std::unexpected(track.error());
    own.published = true;
    own.cid = track->track_id;
    // turned off while its device opened (joining again): published muted, its device closed
    const bool off = !own.on;
    announce(own.cid, screen ? livekit::TrackSource::SCREEN_SHARE : livekit::TrackSource::CAMERA, off, &own.source);
    if (off) {
      auto closing = off_strand([engine = engine, kind = own.source.kind] { engine->close_video(kind); });
      co_await std::move(closing);
      co_return std::expected<void, DeviceError>{};
    }
    if (screen && own.source.sound) {
      auto sounding = publish_screen_sound(own);
      co_await std::move(sounding);
    }
    co_return std::expected<void, DeviceError>{};
  }

  // The screen share's sound beside its video. A system whose sound cannot be taken shares the
  // screen without it.
  runtime::Task<> publish_screen_sound(OwnVideo& own) {
    auto opening = off_strand([engine = engine, pc = publisher.pc] { return engine->publish_screen_sound(*pc); });
    auto sound = co_await std::move(opening);
    if (!sound) {
      runtime::log(runtime::LogLevel::Info, kLog, "the screen is shared without its sound",
                   {{"reason", sound.error().detail}});
      co_return;
    }
    own.sound_published = true;
    own.sound_cid = sound->track_id;
    announce(own.sound_cid, livekit::TrackSource::SCREEN_SHARE_AUDIO, false);
  }

  // Asks the room to publish a track the offer will carry under `cid` (its track id there).
  void announce(const std::string& cid, livekit::TrackSource source, bool muted, const VideoSource* video = nullptr) {
    static constexpr std::pair<livekit::TrackSource, const char*> kNames[] = {
        {livekit::TrackSource::MICROPHONE, "microphone"},
        {livekit::TrackSource::CAMERA, "camera"},
        {livekit::TrackSource::SCREEN_SHARE, "screen"},
        {livekit::TrackSource::SCREEN_SHARE_AUDIO, "screen_audio"}};
    livekit::SignalRequest add;
    auto* track = add.mutable_add_track();
    track->set_cid(cid);
    track->set_name(std::ranges::find(kNames, source, &std::pair<livekit::TrackSource, const char*>::first)->second);
    track->set_type(video ? livekit::VIDEO : livekit::AUDIO);
    track->set_source(source);
    track->set_muted(muted);
    if (video) {
      track->set_width(static_cast<std::uint32_t>(video->width));
      track->set_height(static_cast<std::uint32_t>(video->height));
    }
    unpublished.insert(cid);
    send(add);
  }

  void mute_track(const std::string& sid, bool muted) {
    if (sid.empty()) return;  // told once the room has answered for the track
    for (auto& [cid, track] : published)
      if (track.track().sid() == sid) track.mutable_track()->set_muted(muted);
    livekit::SignalRequest request;
    request.mutable_mute()->set_sid(sid);
    request.mutable_mute()->set_muted(muted);
    send(request);
  }

  // The caller's camera or screen share on or off (see RoomSession::set_video). The devices
  // open and close off the strand.
  runtime::Task<std::expected<void, DeviceError>> share(bool screen, std::optional<VideoSource> source) {
    if (source && screen != (source->kind == VideoKind::Screen))
      co_return std::unexpected(DeviceError{screen ? DeviceWord::Screen : DeviceWord::Camera, Failure::Other,
                                            screen ? "a screen share shows a screen" : "a camera shows no screen"});
    auto& own = own_video[screen];
    if (!source) {
      if (!own.on) co_return std::expected<void, DeviceError>{};
      own.on = false;
      const bool video = own.published, sound = own.sound_published;
      const VideoKind kind = own.source.kind;
      own.source.cast.reset();
      if (video) mute_track(own.sid, true);
      if (sound) mute_track(own.sound_sid, true);
      auto closing = off_strand([engine = engine, video, sound, kind] {
        if (video) engine->close_video(kind);
        if (sound) engine->close_screen_sound();
      });
      co_await std::move(closing);
      co_return std::expected<void, DeviceError>{};
    }
    if (own.published) {
      const bool reopen_sound = own.sound_published && !own.on;
      auto opening = off_strand([engine = engine, next = *source] { return engine->switch_video(next); });
      if (auto opened = co_await std::move(opening); !opened) co_return std::unexpected(opened.error());
      own.source.kind = source->kind;
      own.source.device = source->device;
      if (!own.on) mute_track(own.sid, false);
      own.on = true;
      if (reopen_sound) {
        auto reopening = off_strand([engine = engine] { return engine->reopen_screen_sound(); });
        if (auto sound = co_await std::move(reopening); sound)
          mute_track(own.sound_sid, false);
        else
          runtime::log(runtime::LogLevel::Info, kLog, "the screen is shared without its sound",
                       {{"reason", sound.error().detail}});
      }
      co_return std::expected<void, DeviceError>{};
    }
    OwnVideo next{.source = *source, .on = true};
    // without a connection now (joining again), it is published with the next one
    if (running && publisher.pc) {
      auto publishing = publish_own(screen, next);
      if (auto published = co_await std::move(publishing); !published) co_return std::unexpected(published.error());
    }
    own = std::move(next);
    co_return std::expected<void, DeviceError>{};
  }

  // ---- the running session ---------------------------------------------------------------

  static runtime::Task<> run(std::shared_ptr<Impl> self) {
    self->wake.emplace(co_await asio::this_coro::executor, asio::steady_timer::time_point::max());
    self->welcome();
    std::string why;
    for (;;) {
      // The loop that ended first says why, and whether the connection was lost: what the others
      // find while they are stopped (a write cut short, a read aborted) is not heard. A removal
      // read before the server's close thus ends the session, as the server meant.
      auto ended = co_await (self->read_loop() || self->input_loop() || self->write_loop() || self->ping_loop() ||
                             self->media_loop());
      auto [reason, lost] = std::visit([](Ended& e) { return std::move(e); }, ended);
      why = std::move(reason);
      if (!lost || self->leaving || self->options.reconnect_waits.empty()) break;
      runtime::log(runtime::LogLevel::Warn, kLog, "media room connection lost; joining again", {{"reason", why}});
      auto again = co_await (self->rejoin() || self->input_loop());
      if (again.index() == 0 && std::get<0>(again)) continue;
      if (again.index() == 1) why = std::get<1>(again).why;  // our own leave came first
      break;
    }
    self->running = false;
    self->picks->end();
    if (!why.empty()) runtime::log(runtime::LogLevel::Warn, kLog, "media room connection ended", {{"reason", why}});
    if (self->socket) self->socket->cut();
    for (auto* peer : {&self->publisher, &self->subscriber})
      if (peer->pc) co_await peer->pc->close();
    self->emit(room_event::Disconnected{why, self->removed});
    self->ended.wake();
  }

  // Ends what the lost connection carried: the signalling, both peer connections, the others'
  // tracks and who was speaking.
  runtime::Task<> drop_connection() {
    running = false;
    if (socket) socket->cut();
    for (auto* peer : {&publisher, &subscriber}) {
      if (peer->pc) co_await peer->pc->close();
      *peer = Peer{};
    }
    for (const auto& [mid, section] : bound) {
      engine->drop_track(mid);
      emit(room_event::Track{identity_of(section.participant_sid), mid, section.kind, false});
    }
    bound.clear();
    subscribed.clear();
    unpublished.clear();
    published.clear();
    last_offer.reset();
    last_answer.reset();
    mic_sid.clear();
    frames.clear();
    closing = false;
    for (const auto& who : speaking) emit(room_event::Speaking{who, false});
    speaking.clear();
  }

  // Joins again after a loss, one attempt after each wait; true once joined with both
  // connections made. The others are told anew: those gone leave, those new come.
  runtime::Task<bool> rejoin() {
    emit(room_event::Reconnecting{});
    running = false;
    if (socket) socket->cut();
    bool resuming = peers_up();
    if (!resuming) co_await drop_connection();
    for (auto wait : options.reconnect_waits) {
      co_await runtime::sleep_for(wait);
      if (resuming) {
        auto resumed = co_await resume();
        if (resumed == Resumed::Yes) {
          sync_state();
          running = true;
          emit(room_event::Reconnected{});
          co_return true;
        }
        if (resumed == Resumed::Unreachable && peers_up()) continue;
        // the session is gone, or its media: join from the start at once
        resuming = false;
        co_await drop_connection();
      }
      if (auto opened = co_await open(); !opened) {
        runtime::log(runtime::LogLevel::Info, kLog, "media room join failed again", {{"reason", opened.error()}});
        continue;
      }
      auto making = make_peers(true);
      if (auto made = co_await std::move(making); !made) {
        runtime::log(runtime::LogLevel::Info, kLog, "media room connections failed again", {{"reason", made.error()}});
        co_await drop_connection();
        continue;
      }
      std::map<std::string, std::string> before;  // identity → name
      for (const auto& [sid, p] : others) before[p.identity()] = p.name();
      others.clear();
      sources.clear();
      for (const auto& p : join.other_participants()) {
        if (before.erase(p.identity()) == 1) others[p.sid()] = p;  // still here: not told again
        update(p);
      }
      for (const auto& [identity, name] : before) emit(room_event::Participant{identity, name, false});
      running = true;
      emit(room_event::Reconnected{});
      co_return true;
    }
    if (resuming) co_await drop_connection();
    co_return false;
  }

  // Tells the server, on a resumed connection, what this side holds: the last subscriber answer
  // and publisher offer, every track subscribed, our tracks the room took (muted or not). What
  // the lost connection carried but the server never read is made good from it. The engine
  // opens no data channel.
  void sync_state() {
    livekit::SignalRequest request;
    auto* sync = request.mutable_sync_state();
    if (last_answer) *sync->mutable_answer() = *last_answer;
    if (last_offer) *sync->mutable_offer() = *last_offer;
    auto* subscription = sync->mutable_subscription();
    subscription->set_subscribe(true);
    for (const auto& sid : subscribed) subscription->add_track_sids(sid);
    for (const auto& [cid, track] : published) *sync->add_publish_tracks() = track;
    send(request);
  }

  void welcome() {
    emit(room_event::Joined{join.room().name(), join.participant().identity()});
    for (const auto& p : join.other_participants()) update(p);
  }

  // A participant as the server describes them now: came, went, or their tracks changed.
  void update(const livekit::ParticipantInfo& info) {
    if (info.sid() == join.participant().sid()) return;
    bool known = others.contains(info.sid());
    if (info.state() == livekit::ParticipantInfo::DISCONNECTED) {
      if (!known) return;
      for (auto it = bound.begin(); it != bound.end();) {
        if (it->second.participant_sid != info.sid()) {
          ++it;
          continue;
        }
        engine->drop_track(it->first);
        emit(room_event::Track{info.identity(), it->first, it->second.kind, false, screen_section(it->second)});
        it = bound.erase(it);
      }
      others.erase(info.sid());
      sources.erase(info.sid());
      emit(room_event::Participant{info.identity(), info.name(), false});
      return;
    }
    others[info.sid()] = info;
    if (!known) emit(room_event::Participant{info.identity(), info.name(), true});
    auto live = [&](livekit::TrackType type, livekit::TrackSource source) {
      return std::ranges::any_of(info.tracks(), [&](const livekit::TrackInfo& t) {
        return t.type() == type && t.source() == source && !t.muted();
      });
    };
    room_event::MicrophoneState now{info.identity(), live(livekit::AUDIO, livekit::TrackSource::MICROPHONE),
                                    live(livekit::VIDEO, livekit::TrackSource::CAMERA),
                                    live(livekit::VIDEO, livekit::TrackSource::SCREEN_SHARE)};
    if (auto [told, fresh] = sources.try_emplace(info.sid(), now); fresh || told->second != now) {
      told->second = now;
      emit(now);
    }
    subscribe_to(info);
  }

  // Asks for every sound of a participant and the video that is wanted of them, and gives up
  // the video no longer wanted.
  void subscribe_to(const livekit::ParticipantInfo& info) {
    livekit::SignalRequest on, off;
    for (const auto& track : info.tracks()) {
      bool want = track.type() != livekit::VIDEO || !options.video_on_demand ||
                  wanted.contains({info.identity(), is_screen(track)});
      if (want && subscribed.insert(track.sid()).second) on.mutable_subscription()->add_track_sids(track.sid());
      if (!want && subscribed.erase(track.sid()) > 0) off.mutable_subscription()->add_track_sids(track.sid());
    }
    if (on.has_subscription()) {
      on.mutable_subscription()->set_subscribe(true);
      send(on);
    }
    if (off.has_subscription()) {
      off.mutable_subscription()->set_subscribe(false);
      send(off);
    }
  }

  // Whether a section of the server's offer carries a screen share, by its track's source.
  bool screen_section(const Section& section) const {
    auto owner = others.find(section.participant_sid);
    if (owner == others.end()) return false;
    auto it = std::ranges::find(owner->second.tracks(), section.track_sid, &livekit::TrackInfo::sid);
    return it != owner->second.tracks().end() && is_screen(*it);
  }

  runtime::Task<Ended> read_loop() {
    for (;;) {
      auto message = co_await read_one();
      last_heard = std::chrono::steady_clock::now();
      if (!message) co_return Ended{leaving ? std::string() : message.error(), lost};
      if (auto handled = co_await handle(*message); !handled) co_return Ended{handled.error()};
    }
  }

  runtime::Task<std::expected<void, std::string>> handle(const livekit::SignalResponse& message) {
    using R = livekit::SignalResponse;
    switch (message.message_case()) {
      case R::kTrackPublished:
        // the offer goes once the room has taken every track it carries
        if (unpublished.erase(message.track_published().cid()) == 1) {
          const auto& cid = message.track_published().cid();
          published[cid] = message.track_published();
          const auto& sid = message.track_published().track().sid();
          if (cid == mic_cid) {
            mic_sid = sid;
            // turned on or off before the room answered: the room learns it now
            bool muted = !engine->controls().microphone();
            if (message.track_published().track().muted() != muted) mute_track(sid, muted);
          }
          for (auto& [screen, own] : own_video) {
            auto* own_sid = own.published && own.cid == cid               ? &own.sid
                            : own.sound_published && own.sound_cid == cid ? &own.sound_sid
                                                                          : nullptr;
            if (!own_sid) continue;
            *own_sid = sid;
            if (!own.on) mute_track(sid, true);  // turned off before the room answered
          }
          if (unpublished.empty()) co_return co_await offer();
        }
        break;
      case R::kAnswer:
        co_return co_await answered(message.answer());
      case R::kOffer:
        co_return co_await offered(message.offer());
      case R::kTrickle:
        co_return trickled(message.trickle());
      case R::kUpdate:
        for (const auto& p : message.update().participants()) update(p);
        break;
      case R::kSpeakersChanged:
        for (const auto& s : message.speakers_changed().speakers())
          if (auto who = identity_of(s.sid()); !who.empty()) {
            if (s.active() ? speaking.insert(who).second : speaking.erase(who) == 1)
              emit(room_event::Speaking{who, s.active()});
          }
        break;
      case R::kRefreshToken:
        // the token for the next join, should the connection be lost
        if (!message.refresh_token().empty()) options.token = message.refresh_token();
        break;
      case R::kLeave:
        removed = message.leave().reason() == livekit::PARTICIPANT_REMOVED;
        co_return std::unexpected("the media server ended the session");
      default:
        break;  // pongs, quality and the like
    }
    co_return std::expected<void, std::string>{};
  }

  void described(Peer& peer) {
    peer.local_sent = true;
    for (auto& c : peer.local_waiting) trickle(peer.target, c);
    peer.local_waiting.clear();
  }

  void applied(Peer& peer) {
    peer.remote_applied = true;
    for (auto& c : peer.remote_waiting) add_remote(peer, c);
    peer.remote_waiting.clear();
  }

  // The publisher's offer of every track added so far; one at a time, another after its answer
  // when tracks came meanwhile.
  runtime::Task<std::expected<void, std::string>> offer() {
    if (offering) {
      offer_again = true;
      co_return std::expected<void, std::string>{};
    }
    offering = true;
    auto sdp = co_await publisher.pc->create_offer();
    if (!sdp) co_return std::unexpected("the publisher connection made no offer: " + sdp.error());
    std::string text = *sdp;
    auto setting = publisher.pc->set_local_description(webrtc::SdpType::Offer, text);
    if (auto set = co_await std::move(setting); !set)
      co_return std::unexpected("the publisher connection refused its offer: " + set.error());
    livekit::SignalRequest request;
    request.mutable_offer()->set_type("offer");
    request.mutable_offer()->set_sdp(text);
    request.mutable_offer()->set_id(++offer_id);
    last_offer = request.offer();
    send(request);
    described(publisher);
    co_return std::expected<void, std::string>{};
  }

  runtime::Task<std::expected<void, std::string>> answered(const livekit::SessionDescription& answer) {
    std::string text = answer.sdp();
    auto setting = publisher.pc->set_remote_description(webrtc::SdpType::Answer, text);
    if (auto set = co_await std::move(setting); !set)
      co_return std::unexpected("the media server's answer was refused: " + set.error());
    applied(publisher);
    offering = false;
    if (std::exchange(offer_again, false)) co_return co_await offer();
    co_return std::expected<void, std::string>{};
  }

  runtime::Task<std::expected<void, std::string>> offered(const livekit::SessionDescription& offer) {
    std::string text = offer.sdp();
    auto setting = subscriber.pc->set_remote_description(webrtc::SdpType::Offer, text);
    if (auto set = co_await std::move(setting); !set)
      co_return std::unexpected("the media server's offer was refused: " + set.error());
    applied(subscriber);
    for (const auto& section : sections(text)) {
      if (section.mid.empty() || bound.contains(section.mid)) continue;
      auto who = identity_of(section.participant_sid);
      if (who.empty()) continue;
      engine->bind_track(section.mid, who);
      bound[section.mid] = section;
      emit(room_event::Track{who, section.mid, section.kind, true, screen_section(section)});
    }
    auto answer = co_await subscriber.pc->create_answer();
    if (!answer) co_return std::unexpected("the subscriber connection made no answer: " + answer.error());
    std::string answer_text = *answer;
    auto answering = subscriber.pc->set_local_description(webrtc::SdpType::Answer, answer_text);
    if (auto set = co_await std::move(answering); !set)
      co_return std::unexpected("the subscriber connection refused its answer: " + set.error());
    livekit::SignalRequest request;
    request.mutable_answer()->set_type("answer");
    request.mutable_answer()->set_sdp(answer_text);
    request.mutable_answer()->set_id(offer.id());
    last_answer = request.answer();
    send(request);
    described(subscriber);
    co_return std::expected<void, std::string>{};
  }

  std::expected<void, std::string> trickled(const livekit::TrickleRequest& trickle) {
    auto init = wire::from_text<CandidateInit>(trickle.candidateinit());
    if (!init) return std::unexpected(signal_error({"malformed"}));
    if (init->candidate.empty()) return {};  // the end of the server's candidates
    webrtc::Candidate c{.candidate = init->candidate, .sdp_mid = init->sdpMid, .sdp_mline_index = std::nullopt};
    if (init->sdpMLineIndex && *init->sdpMLineIndex <= 0xffff)
      c.sdp_mline_index = static_cast<std::uint16_t>(*init->sdpMLineIndex);
    Peer& peer = trickle.target() == SignalTarget::SUBSCRIBER ? subscriber : publisher;
    if (peer.remote_applied)
      add_remote(peer, c);
    else
      peer.remote_waiting.push_back(std::move(c));
    return {};
  }

  void add_remote(Peer& peer, const webrtc::Candidate& c) {
    if (auto added = peer.pc->add_ice_candidate(c); !added)
      runtime::log(runtime::LogLevel::Debug, kLog, "ignoring a bad ICE candidate", {{"error", added.error()}});
  }

  void trickle(SignalTarget target, const webrtc::Candidate& c) {
    CandidateInit init{
        .candidate = c.candidate, .sdpMLineIndex = std::nullopt, .sdpMid = c.sdp_mid, .usernameFragment = std::nullopt};
    if (c.sdp_mline_index) init.sdpMLineIndex = *c.sdp_mline_index;
    livekit::SignalRequest request;
    request.mutable_trickle()->set_candidateinit(wire::to_json(init));
    request.mutable_trickle()->set_target(target);
    send(request);
  }

  runtime::Task<Ended> input_loop() {
    for (;;) {
      co_await input_receiver->wait_ready();
      bool closed = false;
      while (auto input = input_receiver->try_take(&closed)) {
        if (auto* c = std::get_if<LocalCandidate>(&*input)) {
          Peer& peer = c->target == SignalTarget::SUBSCRIBER ? subscriber : publisher;
          if (peer.local_sent)
            trickle(c->target, c->candidate);
          else
            peer.local_waiting.push_back(std::move(c->candidate));
        } else if (auto* m = std::get_if<Mute>(&*input)) {
          mute_track(mic_sid, m->muted);
        } else if (auto* v = std::get_if<ShareVideo>(&*input)) {
          auto sharing = share(v->screen, std::move(v->source));
          v->reply->answer(co_await std::move(sharing));
        } else if (auto* w = std::get_if<WantVideo>(&*input)) {
          if (w->on)
            wanted.insert({w->identity, w->screen});
          else
            wanted.erase({w->identity, w->screen});
          for (const auto& [sid, info] : others)
            if (info.identity() == w->identity) subscribe_to(info);
        } else {
          livekit::SignalRequest request;
          request.mutable_leave()->set_reason(livekit::CLIENT_INITIATED);
          request.mutable_leave()->set_action(livekit::LeaveRequest::DISCONNECT);
          send(request);
          leaving = true;
          closing = true;
          if (wake) wake->cancel();
        }
      }
      if (closed) co_return Ended{};
    }
  }

  runtime::Task<Ended> write_loop() {
    for (;;) {
      while (!frames.empty()) {
        std::string frame = std::move(frames.front());
        frames.pop_front();
        if (auto written = co_await socket->write(frame); !written) {
          frames.push_front(std::move(frame));  // for a resumed connection
          if (leaving) co_return Ended{};
          co_return Ended{"the connection to the media server failed: " + written.error(), true};
        }
      }
      if (closing) {
        co_await socket->close();
        co_return Ended{};
      }
      wake->expires_at(asio::steady_timer::time_point::max());
      co_await wake->async_wait(kTuple);
    }
  }

  // The media lost while the signalling stays: a connection failed, or stayed disconnected
  // beyond the grace. This stack's connections cannot restart their ICE, so the session joins
  // again with new ones (see rejoin), as after a loss of both.
  runtime::Task<Ended> media_loop() {
    for (;;) {
      co_await runtime::sleep_for(std::chrono::milliseconds(250));
      if (!peers_up() || !media_flowing()) co_return Ended{"the media connection failed", true};
    }
  }

  // Pings as often as the join answer asks; a server heard from not at all for its ping
  // time-out has stopped answering.
  runtime::Task<Ended> ping_loop() {
    auto interval = std::chrono::seconds(std::max(1, join.ping_interval()));
    auto limit = std::chrono::seconds(std::max(join.ping_interval() + 1, join.ping_timeout()));
    for (;;) {
      co_await runtime::sleep_for(interval);
      if (std::chrono::steady_clock::now() - last_heard > limit)
        co_return Ended{"the media server stopped answering", true};
      livekit::SignalRequest ping;
      ping.mutable_ping_req()->set_timestamp(now_ms());
      send(ping);
    }
  }
};

runtime::Task<std::expected<std::shared_ptr<RoomSession>, std::string>> RoomSession::join(
    runtime::Runtime& rt, std::shared_ptr<MediaEngine> engine, RoomOptions options,
    std::function<void(RoomEvent)> on_event) {
  if (!engine) co_return std::unexpected("no media engine");
  auto impl = std::make_shared<Impl>(rt, std::move(engine), std::move(options), std::move(on_event));
  if (auto opened = co_await impl->open(); !opened) {
    runtime::log(runtime::LogLevel::Warn, kLog, "media room join failed", {{"reason", opened.error()}});
    co_return std::unexpected(opened.error());
  }
  auto making = impl->make_peers();
  if (auto made = co_await std::move(making); !made) {
    for (auto* peer : {&impl->publisher, &impl->subscriber})
      if (peer->pc) co_await peer->pc->close();
    co_return std::unexpected(made.error());
  }
  impl->running = true;  // connected from the moment the join is answered
  impl->task = rt.spawn(Impl::run(impl));
  co_return std::make_shared<RoomSession>(std::move(impl));
}

RoomSession::RoomSession(std::shared_ptr<Impl> impl) : impl_(std::move(impl)) {}

RoomSession::~RoomSession() {
  // a session dropped without leave() still says goodbye to the room and ends on its own
  impl_->picks->end();
  impl_->inputs->send(Leave{});
}

runtime::Task<> RoomSession::set_muted(bool muted) {
  // the engine at once, so that a control read right after sees it; the room in turn
  impl_->engine->set_microphone(!muted);
  impl_->inputs->send(Mute{muted});
  co_return;
}

runtime::Task<> RoomSession::leave() {
  impl_->picks->end();
  if (!impl_->running && impl_->task.finished()) co_return;
  impl_->inputs->send(Leave{});
  co_await impl_->ended.wait();
  impl_->ended.wake();  // a later leave() returns at once
}

runtime::Task<std::expected<void, DeviceError>> RoomSession::set_video(bool screen, std::optional<VideoSource> source) {
  DeviceWord word = screen ? DeviceWord::Screen : DeviceWord::Camera;
  if (impl_->task.finished()) co_return std::unexpected(DeviceError{word, Failure::Other, "the room has ended"});
  // Under Wayland the desktop's portal asks the user which screen, off the session's strand: the
  // pick takes as long as the user does, unless the session is left or ends meanwhile: a cast
  // picked too late is dropped, which ends its portal session.
  if (screen && source && source->kind == VideoKind::Screen && !source->cast && portal_screen(source->device)) {
    auto stop = impl_->picks->open();
    auto picking = impl_->rt.lasting([stop] { return pick_screen(std::chrono::minutes(5), stop); });
    auto picked = co_await std::move(picking);
    impl_->picks->close(stop);
    if (!picked) co_return std::unexpected(picked.error());
    if (stop->stopped())
      co_return std::unexpected(DeviceError{word, Failure::Other, "the screen share was called off"});
    source->cast = std::move(*picked);
  }
  auto reply = std::make_shared<Reply>();
  impl_->inputs->send(ShareVideo{screen, std::move(source), reply});
  // answered once the device opened or failed (the engine gives up on one that hangs), unless
  // the session ends first
  for (;;) {
    co_await reply->done.wait_for(std::chrono::milliseconds(500));
    std::lock_guard lock(reply->mutex);
    if (reply->result) co_return std::move(*reply->result);
    if (impl_->task.finished()) break;
  }
  co_return std::unexpected(DeviceError{word, Failure::Other, "the room did not answer"});
}

void RoomSession::call_off_pick() { impl_->picks->call_off(); }

void RoomSession::set_video_wanted(const std::string& identity, bool screen, bool on) {
  impl_->inputs->send(WantVideo{identity, screen, on});
}

bool RoomSession::connected() const { return impl_->running; }

}  // namespace qm::media
