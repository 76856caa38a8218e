// The peer connection on GStreamer's webrtcbin. The stack runs its own threads (webrtcbin's
// operation thread, libnice's thread, the streaming threads); its signals arrive there and only
// post to queues, wake waiters or call the owner's non-blocking callbacks. No GLib main loop
// runs for it: the bus is read by a synchronous handler that logs errors.
//
// ICE timings: libnice exposes neither a host-candidate acceptance wait nor the disconnected and
// failed time-outs as settings, so they stay libnice's own. The transfer tasks' own deadlines
// (the direct-connect allowance, the header wait, the stall and close checks) govern when a
// direct path is given up. A peer that vanishes without closing (its process stopped, its
// network gone) is reported late: libnice sends its answered keep-alives only every 25 seconds
// and webrtcbin makes its agent without consent freshness, so the connection fails only 25 to
// some 50 seconds later. The transfer link's own keep-alive (p2p/link.hpp) finds such a peer
// sooner.

#define GST_USE_UNSTABLE_API
#include "webrtc/peer.hpp"

#include <gst/gst.h>
#include <gst/sdp/sdp.h>
#include <gst/webrtc/webrtc.h>
#include <nice/agent.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <utility>

#include "runtime/log.hpp"
#include "runtime/notify.hpp"
#include "webrtc/sdp.hpp"

namespace qm::webrtc {

namespace {

constexpr std::string_view log_target = "qm_client::p2p";

void debug(std::string_view message, std::initializer_list<runtime::LogField> fields = {}) {
  runtime::log(runtime::LogLevel::Debug, log_target, message, fields);
}

// Takes ownership of `error` and frees it, so the caller must not touch the pointer afterwards.
// The message is copied before the free. A null error, or one without a message, yields the
// fallback text.
std::string error_text(GError* error, std::string_view fallback) {
  std::string text = error && error->message ? error->message : std::string(fallback);
  if (error) g_error_free(error);
  return text;
}

// Connects a signal whose handler data is a shared object: the signal holds one reference and
// drops it when the handler is disconnected or its instance is finalised, so a handler that
// runs late on a stack thread still finds its data.
template <class T>
void connect(gpointer instance, const char* signal, GCallback callback, const std::shared_ptr<T>& data) {
  // The shared_ptr itself is copied to the heap, because a signal can carry only one raw pointer.
  // `release()` hands that copy to GLib, and the destroy callback below puts it back into a
  // unique_ptr to delete it and drop the reference.
  auto holder = std::make_unique<std::shared_ptr<T>>(data);
  g_signal_connect_data(
      instance, signal, callback, holder.release(),
      [](gpointer p, GClosure*) { std::unique_ptr<std::shared_ptr<T>>(static_cast<std::shared_ptr<T>*>(p)); },
      GConnectFlags{});
}

// `p` points to a heap-held shared_ptr, not to the object, hence the double dereference. `T` must
// be the type that was given to connect() or run_promise(), as nothing checks it here.
template <class T>
T& data_of(gpointer p) {
  return **static_cast<std::shared_ptr<T>*>(p);
}

// The outcome of the first call is kept for the life of the process: after a failure, later calls
// report the same text without trying again. call_once also orders the write of `init_error`
// before the reads below it.
bool init_stack(std::string& error) {
  static std::once_flag once;
  static std::string init_error;
  std::call_once(once, [] {
    GError* err = nullptr;
    if (!gst_init_check(nullptr, nullptr, &err)) {
      init_error = error_text(err, "GStreamer cannot start");
      return;
    }
    // These elements come from separate plugins, so GStreamer can start while one is absent.
    // Looking them up here names the missing one at creation time rather than letting negotiation
    // fail later. The lookup returns a reference, which is dropped at once.
    for (const char* name : {"webrtcbin", "nicesrc", "nicesink", "dtlsenc", "sctpenc"}) {
      if (GstElementFactory* f = gst_element_factory_find(name)) {
        gst_object_unref(f);
      } else {
        init_error = std::string("GStreamer element ") + name + " is missing";
        return;
      }
    }
  });
  error = init_error;
  return init_error.empty();
}

// Runs on whichever thread posts the message, so it must stay short. Errors are logged as
// warnings, and stack warnings go to the debug level.
GstBusSyncReply on_bus_message(GstBus*, GstMessage* message, gpointer) {
  if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_ERROR || GST_MESSAGE_TYPE(message) == GST_MESSAGE_WARNING) {
    GError* err = nullptr;
    gchar* detail = nullptr;
    bool is_error = GST_MESSAGE_TYPE(message) == GST_MESSAGE_ERROR;
    if (is_error)
      gst_message_parse_error(message, &err, &detail);
    else
      gst_message_parse_warning(message, &err, &detail);
    // error_text frees `err`, which leaves only `detail` to free here. The detail text itself is
    // not logged.
    runtime::log(is_error ? runtime::LogLevel::Warn : runtime::LogLevel::Debug, log_target,
                 "webrtc: pipeline reported a problem", {{"error", error_text(err, "unknown")}});
    g_free(detail);
  }
  return GST_BUS_DROP;
}

// A state value outside the listed ones counts as Failed, so the owner sees a dead connection
// rather than one that seems to be in progress.
ConnectionState from_stack(GstWebRTCPeerConnectionState state) {
  switch (state) {
    case GST_WEBRTC_PEER_CONNECTION_STATE_NEW:
      return ConnectionState::New;
    case GST_WEBRTC_PEER_CONNECTION_STATE_CONNECTING:
      return ConnectionState::Connecting;
    case GST_WEBRTC_PEER_CONNECTION_STATE_CONNECTED:
      return ConnectionState::Connected;
    case GST_WEBRTC_PEER_CONNECTION_STATE_DISCONNECTED:
      return ConnectionState::Disconnected;
    case GST_WEBRTC_PEER_CONNECTION_STATE_FAILED:
      return ConnectionState::Failed;
    case GST_WEBRTC_PEER_CONNECTION_STATE_CLOSED:
      return ConnectionState::Closed;
  }
  return ConnectionState::Failed;
}

// GLib only logs a warning when an unknown property is read or set, so optional properties are
// looked up first to learn whether the setting can take effect.
bool has_property(gpointer object, const char* name) {
  return g_object_class_find_property(G_OBJECT_GET_CLASS(object), name) != nullptr;
}

// "ADDR:PORT" or "[ADDR]:PORT".
struct BindAddress {
  std::string host;
  unsigned port = 0;
};
// Splits at the last colon, so the colons inside a bracketed IPv6 address stay in the host:
// "[ADDR]:5000" gives host "ADDR" and port 5000. Without a colon there is no result. Nothing after
// the colon leaves the port at 0, which configure_agent reads as no fixed port.
std::optional<BindAddress> parse_bind(std::string_view text) {
  auto colon = text.rfind(':');
  if (colon == std::string_view::npos) return std::nullopt;
  std::string host(text.substr(0, colon));
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
  unsigned port = 0;
  for (char c : text.substr(colon + 1)) {
    if (c < '0' || c > '9') return std::nullopt;
    port = port * 10 + static_cast<unsigned>(c - '0');
    // Checked after each digit, so the number cannot overflow on a long run of digits: the largest
    // value reached is 65,535 * 10 + 9 = 655,359, which is refused here.
    if (port > 65'535) return std::nullopt;
  }
  return BindAddress{std::move(host), port};
}

bool is_any(const BindAddress& a) { return a.host == "0.0.0.0" || a.host == "::"; }

// The ICE agent's local addresses from the bind lists. Every interface is libnice's default (and
// what empty lists mean), so only specific addresses are handed to the agent; UPnP stays off.
std::expected<void, std::string> configure_agent(GstElement* webrtc, const PeerSettings& settings) {
  // g_object_get returns a new reference for object properties. The two unique_ptrs below drop
  // these references on each return path, including the early errors.
  GObject* ice = nullptr;
  g_object_get(webrtc, "ice-agent", &ice, nullptr);
  if (!ice) return std::unexpected("webrtcbin has no ICE agent");
  std::unique_ptr<GObject, decltype(&g_object_unref)> ice_ref(ice, g_object_unref);
  if (!has_property(ice, "agent")) return std::unexpected("the ICE agent is not libnice's");
  NiceAgent* agent = nullptr;
  g_object_get(ice, "agent", &agent, nullptr);
  if (!agent) return std::unexpected("the ICE agent has no libnice agent");
  std::unique_ptr<NiceAgent, decltype(&g_object_unref)> agent_ref(agent, g_object_unref);
  // Keep-alives are binding requests that must be answered, so a peer that vanishes without a
  // word (its process stopped, its network gone) fails the connection in the end instead of
  // leaving it connected for ever. (Consent freshness is fixed when webrtcbin makes the agent.)
  g_object_set(agent, "upnp", FALSE, "keepalive-conncheck", TRUE, nullptr);

  std::vector<BindAddress> specific;
  bool every_interface = false;
  unsigned port = 0;
  // Both lists feed one set of addresses and one port, because the agent is configured as a whole
  // and not per protocol. UDP entries are read first, and the last non-zero port wins: 5000 in the
  // UDP list and 6000 in the TCP list give 6000.
  for (const auto* list : {&settings.udp_bind, &settings.tcp_bind}) {
    for (const auto& entry : *list) {
      auto bind = parse_bind(entry);
      if (!bind) return std::unexpected("bad bind address " + entry);
      if (bind->port != 0) port = bind->port;
      if (is_any(*bind))
        every_interface = true;
      else if (std::none_of(specific.begin(), specific.end(), [&](const auto& b) { return b.host == bind->host; }))
        specific.push_back(std::move(*bind));
    }
  }
  // A single wildcard entry in either list cancels the specific addresses. As both lists default
  // to the wildcard, restricting the agent to one interface means setting both of them.
  if (!every_interface && !specific.empty()) {
    for (const auto& bind : specific) {
      NiceAddress address;
      nice_address_init(&address);
      if (!nice_address_set_from_string(&address, bind.host.c_str()))
        return std::unexpected("bad bind address " + bind.host);
      if (!nice_agent_add_local_address(agent, &address))
        return std::unexpected("the ICE agent refused the address " + bind.host);
    }
  }
  // Equal minimum and maximum make a range of exactly one port. Where the ICE object has no such
  // property, the port is left to the system and creation goes on.
  if (port != 0 && has_property(ice, "min-rtp-port")) {
    g_object_set(ice, "min-rtp-port", port, "max-rtp-port", port, nullptr);
  }
  return {};
}

// One pending stack promise, completed on a stack thread and awaited by a task.
struct PromiseState {
  runtime::Waiters waiters;
  // Set in the same locked step as `result`, so a waiter that sees it true also finds the final
  // result.
  bool done = false;  // guarded by waiters.mutex()
  std::expected<std::string, std::string> result;
  // Written before the promise exists and not changed afterwards, so the stack thread reads it
  // without the lock.
  const char* field = nullptr;  // the reply's description field, if one is expected
};

// Runs on a stack thread once the promise leaves its pending state, so the gst_promise_wait below
// returns at once and serves only to fetch the outcome. The result is built without the lock,
// which is then held just long enough to store it.
void on_promise_changed(GstPromise* promise, gpointer p) {
  auto& state = data_of<PromiseState>(p);
  std::expected<std::string, std::string> result{std::string{}};
  if (gst_promise_wait(promise) != GST_PROMISE_RESULT_REPLIED) {
    result = std::unexpected("the operation was interrupted");
  } else if (const GstStructure* reply = gst_promise_get_reply(promise)) {
    GError* err = nullptr;
    // The error field is checked before the expected description. A reply with neither an error
    // nor an expected field keeps the initial empty string, which means success; that is how
    // set_description's calls end.
    if (gst_structure_has_field(reply, "error")) {
      gst_structure_get(reply, "error", G_TYPE_ERROR, &err, nullptr);
      result = std::unexpected(error_text(err, "the stack refused the operation"));
    } else if (state.field) {
      GstWebRTCSessionDescription* desc = nullptr;
      // gst_structure_get hands out a copy of the description, which must be freed below whether
      // or not it holds any SDP.
      gst_structure_get(reply, state.field, GST_TYPE_WEBRTC_SESSION_DESCRIPTION, &desc, nullptr);
      if (desc && desc->sdp) {
        gchar* text = gst_sdp_message_as_text(desc->sdp);
        result = std::string(text);
        g_free(text);
      } else {
        result = std::unexpected(std::string("no ") + state.field + " in the reply");
      }
      if (desc) gst_webrtc_session_description_free(desc);
    }
  } else if (state.field) {
    // No reply structure at all is a failure only when a description was asked for. With a null
    // `field` it counts as success.
    result = std::unexpected(std::string("no ") + state.field + " in the reply");
  }
  {
    std::lock_guard lock(state.waiters.mutex());
    state.result = std::move(result);
    state.done = true;
  }
  state.waiters.wake_all();
}

// Emits one promise-taking action and waits for the reply without holding a thread.
template <class Emit>
Task<std::expected<std::string, std::string>> run_promise(Emit emit, const char* field) {
  // Shared between this frame and the promise: if the task is dropped while it waits, the
  // promise's own reference keeps the state alive for a late reply.
  auto state = std::make_shared<PromiseState>();
  state->field = field;
  auto holder = std::make_unique<std::shared_ptr<PromiseState>>(state);
  // The promise owns the released holder from here on, and its destroy callback deletes it when
  // the promise is freed.
  GstPromise* promise = gst_promise_new_with_change_func(on_promise_changed, holder.release(), [](gpointer p) {
    std::unique_ptr<std::shared_ptr<PromiseState>>(static_cast<std::shared_ptr<PromiseState>*>(p));
  });
  emit(promise);
  // Drops only our reference; the stack keeps its own until it has answered.
  gst_promise_unref(promise);
  // The reply can arrive on a stack thread before this line is reached, so the wait is for the
  // flag and not for a wake-up alone.
  co_await state->waiters.wait([&s = *state] { return s.done; });
  std::lock_guard lock(state->waiters.mutex());
  co_return std::move(state->result);
}

}  // namespace

std::string_view state_name(ConnectionState state) {
  switch (state) {
    case ConnectionState::New:
      return "new";
    case ConnectionState::Connecting:
      return "connecting";
    case ConnectionState::Connected:
      return "connected";
    case ConnectionState::Disconnected:
      return "disconnected";
    case ConnectionState::Failed:
      return "failed";
    case ConnectionState::Closed:
      return "closed";
  }
  return "unknown";
}

// ---- data channel ----

namespace {

// State shared by a channel's signal handlers and its senders. Each connected signal holds a
// reference, so it can outlive the DataChannel that was handed to the owner.
struct ChannelCore {
  explicit ChannelCore(runtime::QueueSender<DataChannel::Event> tx) : events(std::move(tx)) {}
  runtime::QueueSender<DataChannel::Event> events;
  std::atomic<bool> opened{false};
  runtime::Waiters waiters;
  // A count rather than a flag: a sender notes the value and waits for it to change, so nothing
  // has to be reset and one report releases several waiting senders.
  std::uint64_t drained = 0;  // count of low-water reports; guarded by waiters.mutex()
  bool closed = false;        // guarded by waiters.mutex()

  // May be called both by the on-open signal and by wrap_channel's state check, even at the same
  // time. The exchange lets the first caller through, so the reader gets one Opened event.
  void open() {
    if (!opened.exchange(true)) events.send(DataChannel::Opened{});
  }
  // Releases senders waiting in send_binary, either for good (`closing`) or to look at the queued
  // amount again. `closed` is not set back, so later binary sends do not wait.
  void wake(bool closing) {
    {
      std::lock_guard lock(waiters.mutex());
      if (closing)
        closed = true;
      else
        ++drained;
    }
    waiters.wake_all();
  }
};

void on_channel_open(GstWebRTCDataChannel*, gpointer p) { data_of<ChannelCore>(p).open(); }
void on_channel_close(GstWebRTCDataChannel*, gpointer p) {
  auto& core = data_of<ChannelCore>(p);
  // Marked closed before the event is queued, so a reader that reacts to Closed cannot start a
  // binary send that waits for a drain.
  core.wake(true);
  core.events.send(DataChannel::Closed{});
}
// Only logs; no event reaches the channel's reader. The error belongs to the signal's emitter, so
// it is not passed to error_text, which would free it.
void on_channel_error(GstWebRTCDataChannel*, GError* error, gpointer) {
  debug("webrtc: data channel error", {{"error", error && error->message ? error->message : "unknown"}});
}
void on_channel_string(GstWebRTCDataChannel*, const gchar* text, gpointer p) {
  // A null text becomes an empty message rather than being dropped, so the reader still sees that
  // a message came.
  data_of<ChannelCore>(p).events.send(DataChannel::Text{text ? std::string(text) : std::string{}});
}
// The bytes are lent for the duration of the signal, so they are copied before they go into the
// queue. Null bytes yield an empty Binary event.
void on_channel_data(GstWebRTCDataChannel*, GBytes* bytes, gpointer p) {
  std::vector<std::uint8_t> copy;
  if (bytes) {
    gsize size = 0;
    auto* data = static_cast<const std::uint8_t*>(g_bytes_get_data(bytes, &size));
    copy.assign(data, data + size);
  }
  data_of<ChannelCore>(p).events.send(DataChannel::Binary{std::move(copy)});
}
void on_channel_low(GstWebRTCDataChannel*, gpointer p) { data_of<ChannelCore>(p).wake(false); }

}  // namespace

struct DataChannel::Impl {
  GstWebRTCDataChannel* channel = nullptr;  // one reference, ours
  std::shared_ptr<ChannelCore> core;
  // Holds the receiving end until take_events moves it out. Events that arrive before that wait in
  // the queue.
  std::optional<runtime::QueueReceiver<Event>> events;
  std::uint64_t send_limit = 0;
  // Gives up our reference without closing the channel; a caller that wants it closed must call
  // close() first.
  ~Impl() {
    if (channel) g_object_unref(channel);
  }
};

// Wraps a channel (taking a reference of its own) and connects its handlers at once, so that no
// message is lost between the stack's announcement and the first read.
// A remote channel may have opened before the stack announced it: its open state counts.
static std::shared_ptr<DataChannel> wrap_channel(GstWebRTCDataChannel* channel, std::uint64_t send_limit, bool remote) {
  auto [tx, rx] = runtime::make_queue<DataChannel::Event>();
  auto impl = std::make_shared<DataChannel::Impl>();
  impl->channel = GST_WEBRTC_DATA_CHANNEL(g_object_ref(channel));
  // The core must be complete before the first connect below, since a handler may run on a stack
  // thread as soon as it is connected.
  impl->core = std::make_shared<ChannelCore>(std::move(tx));
  impl->events.emplace(std::move(rx));
  impl->send_limit = send_limit;
  connect(channel, "on-open", G_CALLBACK(on_channel_open), impl->core);
  connect(channel, "on-close", G_CALLBACK(on_channel_close), impl->core);
  connect(channel, "on-error", G_CALLBACK(on_channel_error), impl->core);
  connect(channel, "on-message-string", G_CALLBACK(on_channel_string), impl->core);
  connect(channel, "on-message-data", G_CALLBACK(on_channel_data), impl->core);
  connect(channel, "on-buffered-amount-low", G_CALLBACK(on_channel_low), impl->core);
  // Senders stop at the limit and resume at a quarter of it, so they refill in larger steps
  // instead of waking for each small drain. With a limit of 1,048,576 bytes, a waiting send goes
  // on once the queue is down to 262,144.
  if (send_limit > 0) g_object_set(channel, "buffered-amount-low-threshold", guint64(send_limit / 4), nullptr);
  // The state is read after on-open is connected. In the reverse order, a channel that opened
  // between the two steps would report nothing; in this order both may notice it, and
  // ChannelCore::open drops the second report.
  if (remote) {
    GstWebRTCDataChannelState state = GST_WEBRTC_DATA_CHANNEL_STATE_CONNECTING;
    g_object_get(channel, "ready-state", &state, nullptr);
    if (state == GST_WEBRTC_DATA_CHANNEL_STATE_OPEN) impl->core->open();
  }
  return std::make_shared<DataChannel>(std::move(impl));
}

DataChannel::DataChannel(std::shared_ptr<Impl> impl) : impl_(std::move(impl)) {}
DataChannel::~DataChannel() = default;

std::optional<runtime::QueueReceiver<DataChannel::Event>> DataChannel::take_events() {
  return std::exchange(impl_->events, std::nullopt);
}

// Sends at once, without the wait that send_binary has, so text can go beyond the send-buffer
// limit. The copy supplies the terminating zero that a string_view lacks. The stack reads up to
// the first zero byte, so the text must not contain one.
Task<std::expected<void, std::string>> DataChannel::send_text(std::string_view text) {
  std::string copy(text);
  GError* err = nullptr;
  if (!gst_webrtc_data_channel_send_string_full(impl_->channel, copy.c_str(), &err))
    co_return std::unexpected(error_text(err, "the data channel refused the message"));
  co_return std::expected<void, std::string>{};
}

// The bytes are copied only after the wait, so the caller must keep both them and this DataChannel
// alive until the task ends. The limit is tested before the message is added: at a limit of
// 1,000,000 with 999,999 queued, a 65,536-byte message still goes out, making 1,065,535.
Task<std::expected<void, std::string>> DataChannel::send_binary(std::span<const std::uint8_t> bytes) {
  auto& core = *impl_->core;
  while (impl_->send_limit > 0) {
    std::uint64_t seen = 0;
    {
      // The count is noted before the queued amount is read. If the queue drains between that read
      // and the wait, `drained` already differs from `seen` and the wait ends; noted later, that
      // report would be missed and the send could hang. The lock is released before calling into
      // the stack, whose handlers take it too.
      std::lock_guard lock(core.waiters.mutex());
      if (core.closed) break;  // the send below reports the closed channel
      seen = core.drained;
    }
    if (buffered_amount() < impl_->send_limit) break;
    // A wake-up does not grant the send: the loop reads the amount again, since another sender may
    // have filled the queue first.
    co_await core.waiters.wait([&core, seen] { return core.drained != seen || core.closed; });
  }
  // g_bytes_new copies the data and the send takes its own reference, so ours is dropped right
  // after the call, whether it succeeded or not.
  GBytes* data = g_bytes_new(bytes.data(), bytes.size());
  GError* err = nullptr;
  bool sent = gst_webrtc_data_channel_send_data_full(impl_->channel, data, &err);
  g_bytes_unref(data);
  if (!sent) co_return std::unexpected(error_text(err, "the data channel refused the message"));
  co_return std::expected<void, std::string>{};
}

// Reads the values from the stack on each call. The variable types must match the property types
// exactly, because g_object_get writes through untyped pointers. The two strings are copies owned
// by this function.
DataChannel::Options DataChannel::options() const {
  gchar* label = nullptr;
  gchar* protocol = nullptr;
  gboolean ordered = FALSE, negotiated = FALSE;
  gint retransmits = -1, lifetime = -1;
  g_object_get(impl_->channel, "label", &label, "protocol", &protocol, "ordered", &ordered, "negotiated", &negotiated,
               "max-retransmits", &retransmits, "max-packet-lifetime", &lifetime, nullptr);
  Options out{
      label ? label : "", protocol ? protocol : "", ordered != FALSE, negotiated != FALSE, retransmits, lifetime};
  g_free(label);
  g_free(protocol);
  return out;
}

// A momentary value: the stack's threads may change it before the caller uses it.
std::uint64_t DataChannel::buffered_amount() const {
  guint64 amount = 0;
  g_object_get(impl_->channel, "buffered-amount", &amount, nullptr);
  return amount;
}

void DataChannel::close() { gst_webrtc_data_channel_close(impl_->channel); }

// ---- peer connection ----

namespace {

// What the stack's handlers of one connection share with it.
struct PeerCore {
  // Filled in with `send_limit` before any handler is connected and left unchanged afterwards, so
  // the handlers read both without the mutex.
  PeerEvents events;
  std::uint64_t send_limit = 0;
  std::mutex mutex;
  // The media ids of the local description, indexed by m-line. A task writes them in
  // set_description while the candidate handler reads them on a stack thread.
  std::vector<std::string> local_mids;  // guarded by mutex
};

// Empty on purpose: what matters is that the signal has a handler, as explained where create
// connects it. The owner makes its offers itself.
void on_negotiation_needed(GstElement*, gpointer) {}

void on_ice_candidate(GstElement*, guint mline, gchar* line, gpointer p) {
  auto& core = data_of<PeerCore>(p);
  if (!line || !core.events.local_candidate) return;
  Candidate candidate{line, std::nullopt, static_cast<std::uint16_t>(mline)};
  {
    std::lock_guard lock(core.mutex);
    if (mline < core.local_mids.size() && !core.local_mids[mline].empty()) candidate.sdp_mid = core.local_mids[mline];
  }
  // Called after the mutex is released, so the owner's code does not run under it.
  core.events.local_candidate(std::move(candidate));
}

// A notify signal carries no value, so the state is read back from the element. Only COMPLETE is
// reported as true; the new and gathering states both give false.
void on_gathering_state(GstElement* webrtc, GParamSpec*, gpointer p) {
  auto& core = data_of<PeerCore>(p);
  GstWebRTCICEGatheringState state = GST_WEBRTC_ICE_GATHERING_STATE_NEW;
  g_object_get(webrtc, "ice-gathering-state", &state, nullptr);
  if (core.events.gathering) core.events.gathering(state == GST_WEBRTC_ICE_GATHERING_STATE_COMPLETE);
}

// Reads the current value, which may already be newer than the change that raised the signal, so
// the owner should expect the same state twice.
void on_connection_state(GstElement* webrtc, GParamSpec*, gpointer p) {
  auto& core = data_of<PeerCore>(p);
  GstWebRTCPeerConnectionState state = GST_WEBRTC_PEER_CONNECTION_STATE_NEW;
  g_object_get(webrtc, "connection-state", &state, nullptr);
  if (core.events.state) core.events.state(from_stack(state));
}

// The handlers are attached inside the announcing signal, before the owner is told. Without a
// data_channel callback the wrapper is dropped again.
void on_data_channel(GstElement*, GstWebRTCDataChannel* channel, gpointer p) {
  auto& core = data_of<PeerCore>(p);
  auto wrapped = wrap_channel(channel, core.send_limit, true);
  if (core.events.data_channel) core.events.data_channel(std::move(wrapped));
}

}  // namespace

struct PeerConnection::Impl {
  runtime::Runtime& rt;
  GstElement* pipeline = nullptr;  // owns webrtc
  // Borrowed from the pipeline, without a reference of its own, so it must be cleared whenever the
  // pipeline is given up.
  GstElement* webrtc = nullptr;
  std::shared_ptr<PeerCore> core;
  // Unlike the local ids, these are not touched by the stack's handlers and have no lock, so
  // set_remote_description and add_ice_candidate must not run at the same time on different
  // threads.
  std::vector<std::string> remote_mids;
  bool playing = false;

  explicit Impl(runtime::Runtime& r) : rt(r) {}
  // After close() the pipeline is null and this does nothing. Otherwise the stop happens here and
  // blocks the dropping thread.
  ~Impl() { release(pipeline); }

  // Static, so close() can run it on another thread without touching the Impl. The state must
  // reach NULL before the last reference goes, as GStreamer requires of an element being disposed.
  static void release(GstElement* pipeline) {
    if (!pipeline) return;
    gst_element_set_state(pipeline, GST_STATE_NULL);
    gst_object_unref(pipeline);
  }

  // Called by each operation that needs a running pipeline; only the first success has an effect.
  // A start that completes asynchronously counts as success, and after a failure the flag stays
  // false, so the next operation tries again.
  std::expected<void, std::string> play() {
    if (playing) return {};
    if (gst_element_set_state(pipeline, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE)
      return std::unexpected("the pipeline cannot start");
    playing = true;
    return {};
  }

  Task<std::expected<void, std::string>> set_description(SdpType type, std::string sdp, bool local) {
    if (!pipeline) co_return std::unexpected("the peer connection is closed");
    if (auto ok = play(); !ok) co_return std::unexpected(ok.error());
    GstSDPMessage* message = nullptr;
    gst_sdp_message_new(&message);
    // Text that parses but has no m-line is refused as well. The message is freed by hand only on
    // this path; afterwards the session description owns it.
    if (gst_sdp_message_parse_buffer(reinterpret_cast<const guint8*>(sdp.data()), static_cast<guint>(sdp.size()),
                                     message) != GST_SDP_OK ||
        gst_sdp_message_medias_len(message) == 0) {
      gst_sdp_message_free(message);
      co_return std::unexpected("the SDP cannot be read");
    }
    auto mids = media_ids(sdp);
    // Stored before the stack is asked to apply the description, because candidates may arrive
    // while the task still waits and need their mids. The lock ends with this block and is not
    // held across the await.
    if (local) {
      std::lock_guard lock(core->mutex);
      core->local_mids = mids;
    }
    // owned by the frame: a caller that drops the task while it waits frees it too
    std::unique_ptr<GstWebRTCSessionDescription, void (*)(GstWebRTCSessionDescription*)> desc(
        gst_webrtc_session_description_new(
            type == SdpType::Offer ? GST_WEBRTC_SDP_TYPE_OFFER : GST_WEBRTC_SDP_TYPE_ANSWER, message),
        gst_webrtc_session_description_free);
    const char* action = local ? "set-local-description" : "set-remote-description";
    auto result = co_await run_promise(
        [&](GstPromise* promise) { g_signal_emit_by_name(webrtc, action, desc.get(), promise); }, nullptr);
    desc.reset();
    if (!result) co_return std::unexpected(result.error());
    // Replaced only after the stack has accepted the description, so a refused one leaves
    // candidates mapped by the previous one. This writes to the Impl after a wait, so the
    // connection must still exist then.
    if (!local) remote_mids = std::move(mids);
    co_return std::expected<void, std::string>{};
  }

  // `action` is the signal to emit and `field` the reply entry that holds the SDP, such as
  // "create-offer" with "offer". The task keeps both pointers, so they must outlive it; the
  // callers pass literals.
  Task<std::expected<std::string, std::string>> create(const char* action, const char* field) {
    if (!pipeline) co_return std::unexpected("the peer connection is closed");
    if (auto ok = play(); !ok) co_return std::unexpected(ok.error());
    co_return co_await run_promise(
        [&](GstPromise* promise) { g_signal_emit_by_name(webrtc, action, nullptr, promise); }, field);
  }
};

std::expected<std::shared_ptr<PeerConnection>, std::string> PeerConnection::create(runtime::Runtime& rt,
                                                                                   PeerSettings settings,
                                                                                   PeerEvents events) {
  std::string error;
  if (!init_stack(error)) return std::unexpected(error);
  // Owns the pipeline from here on, so each early return below also stops and releases what has
  // been built.
  auto impl = std::make_unique<Impl>(rt);
  impl->pipeline = gst_pipeline_new(nullptr);
  impl->webrtc = gst_element_factory_make("webrtcbin", nullptr);
  if (!impl->pipeline || !impl->webrtc) {
    // Not yet in the pipeline, so it has to be released separately; the pipeline, if made, goes
    // with `impl`.
    if (impl->webrtc) gst_object_unref(impl->webrtc);
    return std::unexpected("webrtcbin cannot be made");
  }
  // The bin takes over the element's floating reference, which is why `webrtc` is not released on
  // its own after this.
  gst_bin_add(GST_BIN(impl->pipeline), impl->webrtc);
  GstBus* bus = gst_pipeline_get_bus(GST_PIPELINE(impl->pipeline));
  gst_bus_set_sync_handler(bus, on_bus_message, nullptr, nullptr);
  gst_object_unref(bus);

  // Max-bundle puts the data channels and any media tracks on one transport, so there is a single
  // ICE connection to set up.
  g_object_set(impl->webrtc, "bundle-policy", GST_WEBRTC_BUNDLE_POLICY_MAX_BUNDLE, nullptr);
  auto servers = stack_ice_servers(settings.ice_servers);
  if (servers.stun) g_object_set(impl->webrtc, "stun-server", servers.stun->c_str(), nullptr);
  if (servers.dropped_stun > 0)
    debug("webrtc: only the first STUN server is used", {{"dropped", std::to_string(servers.dropped_stun)}});
  if (servers.unusable > 0)
    debug("webrtc: ICE server URLs the stack cannot use were ignored", {{"count", std::to_string(servers.unusable)}});
  // webrtcbin has one property for the STUN server but accepts TURN servers one at a time. A
  // refused one is skipped, since a connection may still be made without it.
  for (const auto& url : servers.turn) {
    gboolean added = FALSE;
    g_signal_emit_by_name(impl->webrtc, "add-turn-server", url.c_str(), &added);
    if (!added) debug("webrtc: a TURN server was refused");  // the URL holds a credential: not logged
  }
  // The local addresses and ports must be in place before candidate gathering starts, so a setting
  // that cannot be applied ends creation here.
  if (auto agent = configure_agent(impl->webrtc, settings); !agent) return std::unexpected(agent.error());

  impl->core = std::make_shared<PeerCore>();
  impl->core->events = std::move(events);
  impl->core->send_limit = settings.send_buffer_limit;
  // Negotiation must be watched before the pipeline leaves NULL and before any channel exists,
  // or webrtcbin never negotiates the channel.
  connect(impl->webrtc, "on-negotiation-needed", G_CALLBACK(on_negotiation_needed), impl->core);
  connect(impl->webrtc, "on-ice-candidate", G_CALLBACK(on_ice_candidate), impl->core);
  connect(impl->webrtc, "notify::ice-gathering-state", G_CALLBACK(on_gathering_state), impl->core);
  connect(impl->webrtc, "notify::connection-state", G_CALLBACK(on_connection_state), impl->core);
  connect(impl->webrtc, "on-data-channel", G_CALLBACK(on_data_channel), impl->core);
  // Goes only as far as READY. play() starts the pipeline with the first channel, offer, answer or
  // description, which leaves time to add media streams before that.
  if (gst_element_set_state(impl->pipeline, GST_STATE_READY) == GST_STATE_CHANGE_FAILURE)
    return std::unexpected("the pipeline cannot be readied");
  return std::make_shared<PeerConnection>(std::move(impl));
}

PeerConnection::PeerConnection(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
PeerConnection::~PeerConnection() = default;

std::expected<std::shared_ptr<DataChannel>, std::string> PeerConnection::create_data_channel(std::string_view label) {
  if (!impl_->webrtc) return std::unexpected("the peer connection is closed");
  GstStructure* options = gst_structure_new("options", "ordered", G_TYPE_BOOLEAN, TRUE, "protocol", G_TYPE_STRING, "",
                                            "negotiated", G_TYPE_BOOLEAN, FALSE, nullptr);
  GstWebRTCDataChannel* channel = nullptr;
  // The label is copied because the signal needs a zero-terminated string.
  std::string name(label);
  g_signal_emit_by_name(impl_->webrtc, "create-data-channel", name.c_str(), options, &channel);
  gst_structure_free(options);
  if (!channel) return std::unexpected("the data channel cannot be made");
  // The wrapper takes its own reference and connects its handlers before play(), and the reference
  // returned by the signal is then dropped. If the pipeline cannot start, the wrapper goes too and
  // the caller gets only the error.
  auto wrapped = wrap_channel(channel, impl_->core->send_limit, false);
  g_object_unref(channel);
  if (auto ok = impl_->play(); !ok) return std::unexpected(ok.error());
  return wrapped;
}

// Returns the Impl's coroutine directly. It reaches the Impl through a plain pointer, so the
// connection must be kept alive until the task ends; the same holds for the three methods below.
Task<std::expected<std::string, std::string>> PeerConnection::create_offer() {
  return impl_->create("create-offer", "offer");
}

Task<std::expected<std::string, std::string>> PeerConnection::create_answer() {
  return impl_->create("create-answer", "answer");
}

Task<std::expected<void, std::string>> PeerConnection::set_local_description(SdpType type, std::string sdp) {
  return impl_->set_description(type, std::move(sdp), true);
}

Task<std::expected<void, std::string>> PeerConnection::set_remote_description(SdpType type, std::string sdp) {
  return impl_->set_description(type, std::move(sdp), false);
}

std::expected<void, std::string> PeerConnection::add_ice_candidate(const Candidate& candidate) {
  if (!impl_->webrtc) return std::unexpected("the peer connection is closed");
  // webrtcbin gives no verdict on a candidate, so the line is checked here first.
  auto line = checked_candidate_line(candidate.candidate);
  if (!line) return std::unexpected(line.error());
  unsigned mline = candidate_mline(candidate, impl_->remote_mids);
  // With two m-lines, indexes 0 and 1 pass and 2 is refused. While no remote media ids are known
  // there is nothing to compare with, and the index is passed on as it is.
  if (!impl_->remote_mids.empty() && mline >= impl_->remote_mids.size())
    return std::unexpected("no m-line " + std::to_string(mline) + " in the remote description");
  g_signal_emit_by_name(impl_->webrtc, "add-ice-candidate", mline, line->c_str());
  return {};
}

// Returns none after close() and also before a local description has been set. The property yields
// a copy, which is freed here once its text has been taken.
std::optional<std::string> PeerConnection::local_description() const {
  if (!impl_->webrtc) return std::nullopt;
  GstWebRTCSessionDescription* desc = nullptr;
  g_object_get(impl_->webrtc, "local-description", &desc, nullptr);
  if (!desc) return std::nullopt;
  std::optional<std::string> text;
  if (desc->sdp) {
    gchar* sdp = gst_sdp_message_as_text(desc->sdp);
    text = sdp;
    g_free(sdp);
  }
  gst_webrtc_session_description_free(desc);
  return text;
}

// Both pointers are borrowed: a user that needs one beyond close() must take its own reference.
void* PeerConnection::stack_pipeline() const { return impl_->pipeline; }
void* PeerConnection::stack_webrtcbin() const { return impl_->webrtc; }

Task<> PeerConnection::close() {
  // Both pointers are cleared before the wait, so operations started during the shutdown already
  // find the connection closed, and the destructor has nothing left to stop. A second close()
  // returns at once without waiting for the first, and the owner's callbacks can still run until
  // the stop is done.
  GstElement* pipeline = std::exchange(impl_->pipeline, nullptr);
  impl_->webrtc = nullptr;
  if (!pipeline) co_return;
  // Stopping joins the stack's threads; it runs on the blocking pool, never on one of them.
  co_await impl_->rt.blocking([pipeline] { Impl::release(pipeline); });
}

}  // namespace qm::webrtc
