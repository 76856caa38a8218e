/*
 * Puts the coroutine-based connection and channel classes behind the callback-style p2p
 * interfaces. The factory translates settings and callbacks and wraps the created connection;
 * channels are wrapped alike whether opened locally or by the remote side. Sends and description
 * changes run as detached tasks that pass their result to the caller's `done`. A channel's events
 * wait in its queue until handlers are set, then a single pump task delivers them. The adapters
 * keep the runtime by reference, so it must outlive them.
 */
#include "webrtc/factory.hpp"

#include <utility>

#include "webrtc/peer.hpp"

namespace qm::webrtc {

namespace {

p2p::ConnectionState to_p2p(ConnectionState state) {
  switch (state) {
    case ConnectionState::New:
      return p2p::ConnectionState::New;
    case ConnectionState::Connecting:
      return p2p::ConnectionState::Connecting;
    case ConnectionState::Connected:
      return p2p::ConnectionState::Connected;
    case ConnectionState::Disconnected:
      return p2p::ConnectionState::Disconnected;
    case ConnectionState::Failed:
      return p2p::ConnectionState::Failed;
    case ConnectionState::Closed:
      return p2p::ConnectionState::Closed;
  }
  // Reached only by a value outside the enumerators, which then counts as a failure.
  return p2p::ConnectionState::Failed;
}

// Runs `work` on the runtime and hands its result to `done` there.
template <class Work, class Done>
void complete_on(runtime::Runtime& rt, Work work, Done done) {
  // Both callables are parameters, not captures, because the coroutine frame keeps parameters
  // while this temporary lambda is gone after the statement. `w` may itself be a coroutine lambda
  // whose captures must last until its await ends, and the frame ensures that too.
  rt.spawn_detached([](Work w, Done d) -> Task<> { d(co_await w()); }(std::move(work), std::move(done)));
}

class ChannelAdapter final : public p2p::DataChannel {
 public:
  ChannelAdapter(runtime::Runtime& rt, std::shared_ptr<webrtc::DataChannel> channel)
      : rt_(rt), channel_(std::move(channel)), events_(channel_->take_events()) {}

  void set_handlers(Handlers handlers) override {
    // The event stream can be handed over only once: the first call empties `events_`, so handlers
    // given later are ignored.
    if (!events_) return;
    pump_ = rt_.spawn(pump(std::move(*events_), std::move(handlers)));
    events_.reset();
  }

  void send_text(std::string text, p2p::RtcDone<> done) override {
    // The closure owns the text and a share of the channel, so both last until the send ends, even
    // if the adapter is dropped first.
    complete_on(
        rt_, [ch = channel_, text = std::move(text)] { return ch->send_text(text); }, std::move(done));
  }

  void send_binary(std::vector<std::uint8_t> bytes, p2p::RtcDone<> done) override {
    complete_on(
        rt_, [ch = channel_, bytes = std::move(bytes)] { return ch->send_binary(bytes); }, std::move(done));
  }

  void close() override { channel_->close(); }

 private:
  // Delivers the channel's events in order, those from before the handlers included; the end
  // of the event stream counts as closed when no close came.
  static Task<> pump(runtime::QueueReceiver<webrtc::DataChannel::Event> events, Handlers h) {
    // Makes `closed` fire at most once. With the events Text, close, end of stream, the handler
    // runs at the close and the end adds nothing; with Text, end of stream, it runs at the end.
    bool closed = false;
    for (;;) {
      co_await events.wait_ready();
      bool ended = false;
      // Takes everything queued before waiting again; `ended` is looked at only after this loop,
      // so events still queued are delivered before the end is reported.
      while (auto event = events.try_take(&ended)) {
        if (std::holds_alternative<webrtc::DataChannel::Opened>(*event)) {
          if (h.opened) h.opened();
        } else if (auto* t = std::get_if<webrtc::DataChannel::Text>(&*event)) {
          if (h.text) h.text(std::move(t->text));
        } else if (auto* b = std::get_if<webrtc::DataChannel::Binary>(&*event)) {
          // What remains after the three tested kinds is a close; the exchange marks it seen even
          // when no handler is set.
          if (h.binary) h.binary(std::move(b->bytes));
        } else if (!std::exchange(closed, true) && h.closed) {
          h.closed();
        }
      }
      if (ended) {
        if (!closed && h.closed) h.closed();
        co_return;
      }
    }
  }

  runtime::Runtime& rt_;
  std::shared_ptr<webrtc::DataChannel> channel_;
  std::optional<runtime::QueueReceiver<webrtc::DataChannel::Event>> events_;
  // Owns the pump task: dropping the handle with the adapter aborts the pump, and handlers are
  // then no longer called.
  runtime::TaskHandle pump_;
};

class PeerAdapter final : public p2p::PeerConnection {
 public:
  PeerAdapter(runtime::Runtime& rt, std::shared_ptr<webrtc::PeerConnection> pc) : rt_(rt), pc_(std::move(pc)) {}
  // The task holds its own share of the connection, which thus outlives the adapter until the
  // close is done. This also runs after an explicit `close`, so the connection's `close` has to
  // accept a second call.
  ~PeerAdapter() override {
    // A connection dropped without close is still stopped off the stack's threads.
    rt_.spawn_detached([](std::shared_ptr<webrtc::PeerConnection> pc) -> Task<> { co_await pc->close(); }(pc_));
  }

  p2p::RtcResult<std::shared_ptr<p2p::DataChannel>> create_data_channel(const std::string& label) override {
    auto channel = pc_->create_data_channel(label);
    if (!channel) return std::unexpected(channel.error());
    return std::make_shared<ChannelAdapter>(rt_, std::move(*channel));
  }

  void create_local_description(p2p::SdpType type, p2p::RtcDone<> done) override {
    // Creates the description and applies it as one operation: `done` hears of success only when
    // both steps worked, otherwise it gets the error of the step that failed.
    auto local = [pc = pc_, type]() -> Task<p2p::RtcResult<>> {
      // (Each await in a statement of its own: g++ 12 destroys temporaries of an await inside a
      // conditional expression twice.)
      bool offer = type == p2p::SdpType::Offer;
      std::expected<std::string, std::string> sdp;
      if (offer)
        sdp = co_await pc->create_offer();
      else
        sdp = co_await pc->create_answer();
      if (!sdp) co_return std::unexpected(sdp.error());
      // A type other than Offer is treated as Answer, here as in the creation above.
      auto set = co_await pc->set_local_description(offer ? SdpType::Offer : SdpType::Answer, std::move(*sdp));
      co_return set;
    };
    complete_on(rt_, std::move(local), std::move(done));
  }

  void set_remote_description(p2p::SdpType type, std::string sdp, p2p::RtcDone<> done) override {
    auto remote = [pc = pc_, type, sdp = std::move(sdp)]() {
      return pc->set_remote_description(type == p2p::SdpType::Offer ? SdpType::Offer : SdpType::Answer, sdp);
    };
    complete_on(rt_, std::move(remote), std::move(done));
  }

  void add_remote_candidate(p2p::IceCandidate candidate, p2p::RtcDone<> done) override {
    // The candidate is added during this call; only the result goes through the runtime, so that
    // `done` is called from there like the other completions.
    auto added = pc_->add_ice_candidate({candidate.candidate, candidate.sdp_mid, candidate.sdp_mline_index});
    rt_.post([done = std::move(done), added = std::move(added)] { done(added); });
  }

  std::optional<std::string> local_description() override { return pc_->local_description(); }

  void close(std::function<void()> done) override {
    rt_.spawn_detached([](std::shared_ptr<webrtc::PeerConnection> pc, std::function<void()> d) -> Task<> {
      co_await pc->close();
      // Called only once the close has finished; an empty `done` is allowed.
      if (d) d();
    }(pc_, std::move(done)));
  }

 private:
  runtime::Runtime& rt_;
  std::shared_ptr<webrtc::PeerConnection> pc_;
};

class Factory final : public p2p::PeerFactory {
 public:
  explicit Factory(runtime::Runtime& rt) : rt_(rt) {}

  p2p::RtcResult<std::shared_ptr<p2p::PeerConnection>> make(const p2p::PeerSettings& settings,
                                                            p2p::PeerCallbacks callbacks) override {
    PeerSettings s;
    for (const auto& server : settings.ice_servers)
      s.ice_servers.push_back({server.urls, server.username, server.credential});
    // The first address list serves UDP, the second TCP.
    s.udp_bind = settings.first_bind_addresses;
    s.tcp_bind = settings.second_bind_addresses;
    // An unset limit is passed on as 0.
    s.send_buffer_limit = settings.send_buffer_limit.value_or(0);
    PeerEvents events;
    // A callback that was not given leaves its event unset, rather than set to a wrapper that
    // would call an empty function.
    if (auto cb = std::move(callbacks.local_candidate))
      events.local_candidate = [cb](Candidate c) {
        cb({std::move(c.candidate), std::move(c.sdp_mid), c.sdp_mline_index});
      };
    events.gathering = std::move(callbacks.gathering);
    if (auto cb = std::move(callbacks.state)) events.state = [cb](ConnectionState st) { cb(to_p2p(st)); };
    if (auto cb = std::move(callbacks.data_channel))
      events.data_channel = [cb, &rt = rt_](std::shared_ptr<webrtc::DataChannel> ch) {
        cb(std::make_shared<ChannelAdapter>(rt, std::move(ch)));
      };
    auto pc = webrtc::PeerConnection::create(rt_, std::move(s), std::move(events));
    if (!pc) return std::unexpected(pc.error());
    return std::make_shared<PeerAdapter>(rt_, std::move(*pc));
  }

 private:
  runtime::Runtime& rt_;
};

}  // namespace

std::shared_ptr<p2p::PeerFactory> make_peer_factory(runtime::Runtime& rt) { return std::make_shared<Factory>(rt); }

}  // namespace qm::webrtc
