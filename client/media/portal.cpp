// The screen-cast conversation with the desktop portal, on a private connection to the session
// bus: CreateSession, SelectSources (a screen or a window), Start (where the user picks), then
// OpenPipeWireRemote for the PipeWire connection. Each of the first three answers with a
// request object whose Response signal carries the outcome; the signal is subscribed before the
// call, at the path the request's token makes, and waited for on a main context of the picking
// thread's own.
#include "media/portal.hpp"

#include <gio/gio.h>
#include <gio/gunixfdlist.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <utility>

#include "runtime/log.hpp"

namespace qm::media {

namespace {

constexpr std::string_view kLog = "qm_client::media";
constexpr const char* kPortal = "org.freedesktop.portal.Desktop";
constexpr const char* kPortalPath = "/org/freedesktop/portal/desktop";
constexpr const char* kScreenCast = "org.freedesktop.portal.ScreenCast";
constexpr const char* kRequest = "org.freedesktop.portal.Request";
constexpr const char* kSession = "org.freedesktop.portal.Session";
// How long the portal may take to answer a call (not the user's pick, which comes as a signal).
constexpr int kCallMs = 10'000;
// The kinds of source offered: a monitor or a window.
constexpr guint32 kMonitorOrWindow = 1 | 2;

DeviceError screen_error(Failure failure, std::string detail) {
  return DeviceError{DeviceWord::Screen, failure, std::move(detail)};
}

// The error of a failed call: a bus without the portal (or a portal without screen casts) is a
// missing screen source.
DeviceError call_error(GError* error) {
  std::string text = error && error->message ? error->message : "the portal did not answer";
  bool missing = error && error->domain == G_DBUS_ERROR &&
                 (error->code == G_DBUS_ERROR_SERVICE_UNKNOWN || error->code == G_DBUS_ERROR_NAME_HAS_NO_OWNER ||
                  error->code == G_DBUS_ERROR_UNKNOWN_METHOD || error->code == G_DBUS_ERROR_UNKNOWN_INTERFACE ||
                  error->code == G_DBUS_ERROR_UNKNOWN_OBJECT);
  // Takes ownership of `error`; the text and the verdict were both taken from it above, so it can
  // go now.
  if (error) g_error_free(error);
  return screen_error(missing ? Failure::Missing : Failure::Other, text);
}

struct VariantUnref {
  void operator()(GVariant* v) const { g_variant_unref(v); }
};
using Variant = std::unique_ptr<GVariant, VariantUnref>;

// A string (or object path) entry of a vardict; empty when absent.
std::string lookup_string(GVariant* dict, const char* key) {
  // The lookup accepts a value of whatever type, so the type is checked before the string is read:
  // g_variant_get_string may be used on string-like values only.
  Variant value(g_variant_lookup_value(dict, key, nullptr));
  if (!value || !(g_variant_is_of_type(value.get(), G_VARIANT_TYPE_STRING) ||
                  g_variant_is_of_type(value.get(), G_VARIANT_TYPE_OBJECT_PATH)))
    return {};
  return g_variant_get_string(value.get(), nullptr);
}

// The picking thread's own main context while the conversation lasts, so that the Response
// signals are dispatched where it waits for them.
struct OwnContext {
  GMainContext* context = g_main_context_new();
  // GDBus delivers a signal to the context that was the thread's default when it was subscribed,
  // so this push has to come before every subscription. The pop has to happen on the same thread.
  OwnContext() { g_main_context_push_thread_default(context); }
  ~OwnContext() {
    g_main_context_pop_thread_default(context);
    g_main_context_unref(context);
  }
  OwnContext(const OwnContext&) = delete;
  OwnContext& operator=(const OwnContext&) = delete;
};

struct Answer {
  bool done = false;
  // Starts as a code that request() treats as a failure; only a Response can make it 0.
  guint32 code = 2;
  Variant results;
};

// Runs on the picking thread, from within request()'s wait loop, so the Answer needs no lock.
void on_response(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant* parameters,
                 gpointer data) {
  auto& answer = *static_cast<Answer*>(data);
  // Only the first well-formed Response counts. The type is checked first because g_variant_get
  // needs a format that matches the value.
  if (answer.done || !g_variant_is_of_type(parameters, G_VARIANT_TYPE("(ua{sv})"))) return;
  GVariant* results = nullptr;
  // The "@" form hands back a reference of our own, which `results` then releases.
  g_variant_get(parameters, "(u@a{sv})", &answer.code, &results);
  answer.results.reset(results);
  answer.done = true;
}

// One screen-cast conversation.
struct Conversation {
  // Declared first, so the context is in place before anything is subscribed and outlives the
  // other members.
  OwnContext own;
  // Owned, yet no destructor here releases it: pick_screen either ends it through its `fail` or
  // hands it to the ScreenCast.
  GDBusConnection* bus = nullptr;
  std::string sender;  // our unique name as request paths spell it
  // One deadline for all the requests together, not one for each.
  std::chrono::steady_clock::time_point deadline;
  std::shared_ptr<PickStop> stop;
  unsigned tokens = 0;

  bool stopped() const { return stop && stop->stopped(); }

  std::string token() {
    // Letters, digits and underscores only, because the token becomes an element of an object
    // path. The counter keeps the tokens of one conversation apart.
    return "qm_" + std::to_string(::getpid()) + "_" + std::to_string(g_random_int()) + "_" + std::to_string(++tokens);
  }

  // No session bus to reach: no portal either.
  static std::unexpected<DeviceError> missing(GError* error) {
    DeviceError e = call_error(error);
    // Whatever the error's code was, failing to reach the bus counts as Missing.
    e.failure = Failure::Missing;
    return std::unexpected(std::move(e));
  }

  std::expected<void, DeviceError> connect() {
    GError* error = nullptr;
    gchar* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (!address) return missing(error);
    // A connection of our own rather than the process's shared one, so that end_session can close
    // it. The message-bus flag makes it register with the bus, which is what gives it the unique
    // name read below.
    bus = g_dbus_connection_new_for_address_sync(address,
                                                 GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                                                      G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
                                                 nullptr, nullptr, &error);
    g_free(address);
    if (!bus) return missing(error);
    std::string name = g_dbus_connection_get_unique_name(bus);
    // ":1.42" becomes "1_42".
    for (char c : name.substr(name.starts_with(':') ? 1 : 0)) sender += c == '.' ? '_' : c;
    return {};
  }

  // Calls a method whose outcome comes as its request's Response: the results when the user (or
  // the portal) agreed.
  std::expected<Variant, DeviceError> request(const char* method,
                                              const std::function<GVariant*(GVariantBuilder&)>& parameters) {
    std::string handle_token = token();
    // With sender "1_42" and token "qm_7_9_1" this is
    // /org/freedesktop/portal/desktop/request/1_42/qm_7_9_1.
    std::string path = std::string(kPortalPath) + "/request/" + sender + "/" + handle_token;
    // The signal handler holds the address of this local, so each return below comes after an
    // unsubscribe.
    Answer answer;
    auto subscribe = [&](const std::string& at) {
      return g_dbus_connection_signal_subscribe(bus, kPortal, kRequest, "Response", at.c_str(), nullptr,
                                                G_DBUS_SIGNAL_FLAGS_NONE, on_response, &answer, nullptr);
    };
    guint subscription = subscribe(path);
    GVariantBuilder options;
    g_variant_builder_init(&options, G_VARIANT_TYPE_VARDICT);
    // Every request carries its token; `parameters` then adds the method's own options and
    // consumes the builder.
    g_variant_builder_add(&options, "{sv}", "handle_token", g_variant_new_string(handle_token.c_str()));
    GError* error = nullptr;
    GVariant* reply =
        g_dbus_connection_call_sync(bus, kPortal, kPortalPath, kScreenCast, method, parameters(options),
                                    G_VARIANT_TYPE("(o)"), G_DBUS_CALL_FLAGS_NONE, kCallMs, nullptr, &error);
    if (!reply) {
      g_dbus_connection_signal_unsubscribe(bus, subscription);
      return std::unexpected(call_error(error));
    }
    const gchar* handle = nullptr;
    g_variant_get(reply, "(&o)", &handle);
    // `handle` points into the reply, so it is copied before the reply is released.
    std::string request_path = handle;
    g_variant_unref(reply);
    if (request_path != path) {
      // a portal older than request tokens names the request itself
      g_dbus_connection_signal_unsubscribe(bus, subscription);
      subscription = subscribe(request_path);
    }
    bool late = false;
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    // Of a 300000 ms limit with 12000 ms spent, 288000 are left. Once the deadline has passed the
    // value is negative, and without the clamp the cast to unsigned would make it a very long
    // wait; 0 fires at once.
    GSource* timer = g_timeout_source_new(static_cast<guint>(std::max<std::int64_t>(0, left.count())));
    g_source_set_callback(
        timer,
        [](gpointer p) {
          *static_cast<bool*>(p) = true;
          return G_SOURCE_REMOVE;
        },
        &late, nullptr);
    // Only our own context is iterated below, so a timer on another one would never end the wait.
    g_source_attach(timer, own.context);
    // Lets stop() wake the blocking iteration. A stop made earlier is seen by the loop's first
    // check, and one that falls between the check and the iteration makes that iteration return
    // without blocking.
    if (stop) stop->attach(own.context);
    while (!answer.done && !late && !stopped()) g_main_context_iteration(own.context, TRUE);
    // From here on stop() no longer touches the context, which is freed when the conversation
    // ends.
    if (stop) stop->detach();
    g_source_destroy(timer);
    g_source_unref(timer);
    g_dbus_connection_signal_unsubscribe(bus, subscription);
    // `answer.done` decides, not `late`: a Response dispatched in the same turn as the timer still
    // counts.
    if (!answer.done) {
      // the dialog goes away with its request
      if (GVariant* closed = g_dbus_connection_call_sync(bus, kPortal, request_path.c_str(), kRequest, "Close", nullptr,
                                                         nullptr, G_DBUS_CALL_FLAGS_NONE, kCallMs, nullptr, nullptr))
        g_variant_unref(closed);
      // Tested before the time-out, so a pick both stopped and late is reported as called off.
      if (stopped()) return std::unexpected(screen_error(Failure::Other, "the screen share was called off"));
      return std::unexpected(screen_error(Failure::Denied, "no screen was picked in time"));
    }
    // Code 1 is the user's cancel and 0 is success; another code, such as 2, ends as Other.
    if (answer.code == 1) return std::unexpected(screen_error(Failure::Denied, "the user refused the screen share"));
    if (answer.code != 0 || !answer.results)
      return std::unexpected(screen_error(Failure::Other, std::string("the portal ended the request: ") + method));
    // The move is needed: a member of a local is not moved implicitly, and a unique_ptr cannot be
    // copied.
    return std::move(answer.results);
  }
};

// Ends a portal session (the desktop stops showing the share) and lets its connection go.
void end_session(GDBusConnection* bus, const std::string& session) {
  // Null when the connection was never made or has been handed on, as for an Impl dropped before
  // it received one.
  if (!bus) return;
  // Empty while CreateSession has not given a handle; then only the connection is closed.
  if (!session.empty()) {
    GVariant* reply = g_dbus_connection_call_sync(bus, kPortal, session.c_str(), kSession, "Close", nullptr, nullptr,
                                                  G_DBUS_CALL_FLAGS_NONE, kCallMs, nullptr, nullptr);
    if (reply) g_variant_unref(reply);
  }
  g_dbus_connection_close_sync(bus, nullptr, nullptr);
  g_object_unref(bus);
}

}  // namespace

struct ScreenCast::Impl {
  GDBusConnection* bus = nullptr;
  std::string session;
  int fd = -1;
  std::uint32_t node = 0;

  // Closes the PipeWire descriptor first, then the session it came from.
  ~Impl() {
    if (fd >= 0) ::close(fd);
    end_session(bus, session);
  }
};

ScreenCast::ScreenCast(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
// Defaulted here, where Impl is complete, as the unique_ptr needs to delete it.
ScreenCast::~ScreenCast() = default;
int ScreenCast::fd() const { return impl_->fd; }
std::uint32_t ScreenCast::node() const { return impl_->node; }

void PickStop::stop() {
  std::lock_guard lock(mutex_);
  stopped_ = true;
  // Woken under the mutex that detach() takes, so the context cannot be freed between the test and
  // the wake-up. Without a wait in progress the flag alone remains; it is never cleared, so a
  // PickStop serves one pick.
  if (context_) g_main_context_wakeup(static_cast<GMainContext*>(context_));
}

bool PickStop::stopped() const {
  std::lock_guard lock(mutex_);
  return stopped_;
}

void PickStop::attach(void* context) {
  std::lock_guard lock(mutex_);
  context_ = context;
}

void PickStop::detach() {
  std::lock_guard lock(mutex_);
  context_ = nullptr;
}

bool portal_screen(const std::string& display) {
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  // A named display such as ":0" never asks the portal, and a WAYLAND_DISPLAY set to nothing
  // counts as unset.
  return display.empty() && wayland && *wayland;
}

std::expected<std::shared_ptr<ScreenCast>, DeviceError> pick_screen(std::chrono::milliseconds limit,
                                                                    std::shared_ptr<PickStop> stop) {
  Conversation talk;
  // Bounds the waits for Responses; each plain call has its own kCallMs besides.
  talk.deadline = std::chrono::steady_clock::now() + limit;
  talk.stop = std::move(stop);
  // The way out for every failure: logs the reason, closes the session if one is given, and takes
  // the bus out of `talk` so that it is released once.
  auto fail = [&](DeviceError error, const std::string& session = {}) {
    runtime::log(runtime::LogLevel::Info, kLog, "no screen from the portal", {{"reason", error.detail}});
    end_session(std::exchange(talk.bus, nullptr), session);
    return std::unexpected(std::move(error));
  };
  if (auto connected = talk.connect(); !connected) return fail(connected.error());

  std::string session_token = talk.token();
  auto created = talk.request("CreateSession", [&](GVariantBuilder& options) {
    g_variant_builder_add(&options, "{sv}", "session_handle_token", g_variant_new_string(session_token.c_str()));
    return g_variant_new("(a{sv})", &options);
  });
  if (!created) return fail(created.error());
  std::string session = lookup_string(created->get(), "session_handle");
  // A handle that is no valid object path could not be passed as an "o" argument below, so it is
  // treated like an absent one.
  if (!session.empty() && !g_variant_is_object_path(session.c_str())) session.clear();
  if (session.empty()) return fail(screen_error(Failure::Other, "the portal made no session"));

  auto selected = talk.request("SelectSources", [&](GVariantBuilder& options) {
    g_variant_builder_add(&options, "{sv}", "types", g_variant_new_uint32(kMonitorOrWindow));
    g_variant_builder_add(&options, "{sv}", "multiple", g_variant_new_boolean(FALSE));
    return g_variant_new("(oa{sv})", session.c_str(), &options);
  });
  // From here on a failure passes the session along, so that the portal closes it too.
  if (!selected) return fail(selected.error(), session);

  auto started = talk.request(
      "Start", [&](GVariantBuilder& options) { return g_variant_new("(osa{sv})", session.c_str(), "", &options); });
  if (!started) return fail(started.error(), session);
  Variant streams(g_variant_lookup_value(started->get(), "streams", G_VARIANT_TYPE("a(ua{sv})")));
  // Checked before child 0 is read. One stream is enough, since "multiple" was refused above.
  if (!streams || g_variant_n_children(streams.get()) == 0)
    return fail(screen_error(Failure::Other, "the portal gave no stream"), session);
  auto impl = std::make_unique<ScreenCast::Impl>();
  GVariant* properties = nullptr;
  // Only the node is kept; the properties come as a reference that has to be released.
  g_variant_get_child(streams.get(), 0, "(u@a{sv})", &impl->node, &properties);
  if (properties) g_variant_unref(properties);

  GVariantBuilder none;
  g_variant_builder_init(&none, G_VARIANT_TYPE_VARDICT);
  GUnixFDList* fds = nullptr;
  GError* error = nullptr;
  GVariant* reply = g_dbus_connection_call_with_unix_fd_list_sync(
      talk.bus, kPortal, kPortalPath, kScreenCast, "OpenPipeWireRemote",
      g_variant_new("(oa{sv})", session.c_str(), &none), G_VARIANT_TYPE("(h)"), G_DBUS_CALL_FLAGS_NONE, kCallMs,
      nullptr, &fds, nullptr, &error);
  if (!reply) return fail(call_error(error), session);
  // The reply holds an index into the descriptor list, not a descriptor.
  gint32 index = -1;
  g_variant_get(reply, "(h)", &index);
  g_variant_unref(reply);
  // g_unix_fd_list_get duplicates the descriptor, so ours stays open when the list is released and
  // is closed by ~Impl.
  impl->fd = fds ? g_unix_fd_list_get(fds, index, nullptr) : -1;
  if (fds) g_object_unref(fds);
  if (impl->fd < 0) return fail(screen_error(Failure::Other, "the portal opened no PipeWire connection"), session);
  // Handed over last: until now `impl` has no bus, so on the failures above its destructor leaves
  // the session to `fail`.
  impl->bus = std::exchange(talk.bus, nullptr);
  impl->session = session;
  return std::make_shared<ScreenCast>(std::move(impl));
}

}  // namespace qm::media
