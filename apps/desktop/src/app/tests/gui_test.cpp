// The whole application in a private X display and session bus (see CMakeLists.txt), with the
// test's own tray watcher and notification server: the page, the bridge, events, links, the
// tray, the badge and alerts. GTK runs once per process, so the checks run as one sequence
// once the interface has loaded, and the run ends with SIGTERM.

#include <gtest/gtest.h>
// Before X11, whose macros (None) would clash with the server's names.
#include "testserver/auth.hpp"
#include "testserver/gateway.hpp"
#include "testserver/test_server.hpp"
#include "testserver/workspace.hpp"

#include <X11/extensions/XTest.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <sys/wait.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <optional>

#include "app/tests/fake_bus.hpp"
#include "app/window.hpp"

namespace qm::desktop::app {
namespace {

namespace fs = std::filesystem;
using testing::FakeBus;

// Runs body as an async function in the page and turns the main loop until its promise settles, so
// a script may use await and return a promise's result. An exception comes back as text beginning
// with "script error: ", and a script that does not settle in about ten seconds gives "<no
// answer>"; either one then shows up in the failed comparison.
std::string js(WebKitWebView* view, const std::string& body) {
  struct Result {
    bool done = false;
    std::string text;
  } r;
  webkit_web_view_call_async_javascript_function(
      view, body.c_str(), -1, nullptr, nullptr, nullptr, nullptr,
      +[](GObject* v, GAsyncResult* res, gpointer p) {
        auto* out = static_cast<Result*>(p);
        GError* err = nullptr;
        JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(v), res, &err);
        if (err) {
          out->text = std::string("script error: ") + err->message;
          g_error_free(err);
        } else {
          gchar* s = jsc_value_to_string(value);
          out->text = s;
          g_free(s);
          g_object_unref(value);
        }
        out->done = true;
      },
      &r);
  if (!FakeBus::spin_until([&] { return r.done; })) return "<no answer>";
  return r.text;
}

// A script's functions that call as the page's transport does. `posted` posts a body for the
// page's calls and answers the post's answer as text. `send` posts a call with an id of its own
// in a batch of one and answers the reply as JSON text: the call's entry in the post's answer
// when the call was refused on arrival, or what the page's stream hands window.__qmAnswer once
// the taken call is answered (an answer that is not the script's goes on to the page's own
// transport); `post` parses it.
constexpr std::string_view kPost =
    "const posted = async (body, method = 'POST') => "
    "  (await fetch('app://localhost/__calls', method === 'POST' ? {method, body} : {method})).text(); "
    "const calls = window.__testCalls || (window.__testCalls = new Map()); "
    "if (!window.__testAnswers) { const page = window.__qmAnswer; window.__testAnswers = true; "
    "  window.__qmAnswer = (id, text) => { const settle = calls.get(id); "
    "    if (settle) { calls.delete(id); settle(text); } else if (page) page(id, text); }; } "
    "const send = async (m) => { const id = 'test.' + Math.random(); "
    "  const answered = new Promise((settle) => calls.set(id, settle)); "
    "  const entries = JSON.parse(await posted(JSON.stringify({key: window.__qmRunKey, calls: [{...m, id}]}))); "
    "  const taken = Array.isArray(entries) ? entries[0] : entries; "
    "  if (taken !== true) calls.delete(id); return JSON.stringify(taken === true ? await answered : taken); }; "
    "const post = async (m) => JSON.parse(await send(m)); ";

// The page's own invocation as transport.ts sends it; answers the reply's text.
std::string invoke(WebKitWebView* view, const std::string& cmd, const std::string& args = "{}") {
  // cmd and args are pasted into the script as they stand. cmd must therefore hold no quote or
  // backslash, and args has to be a script expression that gives an object.
  return js(view, std::string(kPost) + "return await send({cmd: \"" + cmd + "\", args: " + args + "});");
}

// The reply crosses WebKit's process boundary, which does not keep the order of its keys.
std::string notification_status(WebKitWebView* view) {
  // The two fields are picked by name and joined, which gives text such as "linux enabled"
  // whatever the order of the keys.
  return js(view, std::string(kPost) +
                      "const r = await post({cmd: 'notification_status', args: {request: false}}); return "
                      "r.ok.platform + ' ' + r.ok.permission;");
}

std::string item_property(FakeBus& bus, const char* name) {
  const auto& [sender, path] = bus.items.at(0);
  GVariant* r = bus.call(sender, path, "org.freedesktop.DBus.Properties", "Get",
                         g_variant_new("(ss)", "org.kde.StatusNotifierItem", name), G_VARIANT_TYPE("(v)"));
  if (!r) return "<none>";
  GVariant* v = nullptr;
  g_variant_get(r, "(v)", &v);
  std::string out =
      g_variant_is_of_type(v, G_VARIANT_TYPE_STRING) || g_variant_is_of_type(v, G_VARIANT_TYPE_OBJECT_PATH)
          ? g_variant_get_string(v, nullptr)
          : "<not text>";
  g_variant_unref(v);
  g_variant_unref(r);
  return out;
}

// The item's properties follow a change on a later turn of the main loop: the value once it
// settles as `settled` says, or the last one read.
std::string settled_property(FakeBus& bus, const char* name, const std::function<bool(const std::string&)>& settled) {
  // Kept outside the loop so that a time-out still returns the last value read, and the caller's
  // failure message shows what the item really held.
  std::string value;
  FakeBus::spin_until([&] {
    value = item_property(bus, name);
    return settled(value);
  });
  return value;
}

// One entry of the tray menu: the id that a click event has to name, and the text shown.
struct MenuItem {
  int id;
  std::string label;
};

// Reads the menu over the bus, as a tray host does. The arguments 0, -1 and an empty list ask for
// the root item, its children to any depth and all their properties. The result is empty when the
// call fails as well as when the menu has no entries.
std::vector<MenuItem> tray_menu(FakeBus& bus) {
  const auto& sender = bus.items.at(0).first;
  GVariant* r = bus.call(sender, item_property(bus, "Menu"), "com.canonical.dbusmenu", "GetLayout",
                         g_variant_new("(iias)", 0, -1, nullptr), nullptr);
  std::vector<MenuItem> out;
  if (!r) return out;
  // The reply is a revision followed by the layout, and a layout is (id, properties, children):
  // hence index 1 here and index 2 below. Each child is boxed in a variant that has to be opened
  // before its fields can be read.
  GVariant* layout = g_variant_get_child_value(r, 1);
  GVariant* children = g_variant_get_child_value(layout, 2);
  for (gsize i = 0; i < g_variant_n_children(children); ++i) {
    GVariant* boxed = g_variant_get_child_value(children, i);
    GVariant* child = g_variant_get_variant(boxed);
    gint32 id = 0;
    GVariant* props = nullptr;
    g_variant_get_child(child, 0, "i", &id);
    props = g_variant_get_child_value(child, 1);
    // An entry without a label, such as a separator, keeps the empty string. The text found
    // belongs to props, so it is copied into out before props is released.
    const gchar* label = "";
    g_variant_lookup(props, "label", "&s", &label);
    out.push_back({id, label});
    g_variant_unref(props);
    g_variant_unref(child);
    g_variant_unref(boxed);
  }
  g_variant_unref(children);
  g_variant_unref(layout);
  g_variant_unref(r);
  return out;
}

// Sends the event a tray host sends for a click. The wait covers only the reply; what the click
// does to the window may come later, so callers wait for that themselves.
void click_tray_item(FakeBus& bus, int id) {
  const auto& sender = bus.items.at(0).first;
  GVariant* r = bus.call(sender, item_property(bus, "Menu"), "com.canonical.dbusmenu", "Event",
                         g_variant_new("(isvu)", id, "clicked", g_variant_new_int32(0), 0u), nullptr);
  if (r) g_variant_unref(r);
}

struct Folders {
  fs::path root;
  fs::path opened;  // where the test's https handler writes the address it got
  Folders() {
    std::string pattern = (fs::temp_directory_path() / "qm-gui-XXXXXX").string();
    root = mkdtemp(pattern.data());
    opened = root / "opened-url";
    fs::create_directories(root / "data/applications");
    fs::create_directories(root / "config");
    fs::create_directories(root / "runtime");
    // The XDG rules want the runtime folder open to its owner alone, which is mode 0700.
    fs::permissions(root / "runtime", fs::perms::owner_all);
    const fs::path handler = root / "https-handler";
    // printf adds no newline, so the file holds exactly the address and can be compared byte for
    // byte.
    std::ofstream(handler) << "#!/bin/sh\nprintf '%s' \"$1\" > '" << opened.string() << "'\n";
    fs::permissions(handler, fs::perms::owner_all);
    // GLib puts the address in place of %u when it launches this entry. The default set in
    // mimeapps.list below makes it the choice for https even where a browser is installed.
    std::ofstream(root / "data/applications/qm-test-https.desktop")
        << "[Desktop Entry]\nType=Application\nName=qm test https\nExec=" << handler.string()
        << " %u\nMimeType=x-scheme-handler/https;x-scheme-handler/http;\n";
    std::ofstream(root / "config/mimeapps.list")
        << "[Default Applications]\nx-scheme-handler/https=qm-test-https.desktop\n";
    setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
    // The system's folders stay in the list after the private one, so that shared data installed
    // there can still be found.
    setenv("XDG_DATA_DIRS", ((root / "data").string() + ":/usr/local/share:/usr/share").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (root / "runtime").c_str(), 1);
  }
  ~Folders() {
    std::error_code ec;
    fs::remove_all(root, ec);
  }
};

// Where a widget's middle is on the screen.
std::pair<int, int> centre_of(GtkWidget* widget) {
  // The origin is that of the widget's GdkWindow. A widget without a window of its own draws in
  // its parent's, so its offset there is added. An origin of (100, 50) with an allocation of 200
  // by 100 at (10, 20) gives (210, 120).
  int x = 0, y = 0;
  gdk_window_get_origin(gtk_widget_get_window(widget), &x, &y);
  GtkAllocation a;
  gtk_widget_get_allocation(widget, &a);
  if (!gtk_widget_get_has_window(widget)) x += a.x, y += a.y;
  return {x + a.width / 2, y + a.height / 2};
}

// A small window elsewhere on the screen that offers files for dragging, as a file manager does.
struct DragSource {
  GtkWidget* window;
  std::vector<std::string> uris;
  explicit DragSource(const std::vector<fs::path>& files) : window(gtk_window_new(GTK_WINDOW_TOPLEVEL)) {
    for (const auto& f : files) {
      gchar* u = g_filename_to_uri(f.c_str(), nullptr, nullptr);
      uris.emplace_back(u);
      g_free(u);
    }
    gtk_window_set_default_size(GTK_WINDOW(window), 60, 60);
    gtk_window_move(GTK_WINDOW(window), 1320, 820);
    GtkTargetEntry target{const_cast<gchar*>("text/uri-list"), 0, 0};
    gtk_drag_source_set(window, GDK_BUTTON1_MASK, &target, 1, GDK_ACTION_COPY);
    // GTK keeps this as the handler's data, so the object has to stay at its address for as long
    // as the window lives.
    g_signal_connect(window, "drag-data-get", G_CALLBACK(&DragSource::give), this);
    gtk_widget_show_all(window);
    // Waits until the window is mapped, since centre() needs its GdkWindow and a pointer can press
    // only on what is on the screen.
    FakeBus::spin_until([&] { return gtk_widget_get_mapped(window) && gtk_widget_get_window(window); });
  }
  ~DragSource() { gtk_widget_destroy(window); }
  static void give(GtkWidget*, GdkDragContext*, GtkSelectionData* data, guint, guint, DragSource* self) {
    // The array has to end in a null pointer, so two addresses need three places. GTK copies the
    // text into the selection, and the list may go when this returns.
    std::vector<gchar*> list(self->uris.size() + 1, nullptr);
    for (std::size_t i = 0; i < self->uris.size(); ++i) list[i] = self->uris[i].data();
    gtk_selection_data_set_uris(data, list.data());
  }
  std::pair<int, int> centre() const { return centre_of(window); }
};

// Presses the first button at `from`, moves the pointer to `to` in steps and lets go, through
// the X server's test extension, with the main loop running in between.
void drag_with_pointer(std::pair<int, int> from, std::pair<int, int> to) {
  Display* x = GDK_DISPLAY_XDISPLAY(gdk_display_get_default());
  // Turns the main loop for 30 ms. GTK merges motion events that arrive together, so without the
  // pause the steps could melt into one and the drag would not be seen as a path.
  auto settle = [] {
    gint64 end = g_get_monotonic_time() + 30'000;
    while (g_get_monotonic_time() < end) {
      g_main_context_iteration(nullptr, FALSE);
      g_usleep(1000);
    }
  };
  auto move = [&](int px, int py) {
    XTestFakeMotionEvent(x, -1, px, py, CurrentTime);
    XFlush(x);
    settle();
  };
  move(from.first, from.second);
  XTestFakeButtonEvent(x, 1, True, CurrentTime);
  XFlush(x);
  settle();
  constexpr int kSteps = 20;
  // Multiplies before it divides, so that integer rounding does not add up: from (0, 0) to (200,
  // 100) the first step is (10, 5), and the last lands exactly on the target.
  for (int i = 1; i <= kSteps; ++i)
    move(from.first + (to.first - from.first) * i / kSteps, from.second + (to.second - from.second) * i / kSteps);
  // One more motion, a pixel further on, so that the target has seen the pointer over it before
  // the button goes up.
  move(to.first + 1, to.second + 1);
  XTestFakeButtonEvent(x, 1, False, CurrentTime);
  XFlush(x);
  settle();
}

// Every GLib critical and warning of this process while it lives (the application's own
// reference-count and misuse faults show up as these), still written out as usual.
class GLibFaults {
 public:
  // GLib allows the writer to be set once per process and keeps this pointer, so one object serves
  // the whole run and has to outlive whatever may still log.
  GLibFaults() { g_log_set_writer_func(&GLibFaults::write, this, nullptr); }
  std::vector<std::string> seen() {
    // GLib calls the writer on whichever thread logs, so the list is copied out under the lock.
    std::lock_guard lock(mutex_);
    return seen_;
  }

 private:
  static GLogWriterOutput write(GLogLevelFlags level, const GLogField* fields, gsize n, gpointer self) {
    // The text joins the two fields in the order GLib passes them: MESSAGE "bad" followed by
    // GLIB_DOMAIN "Gtk" is recorded as "bad: Gtk".
    if (level & (G_LOG_LEVEL_CRITICAL | G_LOG_LEVEL_WARNING)) {
      std::string text;
      for (gsize i = 0; i < n; ++i)
        if (std::string_view(fields[i].key) == "MESSAGE" || std::string_view(fields[i].key) == "GLIB_DOMAIN")
          text += (text.empty() ? "" : ": ") + std::string(static_cast<const char*>(fields[i].value));
      auto* faults = static_cast<GLibFaults*>(self);
      std::lock_guard lock(faults->mutex_);
      faults->seen_.push_back(std::move(text));
    }
    return g_log_writer_default(level, fields, n, nullptr);
  }
  std::mutex mutex_;
  std::vector<std::string> seen_;
};

// Runs the program once more and keeps this main loop turning until it has ended; its status.
int second_start() {
  // The second process reaches the running instance over the bus, and that request is handled on
  // this main loop, so a blocking waitpid here would hold up both. The result is -1 when the
  // program could not be started or did not end in time; otherwise it is a wait status, to be read
  // with WIFEXITED and WEXITSTATUS.
  char program[] = QM_DESKTOP;
  char* args[] = {program, nullptr};
  GPid pid = 0;
  if (!g_spawn_async(nullptr, args, nullptr, G_SPAWN_DO_NOT_REAP_CHILD, nullptr, nullptr, &pid, nullptr)) return -1;
  std::optional<int> status;
  // This needs G_SPAWN_DO_NOT_REAP_CHILD above: without it GLib would reap the child itself and
  // the watch could not learn the status.
  g_child_watch_add(
      pid,
      +[](GPid child, gint st, gpointer out) {
        *static_cast<std::optional<int>*>(out) = st;
        g_spawn_close_pid(child);
      },
      &status);
  FakeBus::spin_until([&] { return status.has_value(); });
  return status.value_or(-1);
}

// The unique name that owns `name` on the bus, or "" when nobody does.
std::string owner_of(GDBusConnection* bus, const char* name) {
  // The bus daemon answers this one and not the main loop of this process, so a synchronous call
  // cannot wait on itself.
  GVariant* r = g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                            "org.freedesktop.DBus", "GetNameOwner", g_variant_new("(s)", name),
                                            G_VARIANT_TYPE("(s)"), G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr);
  // The daemon answers with an error when the name has no owner, so null covers that case and a
  // failed call alike.
  if (!r) return "";
  const gchar* owner = nullptr;
  g_variant_get(r, "(&s)", &owner);
  std::string out = owner;
  g_variant_unref(r);
  return out;
}

// Width 0 stands for a window without an icon. The test tells the two icons apart by width: 32
// with nothing unread, 64 with unread messages.
int window_icon_width(GtkWidget* window) {
  GdkPixbuf* icon = gtk_window_get_icon(GTK_WINDOW(window));
  return icon ? gdk_pixbuf_get_width(icon) : 0;
}

// The setup order matters: the log writer comes before anything that may log, the folders before
// anything reads the environment, and the desktop hosts before the application looks for a tray.
// run_window returns only when the application has quit, so the checks sit in hooks.loaded; those
// after it judge the shutdown from what the hooks stored.
TEST(DesktopGui, PageBridgeTrayAndAlerts) {
  GLibFaults glib;
  Folders folders;
  // The test server's development certificate is looked for under the home folder.
  setenv("HOME", folders.root.c_str(), 1);
  auto server = testserver::TestServer::start({folders.root, 0, std::chrono::minutes(3), {}});
  ASSERT_TRUE(server) << server.error();
  testserver::workspace::add_routes(**server);
  auto server_auth = testserver::auth::add_routes(**server);
  // True once the first gateway connection has ended. It is asked in hooks.stopped, after the
  // sign-in near the end of the checks has opened that connection.
  auto gateway_ended = [&] {
    return (*server)->gateway().wait_for([](const auto& c) { return !c.empty() && c[0].ended; });
  };
  FakeBus bus;
  ASSERT_TRUE(bus.watcher_owned && bus.notifications_owned) << "the test's desktop hosts did not start";

  auto context = context::build_app_context(context::embedded_assets());
  ASSERT_TRUE(context) << context.error();
  bool checked = false;
  TestHooks hooks;
  // Empty until the application first reports, so a wait for false cannot succeed merely because
  // nothing has been said yet.
  std::optional<bool> tray_shown;
  hooks.tray_shown = [&](bool shown) { tray_shown = shown; };
  // Starts as true; the fallback timer at the end of the checks clears it when closing the window
  // did not end the run.
  bool closing_quit = true;
  hooks.created = [](const ShellView& v) {
    // capture from WebKit's own stand-in devices: the test machine has no microphone or camera
    webkit_settings_set_enable_mock_capture_devices(webkit_web_view_get_settings(WEBKIT_WEB_VIEW(v.webview)), TRUE);
    auto* ucm = webkit_web_view_get_user_content_manager(WEBKIT_WEB_VIEW(v.webview));
    // Injected at document start, so the listener is in place before the page's own content loads
    // and an early violation of the policy is recorded too.
    WebKitUserScript* s = webkit_user_script_new(
        "window.__violations = []; document.addEventListener('securitypolicyviolation', e => "
        "window.__violations.push(e.violatedDirective + ' ' + e.blockedURI));",
        WEBKIT_USER_CONTENT_INJECT_TOP_FRAME, WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(ucm, s);
    webkit_user_script_unref(s);
  };
  hooks.loaded = [&](const ShellView& v) {
    auto* view = WEBKIT_WEB_VIEW(v.webview);
    auto* window = static_cast<GtkWidget*>(v.window);
    // Set before the checks, so that a failing one is not reported a second time as an interface
    // that never loaded.
    checked = true;
    {
      SCOPED_TRACE("the interface renders under the policy");
      // The startup element is gone once the interface has drawn itself, which says more than that
      // the document has loaded.
      EXPECT_TRUE(FakeBus::spin_until(
          [&] { return js(view, "return String(!document.querySelector('.vq-startup'))") == "true"; }));
      EXPECT_EQ(js(view, "return JSON.stringify(window.__violations)"), "[]");
    }
    {
      SCOPED_TRACE("the network preparation for direct transfers has left its marker");
      const fs::path marker = folders.root / "data" / "com.quillmere.vedov" / "p2p-start";
      // Reads the file afresh on each turn. A missing file reads as an empty string, so the wait
      // goes on until the marker holds the path of the running program, which here is the test's
      // own.
      auto marked = [&] {
        std::ifstream in(marker, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
      };
      EXPECT_TRUE(FakeBus::spin_until([&] { return marked() == fs::canonical("/proc/self/exe").string(); }))
          << marked();
    }
    {
      SCOPED_TRACE("invocations from the page");
      EXPECT_NE(invoke(view, "build_info").find(R"("ok":{"version":"1.7.0")"), std::string::npos);
      EXPECT_EQ(invoke(view, "no_such_command"), R"({"err":"Command no_such_command not found"})");
      EXPECT_EQ(invoke(view, "window|set_size"), R"({"err":"window|set_size not allowed"})");
      EXPECT_EQ(invoke(view, "opener|open_url", R"({"url":"file:///etc/passwd"})"),
                R"({"err":"opener: address not allowed"})");
      EXPECT_EQ(invoke(view, "window|is_maximized"), R"({"ok":false})");
      // Without the run's key (what any other frame would send) nothing is served, and only
      // a posted JSON batch of calls, each with an id and its arguments as an object, is taken.
      // Each case: the body posted (a script expression), and what the answer must hold.
      const std::pair<std::string, std::string> refusals[] = {
          {"JSON.stringify({calls: [{cmd: 'build_info', args: {}, id: 'a'}]})", "application's own page only"},
          {"JSON.stringify({key: 'guessed', calls: [{cmd: 'build_info', args: {}, id: 'a'}]})",
           "application's own page only"},
          {"'42'", "internal: malformed message"},
          {"'{\"key\": ' + JSON.stringify(window.__qmRunKey) + ', \"calls\": ['", "internal: malformed message"},
          {"JSON.stringify({key: window.__qmRunKey, calls: {cmd: 'build_info', args: {}, id: 'a'}})",
           "internal: malformed message"},
          {"JSON.stringify({key: window.__qmRunKey, calls: [{cmd: 'build_info', args: [], id: 'a'}]})",
           "[{\"err\":\"internal: malformed message: arguments are not an object\"}]"},
          {"JSON.stringify({key: window.__qmRunKey, calls: [{cmd: 'build_info', args: {}}]})",
           "[{\"err\":\"internal: malformed message: no call id\"}]"},
          {"JSON.stringify({key: window.__qmRunKey, calls: [42, {cmd: '', args: {}, id: 'b'}]})",
           "[{\"err\":\"internal: malformed message"},
      };
      for (const auto& [body, expected] : refusals) {
        auto answer = js(view, std::string(kPost) + "return await posted(" + body + ");");
        EXPECT_NE(answer.find(expected), std::string::npos) << body << ": " << answer;
        // A true in the answer would mean that some call of the batch was taken. This matters most
        // for the last case, where the expected text covers only the first entry, 42, and the call
        // with the empty name must be refused as well.
        EXPECT_EQ(answer.find("true"), std::string::npos) << body << ": " << answer;
      }
      EXPECT_NE(js(view, std::string(kPost) + "return await posted(null, 'GET');").find("calls are posted"),
                std::string::npos);
      // Calls of one batch are taken in order, each answered by its id.
      EXPECT_EQ(js(view, std::string(kPost) +
                             "const ids = ['x.1', 'x.2']; const got = ids.map((id) => new Promise((settle) => "
                             "calls.set(id, settle))); const entries = await posted(JSON.stringify({key: "
                             "window.__qmRunKey, calls: [{cmd: 'window|is_maximized', args: {}, id: 'x.1'}, {cmd: "
                             "'no_such_command', args: {}, id: 'x.2'}]})); return entries + ' ' + (await "
                             "Promise.all(got)).map((r) => JSON.stringify(r)).join(' ');"),
                R"([true,true] {"ok":false} {"err":"Command no_such_command not found"})");
      EXPECT_NE(invoke(view, "set_tray_unread", R"({"count":"many"})").find("\"err\""), std::string::npos);
    }
    {
      SCOPED_TRACE("native events arrive equal and in order");
      // Takes the place of the page's own receiver, so from here on events end up in window.__got
      // as pairs of name and value.
      js(view, "window.__got = []; window.__qmDeliver = (n, p) => window.__got.push([n, p]); return '';");
      std::string text = "\"quoted\" </script> \xE2\x80\xA8 ";
      // A line of over a mebibyte is more than a socket normally takes in one write, so it arrives
      // in pieces, and the small event sent after it must still come second.
      std::string big(1 << 20, 'x');
      v.sinks.emit("test://first", "{\"text\":\"\\\"quoted\\\" </script> \\u2028 " + big + "\"}");
      v.sinks.emit("test://second", "[1,2]");
      EXPECT_TRUE(FakeBus::spin_until([&] { return js(view, "return String(window.__got.length)") == "2"; }));
      // Compares inside the page, which spares a megabyte of text in the failure message and tests
      // the parsed value: the quotes, the closing tag and U+2028 have to come through unchanged.
      EXPECT_EQ(js(view,
                   "return String(window.__got[0][0] === 'test://first' && window.__got[0][1].text === "
                   "'\"quoted\" </script> \\u2028 ' + 'x'.repeat(1048576))"),
                "true");
      EXPECT_EQ(js(view, "return JSON.stringify(window.__got[1])"), R"(["test://second",[1,2]])");
    }
    {
      SCOPED_TRACE("the page may capture the microphone and camera; media streams and WebRTC are on");
      // The promise resolves only when the request is granted, so this also tests the permission
      // decision for the application's own page. The kinds are sorted because the order of tracks
      // is not fixed, and stopping the tracks ends the capture.
      EXPECT_EQ(js(view,
                   "const s = await navigator.mediaDevices.getUserMedia({audio: true, video: true}); "
                   "const kinds = s.getTracks().map(t => t.kind).sort().join(' '); "
                   "s.getTracks().forEach(t => t.stop()); return kinds;"),
                "audio video");
      // whether RTCPeerConnection exists also depends on how the system's WebKit was built
      WebKitSettings* settings = webkit_web_view_get_settings(view);
      EXPECT_TRUE(webkit_settings_get_enable_media_stream(settings));
      EXPECT_TRUE(webkit_settings_get_enable_webrtc(settings));
    }
    {
      SCOPED_TRACE("a document the page writes into a frame loads there (previews draw into one)");
      // allow-same-origin lets the outer page read the frame through contentDocument, while the
      // sandbox still keeps scripts from running in it.
      js(view,
         "const f = document.createElement('iframe'); f.id = 'qm-test-frame'; f.sandbox = 'allow-same-origin'; "
         "f.srcdoc = '<p>inner</p>'; document.body.appendChild(f); return '';");
      EXPECT_TRUE(FakeBus::spin_until([&] {
        return js(view,
                  "const d = document.getElementById('qm-test-frame').contentDocument; "
                  "return String(!!d && !!d.body && d.body.textContent === 'inner')") == "true";
      }));
      js(view, "document.getElementById('qm-test-frame').remove(); return '';");
      // A load inside the frame must not have moved the main page.
      EXPECT_EQ(js(view, "return location.href"), "app://localhost/index.html");
    }
    {
      SCOPED_TRACE("a link to another origin goes to the desktop's handler; the page stays");
      js(view,
         "const a = document.createElement('a'); a.href = 'https://example.test/terms?x=1'; "
         "document.body.appendChild(a); a.click(); return '';");
      // The handler is a process of its own, and its shell creates the file before printf fills
      // it, so the file has to exist and hold something.
      EXPECT_TRUE(FakeBus::spin_until([&] { return fs::exists(folders.opened) && fs::file_size(folders.opened) > 0; }));
      std::ifstream in(folders.opened);
      std::string opened((std::istreambuf_iterator<char>(in)), {});
      EXPECT_EQ(opened, "https://example.test/terms?x=1");
      EXPECT_EQ(js(view, "return location.href"), "app://localhost/index.html");
    }
    {
      SCOPED_TRACE("the tray: registered, grey, both items; close hides, and open or a click on the item shows");
      ASSERT_TRUE(FakeBus::spin_until([&] { return !bus.items.empty(); }));
      EXPECT_EQ(item_property(bus, "Title"), "Vantrel Vedov");
      // The icon is given as a file path and not as a theme name; only its end is compared,
      // because the folder in front differs from run to run.
      EXPECT_TRUE(item_property(bus, "IconName").ends_with("/com.quillmere.vedov/tray.png"))
          << item_property(bus, "IconName");
      auto menu = tray_menu(bus);
      // An ASSERT, because both entries are read by index right after.
      ASSERT_EQ(menu.size(), 2u);
      EXPECT_EQ(menu[0].label, "Vantrel Vedov 열기");
      EXPECT_EQ(menu[1].label, "종료");
      // Sends the window the same delete event as a window manager's close button. While the tray
      // is shown it hides the window and the application runs on.
      gtk_window_close(GTK_WINDOW(window));
      EXPECT_TRUE(FakeBus::spin_until([&] { return !gtk_widget_get_visible(window); }));
      click_tray_item(bus, menu[0].id);
      EXPECT_TRUE(FakeBus::spin_until([&] { return gtk_widget_get_visible(window); }));
      const auto& [sender, path] = bus.items.at(0);
      // Both kinds of click have to show the window and also give it the focus, so it is hidden
      // again before each. The two zeros are the click's position on the screen.
      for (const char* click : {"Activate", "SecondaryActivate"}) {
        gtk_widget_hide(window);
        if (GVariant* r =
                bus.call(sender, path, "org.kde.StatusNotifierItem", click, g_variant_new("(ii)", 0, 0), nullptr))
          g_variant_unref(r);
        EXPECT_TRUE(FakeBus::spin_until([&] {
          return gtk_widget_get_visible(window) && gtk_window_is_active(GTK_WINDOW(window));
        })) << click
            << ": the window is not shown with the focus";
      }
    }
    {
      SCOPED_TRACE("the tray watcher goes and comes back: then closing hides to the tray again");
      EXPECT_TRUE(FakeBus::spin_until([&] { return tray_shown == true; }));
      bus.stop_watcher();
      EXPECT_TRUE(FakeBus::spin_until([&] { return tray_shown == false; }));
      // Counted while the watcher is away, so only a new registration can satisfy the wait below.
      // Later steps still use items.at(0), the first registration, and so rely on the item keeping
      // its bus name and path.
      const auto registered = bus.items.size();
      bus.start_watcher();
      EXPECT_TRUE(FakeBus::spin_until([&] { return tray_shown == true; }));
      EXPECT_TRUE(FakeBus::spin_until([&] { return bus.items.size() > registered; }))
          << "the item did not register again";
      // This close comes from the page's command, where the earlier one came from the window, so
      // both ways are seen to hide it.
      EXPECT_EQ(invoke(view, "window|close"), R"({"ok":null})");
      EXPECT_TRUE(FakeBus::spin_until([&] { return !gtk_widget_get_visible(window); }));
      click_tray_item(bus, tray_menu(bus).at(0).id);
      EXPECT_TRUE(FakeBus::spin_until([&] { return gtk_widget_get_visible(window); }));
    }
    {
      SCOPED_TRACE("window|is_minimized follows the window: a window manager's iconify, then the tray's open");
      EXPECT_EQ(invoke(view, "window|is_minimized"), R"({"ok":false})");
      // Iconifying, a window manager unmaps the client's window; the display has none to ask.
      GdkWindow* gdk = gtk_widget_get_window(window);
      // Talks to the X server directly and not through GTK, so the application has to learn of the
      // change from the server's event, as it does with a real window manager.
      XUnmapWindow(GDK_WINDOW_XDISPLAY(gdk), GDK_WINDOW_XID(gdk));
      XFlush(GDK_WINDOW_XDISPLAY(gdk));
      EXPECT_TRUE(FakeBus::spin_until([&] { return invoke(view, "window|is_minimized") == R"({"ok":true})"; }));
      click_tray_item(bus, tray_menu(bus).at(0).id);
      EXPECT_TRUE(FakeBus::spin_until([&] { return invoke(view, "window|is_minimized") == R"({"ok":false})"; }));
      EXPECT_TRUE(gtk_widget_get_visible(window));
    }
    {
      SCOPED_TRACE("a second start shows the hidden window and ends; resizing redraws the page");
      gtk_widget_hide(window);
      int status = second_start();
      // Status 0 shows that the second process ended of its own accord after reaching this one;
      // that its request had an effect is checked by the window coming back.
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
      EXPECT_TRUE(FakeBus::spin_until([&] { return gtk_widget_get_visible(window); }));
      // Grows and then shrinks the window. The check asks only that the page still answers and has
      // a width, not that it has exactly this one.
      for (auto [w, h] : {std::pair{1100, 760}, std::pair{960, 640}}) {
        gtk_window_resize(GTK_WINDOW(window), w, h);
        EXPECT_TRUE(FakeBus::spin_until([&] { return js(view, "return String(window.innerWidth)") != "0"; }));
      }
      // The page's title bar moves the window, from outside any event of GTK's own.
      EXPECT_EQ(invoke(view, "window|start_dragging"), R"({"ok":null})");
      // A press and release on the spot gives the move that was just started a button release to
      // end with, before the next checks use the window.
      drag_with_pointer(centre_of(window), centre_of(window));
    }
    {
      SCOPED_TRACE("the save dialog opens over the window and closes cancelled");
      // The invoke below does not return until the dialog is answered, so the answer has to come
      // from the main loop. Every 50 ms the timer looks through the top-level windows; once it
      // finds a visible file chooser it cancels it and removes itself.
      guint closer = g_timeout_add(
          50,
          +[](gpointer) -> gboolean {
            GList* windows = gtk_window_list_toplevels();
            bool closed = false;
            for (GList* w = windows; w; w = w->next)
              if (GTK_IS_FILE_CHOOSER_DIALOG(w->data) && gtk_widget_get_visible(GTK_WIDGET(w->data))) {
                gtk_dialog_response(GTK_DIALOG(w->data), GTK_RESPONSE_CANCEL);
                closed = true;
              }
            g_list_free(windows);
            return closed ? G_SOURCE_REMOVE : G_SOURCE_CONTINUE;
          },
          nullptr);
      EXPECT_EQ(invoke(view, "save_org_export", R"({"format":"csv","content":"이름\n"})"), R"({"ok":false})");
      // The timer is still there if no dialog appeared. Its id is looked up first because removing
      // a source that is already gone logs a critical, which glib would count as a fault.
      if (g_main_context_find_source_by_id(nullptr, closer)) g_source_remove(closer);
    }
    {
      SCOPED_TRACE("the unread count changes the tooltip, the picture and the window icon");
      // the page sends its own count when the shown window gains focus; let that land first
      FakeBus::spin_until([&] { return js(view, "return String(document.hasFocus())") == "true"; });
      // The inner lambdas hold their own copy of the text, because they are called after is and
      // ends have returned.
      auto is = [](std::string want) { return [want](const std::string& v) { return v == want; }; };
      auto ends = [](std::string tail) { return [tail](const std::string& v) { return v.ends_with(tail); }; };
      // The page sends its own count (0, signed out) when the window regains the focus, which
      // may land after this one: the count is sent again until the title shows it.
      const std::string unread_title = "Vantrel Vedov · 안 읽은 멘션·DM·주제 답글 7개";
      EXPECT_EQ(invoke(view, "set_tray_unread", R"({"count":7})"), R"({"ok":null})");
      gint64 resend = g_get_monotonic_time();
      EXPECT_TRUE(FakeBus::spin_until([&] {
        if (item_property(bus, "Title") == unread_title) return true;
        // Sends again at most every half second (500'000 microseconds), which leaves the title
        // time to follow before the next attempt.
        if (g_get_monotonic_time() - resend > 500'000) {
          resend = g_get_monotonic_time();
          invoke(view, "set_tray_unread", R"({"count":7})");
        }
        return false;
      }));
      EXPECT_EQ(settled_property(bus, "Title", is(unread_title)), unread_title);
      EXPECT_TRUE(settled_property(bus, "IconName", ends("/tray-unread.png")).ends_with("/tray-unread.png"));
      EXPECT_EQ(window_icon_width(window), 64);
      // Zero has to undo all three signs: the title loses its count, the picture is the plain one
      // and the window icon is back at 32 pixels.
      EXPECT_EQ(invoke(view, "set_tray_unread", R"({"count":0})"), R"({"ok":null})");
      EXPECT_EQ(settled_property(bus, "Title", is("Vantrel Vedov")), "Vantrel Vedov");
      EXPECT_TRUE(settled_property(bus, "IconName", ends("/tray.png")).ends_with("/tray.png"));
      EXPECT_EQ(window_icon_width(window), 32);
    }
    {
      // After the tray checks: the drag moves the focus, and the page answers focus with its own
      // unread count.
      SCOPED_TRACE(
          "files dragged from another window with the pointer and dropped on the page reach it by token; "
          "a dropped image's preview arrives as raw bytes");
      js(view, "window.__got = []; return '';");
      // The space, quotes, $(x), # and Hangul in this name are escaped in a file address or
      // special to a shell, and the page must still receive the name unchanged.
      const fs::path image = folders.root / "끌어온 사진 'a' $(x) #1.png";
      // The explicit length of 15 keeps the zero byte; taken as a C string the literal would end
      // after its first eight bytes.
      const std::string bytes("\x89PNG\r\n\x1a\n\x00\xff\x80 end", 15);
      std::ofstream(image, std::ios::binary) << bytes;
      // The second file does not exist, so the page should hear of one file although two were
      // dragged.
      DragSource source({image, folders.root / "gone.txt"});
      drag_with_pointer(source.centre(), centre_of(GTK_WIDGET(view)));
      // Three events are due: drag true, drag false and the drop. An ASSERT, because the checks
      // below read the third by index.
      ASSERT_TRUE(FakeBus::spin_until([&] { return js(view, "return String(window.__got.length)") == "3"; }))
          << js(view, "return JSON.stringify(window.__got)");
      EXPECT_EQ(js(view, "return JSON.stringify(window.__got.slice(0, 2))"),
                R"([["files://drag",true],["files://drag",false]])");
      EXPECT_EQ(js(view,
                   "const [n, p] = window.__got[2]; return n + ' ' + p.length + ' ' + p[0].name + ' ' + p[0].size + "
                   "' ' + p[0].content_type"),
                "files://dropped 1 끌어온 사진 'a' $(x) #1.png 15 image/png");
      EXPECT_EQ(js(view, "return location.href"), "app://localhost/index.html")
          << "the drop opened the file in the page";
      // The raw answer in the reply's wire form: every byte, in Base64.
      EXPECT_EQ(
          js(view,
             std::string(kPost) +
                 "const r = await post({cmd: 'preview_picked', "
                 "args: {token: window.__got[2][1][0].token}}); "
                 "return Object.keys(r).join() + ' ' + Array.from(atob(r.bytes), (c) => c.charCodeAt(0)).join(',')"),
          "bytes 137,80,78,71,13,10,26,10,0,255,128,32,101,110,100");
      // A raw-byte request in the request's wire form: Base64 reaches the command (which
      // refuses a paste it never began), anything else is refused by the bridge itself.
      auto append = [&](const std::string& bytes) {
        // bytes is a script expression and not the data itself, so the cases below can pass
        // something other than Base64 text.
        return js(view, std::string(kPost) + "const r = await post({cmd: 'append_paste', bytes: " + bytes +
                            ", headers: {'x-token': '8f2d6b1e-3c4a-4e5f-9a0b-1c2d3e4f5a6b', 'x-offset': '0'}, "
                            "}); return JSON.stringify(r.err)");
      };
      auto by_command = append("btoa('\\x89PNG')");
      // A refusal by the bridge would begin with "internal:", so an error without it comes from
      // the command. "undefined" is what the script gives when the reply holds no error at all.
      EXPECT_EQ(by_command.find("internal:"), std::string::npos) << by_command;
      EXPECT_NE(by_command, "undefined");
      // JSON.stringify writes a Uint8Array as an object such as {"0":1,"1":2}, so what reaches the
      // bridge is not a string.
      EXPECT_NE(append("new Uint8Array([1, 2])").find("internal: malformed message"), std::string::npos);
      EXPECT_NE(append("'not base64!'").find("internal: malformed message"), std::string::npos);
      // A token of the right form that was never handed out gets the command's own message to the
      // user.
      EXPECT_EQ(invoke(view, "preview_picked", R"({"token":"0190a1b2-9000-4000-8000-000000000001"})"),
                R"({"err":"선택한 파일을 찾을 수 없습니다. 다시 선택해 주세요."})");
    }
    {
      SCOPED_TRACE("an alert with the window hidden is a notification");
      // Hiding the window is what makes this alert a desktop notification; the wait below is for
      // the server's record of it.
      gtk_widget_hide(window);
      v.sinks.alert("김민지", "<b>회의</b> & 점심", true);
      ASSERT_TRUE(FakeBus::spin_until([&] { return !bus.notifications.empty(); }));
      EXPECT_EQ(bus.notifications[0].summary, "김민지");
      // A notification server may read the body as markup, so the message's own <, > and & have to
      // arrive escaped to be shown as typed.
      EXPECT_EQ(bus.notifications[0].body, "&lt;b&gt;회의&lt;/b&gt; &amp; 점심");
      EXPECT_EQ(bus.notifications[0].sound, "message-new-instant");
      EXPECT_EQ(bus.notifications[0].app, "Vantrel Vedov");
      EXPECT_EQ(bus.notifications[0].desktop_entry, "com.quillmere.vedov");
      EXPECT_EQ(notification_status(view), "linux enabled");
    }
    {
      SCOPED_TRACE("without a notification server");
      bus.stop_notifications();
      EXPECT_TRUE(FakeBus::spin_until([&] {
        GVariant* r = bus.call("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "NameHasOwner",
                               g_variant_new("(s)", "org.freedesktop.Notifications"), G_VARIANT_TYPE("(b)"));
        // Starts as TRUE, so a failed call counts as still owned and the wait goes on. The bus
        // daemon is asked because giving up a name takes effect only when the daemon handles the
        // request.
        gboolean owned = TRUE;
        if (r) g_variant_get(r, "(b)", &owned), g_variant_unref(r);
        return !owned;
      }));
      EXPECT_EQ(invoke(view, "test_notification"), R"({"err":"알림을 요청하지 못했습니다."})");
      // With no server to ask, the state is reported as unknown and not as enabled.
      EXPECT_EQ(notification_status(view), "linux unknown");
    }
    {
      SCOPED_TRACE("signed in, quitting follows");
      // Signing in gives the shutdown something to end: the gateway connection awaited below is
      // the one that gateway_ended looks at in hooks.stopped.
      const std::string login = R"({"serverUrl":")" + (*server)->base_url() + R"(","login":")" +
                                std::string(testserver::auth::kLogin) + R"(","password":")" +
                                std::string(testserver::auth::kPassword) +
                                R"(","autoLogin":false,"visibility":{"__channel":1}})";
      const std::string answer = invoke(view, "login", login);
      EXPECT_NE(answer.find(R"("ok")"), std::string::npos) << answer;
      EXPECT_TRUE((*server)->gateway().wait_for([](const auto& c) { return !c.empty(); })) << "no gateway connection";
    }
    {
      SCOPED_TRACE("without a tray, closing the window quits");
      bus.stop_watcher();
      // The close has to come after the application has noticed the loss; before that it would
      // still hide the window to the tray, and the run would go on.
      EXPECT_TRUE(FakeBus::spin_until([&] { return tray_shown == false; }));
      gtk_window_close(GTK_WINDOW(window));
      // Should the close not quit, the run still ends, and the test fails.
      g_timeout_add_seconds(
          10,
          +[](gpointer quit) -> gboolean {
            *static_cast<bool*>(quit) = false;
            // The flag is cleared before the signal, so when run_window has returned the test can
            // tell this ending from a close that worked.
            std::raise(SIGTERM);
            return G_SOURCE_REMOVE;
          },
          &closing_quit);
    }
  };
  // A second start of the program while this one quits: it must not become an instance of its
  // own before this one has stopped, and it takes over once this one has gone.
  GPid second = 0;
  bool stopped_holding_the_name = false;
  bool session_ended_before_stop = false;
  // Runs when the shell has stopped but run_window has not yet returned, which is the moment when
  // a second start could find the name free too early.
  hooks.stopped = [&] {
    // The session's gateway task has unwound and closed its connection by now.
    session_ended_before_stop = gateway_ended();
    GDBusConnection* bus = g_application_get_dbus_connection(g_application_get_default());
    // Compares the owner of the application's name with this connection's own unique name, so a
    // name already held by another process does not count.
    stopped_holding_the_name = bus && owner_of(bus, "com.quillmere.vedov") == g_dbus_connection_get_unique_name(bus);
    char program[] = QM_DESKTOP;
    char* args[] = {program, nullptr};
    // The process id goes to second, and the child is left unreaped so that the waitpid calls at
    // the end can ask for its state.
    EXPECT_TRUE(g_spawn_async(nullptr, args, nullptr, G_SPAWN_DO_NOT_REAP_CHILD, nullptr, nullptr, &second, nullptr));
    // It starts while this one still has things to release.
    g_usleep(300'000);
  };
  char name[] = "qm-desktop";
  char* argv[] = {name, nullptr};
  // Blocks for the whole life of the application, and the hooks run inside it. The objects they
  // capture by reference have to live until it returns.
  EXPECT_EQ(run_window(std::move(*context), Options{}, 1, argv, std::move(hooks)), 0);
  EXPECT_TRUE(checked) << "the interface never loaded";
  EXPECT_TRUE(closing_quit) << "closing the window without a tray did not quit";
  EXPECT_TRUE(stopped_holding_the_name) << "the application gave up its name before it had stopped";
  EXPECT_TRUE(session_ended_before_stop) << "the signed-in session outlived the shell's stop";
  // Read after the run has ended, so faults during the shutdown count as well.
  EXPECT_EQ(glib.seen(), std::vector<std::string>{}) << "GLib criticals or warnings";
  // An ASSERT, because 0 is a special process id: kill(0, SIGTERM) would signal this test's own
  // process group.
  ASSERT_NE(second, 0) << "the shell never reported its stop";
  {
    SCOPED_TRACE("the second start waited and took over");
    // This run has ended by now, so an owner of the name shows that the second process has become
    // the instance.
    EXPECT_TRUE(FakeBus::spin_until([&] { return !owner_of(bus.bus, "com.quillmere.vedov").empty(); }));
    int status = 0;
    // With WNOHANG, 0 means that the child is still running; its process id here would mean it had
    // ended, perhaps after handing its start to the instance that was quitting.
    EXPECT_EQ(waitpid(second, &status, WNOHANG), 0) << "the second start ended instead of taking over";
    kill(second, SIGTERM);
    // Waits for the child to end after the signal, so no process is left over, and fills in the
    // status checked next.
    ASSERT_EQ(waitpid(second, &status, 0), second);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  }
}

}  // namespace
}  // namespace qm::desktop::app
