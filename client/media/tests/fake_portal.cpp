#include "fake_portal.hpp"

#include <gio/gio.h>
#include <gio/gunixfdlist.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "tests/support/child.hpp"

namespace qm::media::testing {

SessionBus::SessionBus() {
  auto socket = dir_.path / "bus";
  auto config = dir_.path / "bus.conf";
  // The temporary stream closes at the end of this statement, so the configuration is complete on
  // disk before the daemon reads it.
  std::ofstream(config) << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                           " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                           "<busconfig><type>session</type><listen>unix:path="
                        << socket.string()
                        << "</listen><auth>EXTERNAL</auth><policy context=\"default\">"
                           "<allow send_destination=\"*\" eavesdrop=\"true\"/><allow eavesdrop=\"true\"/>"
                           "<allow own=\"*\"/></policy></busconfig>\n";
  // It keeps no descriptor of the test's (a listening socket of a test server among them).
  pid_ = qm::testing::start_child({"dbus-daemon", "--config-file=" + config.string(), "--nofork", "--nopidfile"});
  if (pid_ <= 0) return;
  address_ = "unix:path=" + socket.string();
  // Waits up to 100 times 50 ms, about 5 seconds, for the socket; after that ready_ stays false
  // and the environment is left alone.
  for (int i = 0; i < 100 && !ready_; ++i) {
    std::error_code ec;
    ready_ = std::filesystem::exists(socket, ec);
    if (!ready_) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  if (ready_) ::setenv("DBUS_SESSION_BUS_ADDRESS", address_.c_str(), 1);
}

SessionBus::~SessionBus() { qm::testing::stop_child(pid_); }

namespace {

// GDBus checks incoming calls against this description and refuses unknown methods and wrong
// argument types itself, so on_call can pick arguments by position.
constexpr const char* kInterfaces = R"(<node>
  <interface name="org.freedesktop.portal.ScreenCast">
    <method name="CreateSession"><arg type="a{sv}" direction="in"/><arg type="o" direction="out"/></method>
    <method name="SelectSources">
      <arg type="o" direction="in"/><arg type="a{sv}" direction="in"/><arg type="o" direction="out"/>
    </method>
    <method name="Start">
      <arg type="o" direction="in"/><arg type="s" direction="in"/><arg type="a{sv}" direction="in"/>
      <arg type="o" direction="out"/>
    </method>
    <method name="OpenPipeWireRemote">
      <arg type="o" direction="in"/><arg type="a{sv}" direction="in"/><arg type="h" direction="out"/>
    </method>
  </interface>
  <interface name="org.freedesktop.portal.Session"><method name="Close"/></interface>
  <interface name="org.freedesktop.portal.Request"><method name="Close"/></interface>
</node>)";

std::string text_of(GVariant* v) {
  gchar* text = g_variant_print(v, FALSE);
  std::string out = text;
  g_free(text);
  return out;
}

std::string option(GVariant* options, const char* key) {
  const gchar* value = nullptr;
  return g_variant_lookup(options, key, "&s", &value) ? value : "";
}

}  // namespace

// fd, node and address are set before the thread starts and only read afterwards, so they need no
// lock.
struct FakePortal::Impl {
  int fd = -1;
  std::uint32_t node = 0;
  std::string address;
  mutable std::mutex mutex;  // guards what is recorded and the answers
  std::map<std::string, std::uint32_t> answers;
  std::vector<PortalCall> calls;
  std::vector<std::string> created, closed, closed_requests;
  bool ready = false;

  GMainContext* context = g_main_context_new();
  GMainLoop* loop = g_main_loop_new(context, FALSE);
  GDBusConnection* bus = nullptr;
  GDBusNodeInfo* info = g_dbus_node_info_new_for_xml(kInterfaces, nullptr);
  std::thread thread;

  std::uint32_t code_of(const std::string& method) {
    std::lock_guard lock(mutex);
    auto it = answers.find(method);
    return it == answers.end() ? 0 : it->second;
  }

  void record(std::string method, std::string session, GVariant* options) {
    std::lock_guard lock(mutex);
    calls.push_back({std::move(method), std::move(session), options ? text_of(options) : ""});
  }

  void add_object(const std::string& path, const char* interface) {
    static const GDBusInterfaceVTable vtable{&Impl::on_call, nullptr, nullptr, {}};
    g_dbus_connection_register_object(bus, path.c_str(), g_dbus_node_info_lookup_interface(info, interface), &vtable,
                                      this, nullptr, nullptr);
  }

  // Turns a unique bus name into its form in portal paths: the leading colon goes and dots become
  // underscores, so ":1.42" gives "1_42".
  static std::string path_part(const gchar* sender) {
    std::string out;
    for (const char* c = sender + (*sender == ':' ? 1 : 0); *c; ++c) out += *c == '.' ? '_' : *c;
    return out;
  }

  // Answers a request with its object path, then (unless told to stay silent) its Response.
  void respond(GDBusMethodInvocation* invocation, const gchar* sender, const std::string& method, GVariant* options,
               GVariant* results) {
    // A portal client can work out this path from its own bus name and token, and so listen for
    // the Response before it calls. Sender ":1.42" with token "t1" gives a path ending in
    // request/1_42/t1.
    std::string path =
        "/org/freedesktop/portal/desktop/request/" + path_part(sender) + "/" + option(options, "handle_token");
    // Registered before the reply, so a client that closes the request as soon as it has the path
    // finds an object there.
    add_object(path, "org.freedesktop.portal.Request");
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(o)", path.c_str()));
    std::uint32_t code = code_of(method);
    if (code == kNoAnswer) {
      // results is a floating reference that no message takes over on this path; sinking and
      // dropping it frees the value.
      g_variant_unref(g_variant_ref_sink(results));
      return;
    }
    // Goes to the caller alone. A refusal carries the same results as an agreement, so only the
    // code tells them apart.
    g_dbus_connection_emit_signal(bus, sender, path.c_str(), "org.freedesktop.portal.Request", "Response",
                                  g_variant_new("(u@a{sv})", code, results), nullptr);
  }

  static void on_call(GDBusConnection*, const gchar* sender, const gchar* path, const gchar* interface,
                      const gchar* method, GVariant* parameters, GDBusMethodInvocation* invocation, gpointer data) {
    auto& self = *static_cast<Impl*>(data);
    std::string name = method;
    if (std::string_view(interface) == "org.freedesktop.portal.Session") {
      std::lock_guard lock(self.mutex);
      self.closed.push_back(path);
    } else if (std::string_view(interface) == "org.freedesktop.portal.Request") {
      std::lock_guard lock(self.mutex);
      self.closed_requests.push_back(path);
    }
    if (std::string_view(interface) != "org.freedesktop.portal.ScreenCast") {
      g_dbus_method_invocation_return_value(invocation, nullptr);
      return;
    }
    GVariantDict results;
    g_variant_dict_init(&results, nullptr);
    if (name == "CreateSession") {
      GVariant* options = g_variant_get_child_value(parameters, 0);
      std::string session = "/org/freedesktop/portal/desktop/session/" + path_part(sender) + "/" +
                            option(options, "session_handle_token");
      self.record(name, "", options);
      {
        // The lock ends with this block: respond locks the mutex again through code_of and would
        // deadlock if it were still held.
        std::lock_guard lock(self.mutex);
        self.created.push_back(session);
      }
      self.add_object(session, "org.freedesktop.portal.Session");
      g_variant_dict_insert(&results, "session_handle", "s", session.c_str());
      self.respond(invocation, sender, name, options, g_variant_dict_end(&results));
      g_variant_unref(options);
      return;
    }
    const gchar* session = nullptr;
    g_variant_get_child(parameters, 0, "&o", &session);
    // The options are the last argument of each remaining method: index 1 for SelectSources, index
    // 2 for Start, which has a string in between.
    GVariant* options = g_variant_get_child_value(parameters, g_variant_n_children(parameters) - 1);
    self.record(name, session, options);
    if (name == "OpenPipeWireRemote") {
      GUnixFDList* fds = g_unix_fd_list_new();
      // The list takes a duplicate, so the portal's own fd stays open for further calls. The reply
      // carries the index into the list and no request object, so a code set with answer() has no
      // effect on this method.
      gint index = g_unix_fd_list_append(fds, self.fd, nullptr);
      g_dbus_method_invocation_return_value_with_unix_fd_list(invocation, g_variant_new("(h)", index), fds);
      g_object_unref(fds);
    } else {
      if (name == "Start") {
        GVariantBuilder streams;
        g_variant_builder_init(&streams, G_VARIANT_TYPE("a(ua{sv})"));
        GVariantBuilder properties;
        g_variant_builder_init(&properties, G_VARIANT_TYPE_VARDICT);
        // One stream: the node with an empty property map. Adding the properties builder also ends
        // it.
        g_variant_builder_add(&streams, "(ua{sv})", self.node, &properties);
        g_variant_dict_insert_value(&results, "streams", g_variant_builder_end(&streams));
      }
      self.respond(invocation, sender, name, options, g_variant_dict_end(&results));
    }
    g_variant_unref(options);
  }

  void run() {
    // Calls on registered objects are dispatched to the context that is the thread's default at
    // registration, so this has to come before add_object.
    g_main_context_push_thread_default(context);
    bus = g_dbus_connection_new_for_address_sync(address.c_str(),
                                                 GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                                                      G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
                                                 nullptr, nullptr, nullptr);
    if (bus) {
      // The object is in place before the name is requested, so a client that sees the name owned
      // can call it at once.
      add_object("/org/freedesktop/portal/desktop", "org.freedesktop.portal.ScreenCast");
      GVariant* owned =
          g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                      "RequestName", g_variant_new("(su)", "org.freedesktop.portal.Desktop", 4u),
                                      G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr);
      guint32 result = 0;
      if (owned) {
        g_variant_get(owned, "(u)", &result);
        g_variant_unref(owned);
      }
      std::lock_guard lock(mutex);
      ready = result == 1;  // the primary owner
    }
    // Runs even when the connection failed, so the destructor's quit has a loop to end; ready then
    // stays false.
    g_main_loop_run(loop);
    if (bus) {
      g_dbus_connection_close_sync(bus, nullptr, nullptr);
      g_object_unref(bus);
    }
    g_main_context_pop_thread_default(context);
  }
};

// Returns once the name is owned or after 100 waits of 20 ms, about 2 seconds, so a test has to
// check ready().
FakePortal::FakePortal(const SessionBus& bus, int fd, std::uint32_t node) : impl_(std::make_unique<Impl>()) {
  impl_->fd = fd;
  impl_->node = node;
  impl_->address = bus.address();
  impl_->thread = std::thread([impl = impl_.get()] { impl->run(); });
  for (int i = 0; i < 100 && !ready(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
}

FakePortal::~FakePortal() {
  // The quit is queued on the loop's own context, not called from here: a direct quit that came
  // before g_main_loop_run would be lost, while a queued one waits until the loop runs.
  g_main_context_invoke(
      impl_->context,
      [](gpointer loop) {
        g_main_loop_quit(static_cast<GMainLoop*>(loop));
        return G_SOURCE_REMOVE;
      },
      impl_->loop);
  // The thread uses the loop, context and info until it ends, so they are released only after the
  // join.
  impl_->thread.join();
  g_main_loop_unref(impl_->loop);
  g_main_context_unref(impl_->context);
  g_dbus_node_info_unref(impl_->info);
}

bool FakePortal::ready() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->ready;
}

// The code is looked up when a Response is due, so it holds for later requests of the method until
// it is set again.
void FakePortal::answer(const std::string& method, std::uint32_t code) {
  std::lock_guard lock(impl_->mutex);
  impl_->answers[method] = code;
}

std::vector<PortalCall> FakePortal::calls() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->calls;
}

std::vector<std::string> FakePortal::created_sessions() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->created;
}

std::vector<std::string> FakePortal::closed_sessions() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->closed;
}

std::vector<std::string> FakePortal::closed_requests() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->closed_requests;
}

}  // namespace qm::media::testing
