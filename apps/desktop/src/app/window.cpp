#include "app/window.hpp"

#include <glib-unix.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <future>
#include <mutex>
#include <thread>

#include "api/address.hpp"
#include "api/login_choice.hpp"
#include "app/drop_target.hpp"
#include "app/run_key.hpp"
#include "commands/context.hpp"
#include "commands/table.hpp"
#include "context/build_info.hpp"
#include "context/permissions.hpp"
#include "files/image_scheme.hpp"
#include "platform/badge.hpp"
#include "platform/desktop_services.hpp"
#include "platform/file_dialogs.hpp"
#include "platform/pixbuf.hpp"
#include "platform/tray_host.hpp"
#include "runtime/log.hpp"
#include "runtime/runtime.hpp"
#include "shell/app_state.hpp"
#include "shell/desktop.hpp"
#include "shell/p2p_start.hpp"
#include "shell/session_store.hpp"
#include "wire/base64.hpp"
#include "wire/json.hpp"
#include "wire/text.hpp"
#include "wire/writer.hpp"

namespace qm::desktop::app {

namespace {

constexpr std::string_view kTarget = "qm_desktop_lib";
constexpr std::size_t kMaxRawBytes = 4 * 1024 * 1024;
constexpr std::string_view kOrigin = "app://localhost/";
constexpr int kResizeEdge = 5;

template <class T>
using GPtr = platform::GObjectPtr<T>;

// Runs fn on the main thread and waits for its result (call from other threads only).
template <class F>
auto on_main(F fn) -> std::invoke_result_t<F> {
  using R = std::invoke_result_t<F>;
  struct Call {
    F fn;
    std::promise<R> done;
  } call{std::move(fn), {}};
  auto result = call.done.get_future();
  g_main_context_invoke(
      nullptr,
      +[](gpointer p) -> gboolean {
        auto* c = static_cast<Call*>(p);
        if constexpr (std::is_void_v<R>) {
          c->fn();
          c->done.set_value();
        } else {
          c->done.set_value(c->fn());
        }
        return G_SOURCE_REMOVE;
      },
      &call);
  return result.get();
}

// Posts fn to the main thread; calls posted from one thread run in order.
void post_main(std::function<void()> fn) {
  auto* boxed = std::make_unique<std::function<void()>>(std::move(fn)).release();  // freed by the source
  g_main_context_invoke_full(
      nullptr, G_PRIORITY_DEFAULT,
      +[](gpointer p) -> gboolean {
        (*static_cast<std::function<void()>*>(p))();
        return G_SOURCE_REMOVE;
      },
      boxed, +[](gpointer p) { delete static_cast<std::function<void()>*>(p); });
}

std::string json_string(std::string_view text) {
  std::string out;
  wire::write_string(out, text);
  return out;
}

runtime::Task<> prepare_p2p_start_on_pool(runtime::Runtime& rt, std::filesystem::path folder) {
  auto prepare = [&folder] { shell::prepare_p2p_start(folder); };
  co_await rt.blocking(prepare);
}

}  // namespace

class Shell final : public shell::Desktop {
 public:
  Shell(context::AppContext ctx, const Options& options, TestHooks hooks)
      : ctx_(std::move(ctx)),
        hooks_(std::move(hooks)),
        automation_(options.automation),
        run_key_(draw_run_key()),
        icon_(platform::decode_png(ctx_.icon_png)),
        // The three managed states, created before the first window so that every command works
        // from the first page load: AppState, LoginChoice, then the update's Pending state.
        state_(shell::Sinks{[this](std::string_view name, std::string json) { emit(name, std::move(json)); },
                            [this](std::string title, std::string body, bool flash) {
                              show_alert(std::move(title), std::move(body), flash);
                            }},
               options.server ? context::trim_server_url(*options.server) : api::default_server_url()),
        file_shell_([this] { return window_ ? GTK_WINDOW(window_) : nullptr; }),
        commands_{rt_, state_, choice_, pending_, this, &file_shell_},
        drops_(state_.files().picked, state_.sinks().emit) {
    if (!icon_)
      runtime::log(runtime::LogLevel::Warn, kTarget, "failed to load the default window icon from the application icon resource: not a PNG");
  }

  ~Shell() override { rt_.stop(); }

  int run(int argc, char** argv) {
    // The window's class (X11) and application id (Wayland) name the installed launcher entry
    // "<identifier>.desktop", which the dock's count and the notifications refer to.
    g_set_prgname(std::string(context::kIdentifier).c_str());
    g_set_application_name(std::string(context::kProductName).c_str());
    app_.reset(gtk_application_new(std::string(context::kIdentifier).c_str(), G_APPLICATION_DEFAULT_FLAGS));
    g_signal_connect(app_.get(), "activate", G_CALLBACK(+[](GtkApplication*, Shell* s) { s->activate(); }), this);
    for (int sig : {SIGINT, SIGTERM})
      g_unix_signal_add(sig, +[](gpointer p) -> gboolean {
        static_cast<Shell*>(p)->quit();
        return G_SOURCE_CONTINUE;
      }, this);
    // Everything stops while the application still holds its name on the bus (GApplication
    // gives it up when the run ends), so that a start meanwhile hands over to this one
    // instead of opening a second window.
    g_signal_connect(app_.get(), "shutdown", G_CALLBACK(+[](GApplication*, Shell* s) { s->stop(); }), this);
    register_waiting_for_a_quitting_instance();
    // GApplication takes the arguments of a second start; ours were read already.
    int rc = g_application_run(G_APPLICATION(app_.get()), 1, argv);
    (void)argc;
    return rc;
  }

  // shell::Desktop, from worker threads.
  std::expected<void, std::string> set_tray_unread(std::uint32_t count) override {
    return on_main([&] { return apply_unread(count); });
  }
  std::string_view notification_permission() override {
    return platform::notification_permission(platform::notification_server_answers());
  }
  bool show_notification(const std::string& title, const std::string& body, bool im_sound) override {
    return platform::show_notification(title, body, im_sound);
  }
  bool open_notification_settings() override { return on_main([] { return platform::open_notification_settings(); }); }

 private:
  void activate() {
    if (window_) return show_main_window();
    tray_host_ = std::make_unique<platform::TrayHostWatch>([this](bool present) {
      runtime::log(runtime::LogLevel::Debug, kTarget, present ? "the desktop shows the tray" : "the desktop shows no tray");
      if (hooks_.tray_shown) hooks_.tray_shown(present);
    });
    create_window();
    prepare_p2p();  // the start-up warm-up; the first focus asks again, and finds it done
    auto tray = platform::Tray::create(icon_, {[this] { show_main_window(); }, [this] { quit(); }});
    if (!tray) {
      std::fprintf(stderr, "qm-desktop: the application could not be built: %s\n", tray.error().c_str());
      exit_code_ = 1;
      return quit();
    }
    tray_ = std::move(*tray);
  }

  void quit() { g_application_quit(G_APPLICATION(app_.get())); }

  // An instance that is quitting holds the name without answering, and the registration fails
  // once it is gone: then this start tries again, and becomes the instance itself.
  void register_waiting_for_a_quitting_instance() {
    constexpr int kAttempts = 3;
    for (int attempt = 1; attempt < kAttempts; ++attempt) {
      GError* error = nullptr;
      if (g_application_register(G_APPLICATION(app_.get()), nullptr, &error)) return;
      runtime::log(runtime::LogLevel::Info, kTarget, "registration failed; trying again", {{"error", error->message}});
      g_error_free(error);
    }
    // The run registers a last time, and reports a failure.
  }

  // The session's tasks unwind on the runtime, so the session ends while the runtime still runs.
  void stop() {
    end_session();
    tray_.reset();
    tray_host_.reset();
    rt_.stop();
    if (hooks_.stopped) hooks_.stopped();
  }

  // Takes the signed-in session out and releases it here, off the runtime: its gateway,
  // configuration and idle tasks have ended when this returns. The stored sign-in stays.
  void end_session() {
    std::promise<std::optional<shell::Session>> taken;
    auto session = taken.get_future();
    rt_.spawn_detached([](shell::AppState& state, std::promise<std::optional<shell::Session>> out) -> runtime::Task<> {
      out.set_value(co_await state.take_session());
    }(state_, std::move(taken)));
    // A command holding the session (a sign-in under way) gets a moment to finish.
    if (session.wait_for(shell::kTaskEndLimit) == std::future_status::ready) session.get();
  }

  // Closing hides the window while the desktop shows the tray, which brings it back or quits;
  // without a tray nothing could bring it back, so closing quits as the tray's "종료" would.
  void close_main_window() {
    if (tray_host_ && tray_host_->present()) return gtk_widget_hide(window_);
    quit();
  }

  // The network preparation for direct transfers, on the blocking pool; nobody waits for it.
  void prepare_p2p() {
    auto folder = shell::user_data_folder();
    if (!folder) return;
    rt_.spawn_detached(prepare_p2p_start_on_pool(rt_, std::move(*folder)));
  }

  void show_main_window() {
    if (!window_) return;
    gtk_window_deiconify(GTK_WINDOW(window_));
    gtk_widget_show(window_);
    gtk_window_present(GTK_WINDOW(window_));
  }

  void create_window() {
    const auto& cfg = ctx_.window;
    window_ = gtk_application_window_new(app_.get());
    GtkWindow* w = GTK_WINDOW(window_);
    gtk_window_set_title(w, std::string(cfg.title).c_str());
    gtk_window_set_default_size(w, static_cast<int>(cfg.width), static_cast<int>(cfg.height));
    GdkGeometry hints{};
    hints.min_width = cfg.min_width;
    hints.min_height = cfg.min_height;
    gtk_window_set_geometry_hints(w, nullptr, &hints, GDK_HINT_MIN_SIZE);
    gtk_window_set_decorated(w, cfg.decorations);
    if (cfg.transparent) {
      if (GdkVisual* rgba = gdk_screen_get_rgba_visual(gtk_widget_get_screen(window_))) gtk_widget_set_visual(window_, rgba);
      gtk_widget_set_app_paintable(window_, TRUE);
    }
    if (icon_) {
      window_icon_ = to_pixbuf(*icon_);
      gtk_window_set_default_icon(window_icon_.get());
      gtk_window_set_icon(w, window_icon_.get());
    }
    g_signal_connect(window_, "delete-event", G_CALLBACK(+[](GtkWidget*, GdkEvent*, Shell* s) -> gboolean {
                       s->close_main_window();
                       return TRUE;
                     }), this);
    g_signal_connect(window_, "focus-in-event", G_CALLBACK(+[](GtkWidget*, GdkEvent*, Shell* s) -> gboolean {
                       std::call_once(s->first_focus_, [s] { s->prepare_p2p(); });
                       return FALSE;
                     }), this);
    // Without a native frame the window's thin margin is its resize edge.
    gtk_container_set_border_width(GTK_CONTAINER(window_), kResizeEdge);
    gtk_widget_add_events(window_, GDK_BUTTON_PRESS_MASK);
    g_signal_connect(window_, "button-press-event", G_CALLBACK(+[](GtkWidget* win, GdkEventButton* e, gpointer) -> gboolean {
                       return begin_resize(GTK_WINDOW(win), e);
                     }), nullptr);

    create_webview();
    gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));
    gtk_widget_show_all(window_);
    if (hooks_.created) hooks_.created(view());
    webkit_web_view_load_uri(view_, (std::string(kOrigin) + "index.html").c_str());
  }

  static gboolean begin_resize(GtkWindow* win, GdkEventButton* e) {
    int w = 0, h = 0;
    gtk_window_get_size(win, &w, &h);
    const bool left = e->x < kResizeEdge, right = e->x >= w - kResizeEdge;
    const bool top = e->y < kResizeEdge, bottom = e->y >= h - kResizeEdge;
    if (!(left || right || top || bottom) || e->button != 1) return FALSE;
    GdkWindowEdge edge = top ? (left ? GDK_WINDOW_EDGE_NORTH_WEST : right ? GDK_WINDOW_EDGE_NORTH_EAST : GDK_WINDOW_EDGE_NORTH)
                         : bottom ? (left ? GDK_WINDOW_EDGE_SOUTH_WEST : right ? GDK_WINDOW_EDGE_SOUTH_EAST : GDK_WINDOW_EDGE_SOUTH)
                         : left ? GDK_WINDOW_EDGE_WEST : GDK_WINDOW_EDGE_EAST;
    gtk_window_begin_resize_drag(win, edge, static_cast<int>(e->button), static_cast<int>(e->x_root),
                                 static_cast<int>(e->y_root), e->time);
    return TRUE;
  }

  void create_webview() {
    WebKitWebContext* web = webkit_web_context_new();
    webkit_web_context_set_sandbox_enabled(web, TRUE);
    webkit_web_context_register_uri_scheme(web, "app", +[](WebKitURISchemeRequest* r, gpointer p) {
      static_cast<Shell*>(p)->serve_app(r);
    }, this, nullptr);
    // Attachment images reach the page through "qmfile", answered by the file service.
    webkit_web_context_register_uri_scheme(web, "qmfile", +[](WebKitURISchemeRequest* r, gpointer p) {
      static_cast<Shell*>(p)->serve_image(r);
    }, this, nullptr);
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(web);
    for (const char* scheme : {"app", "qmfile"}) {
      webkit_security_manager_register_uri_scheme_as_secure(security, scheme);
      webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme);
    }

    WebKitUserContentManager* ucm = webkit_user_content_manager_new();
    // The run's key, given only to the top frame of the application's own page; the bridge
    // serves only messages that carry it, so frames showing previews cannot invoke.
    // Without a key (the random source failed) the bridge is not started at all.
    if (run_key_) {
      const std::string key_script = "Object.defineProperty(window, '__qmRunKey', {value: " + json_string(*run_key_) +
                                     ", writable: false, configurable: false, enumerable: false});";
      const char* allow[] = {"app://localhost/*", nullptr};
      WebKitUserScript* script = webkit_user_script_new(key_script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                        WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow, nullptr);
      webkit_user_content_manager_add_script(ucm, script);
      webkit_user_script_unref(script);
      webkit_user_content_manager_register_script_message_handler_with_reply(ucm, "qm", nullptr);
      g_signal_connect(ucm, "script-message-with-reply-received::qm",
                       G_CALLBACK(+[](WebKitUserContentManager*, JSCValue* msg, WebKitScriptMessageReply* reply,
                                      Shell* s) -> gboolean { return s->on_message(msg, reply); }),
                       this);
    } else {
      runtime::log(runtime::LogLevel::Error, kTarget, "page bridge not started: no random key for this run");
    }

    if (automation_) allow_automation(web);
    view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", web, "user-content-manager", ucm,
                                         "is-controlled-by-automation", automation_, nullptr));
    g_object_unref(ucm);
    g_object_unref(web);
    GdkRGBA clear{0, 0, 0, 0};
    webkit_web_view_set_background_color(view_, &clear);
    WebKitSettings* settings = webkit_web_view_get_settings(view_);
    // Under automation the page's console goes to standard output, where the driving test reads it.
    if (automation_) webkit_settings_set_enable_write_console_messages_to_stdout(settings, TRUE);
    // Voice rooms capture the microphone and camera and reach the media server over WebRTC.
    webkit_settings_set_enable_media_stream(settings, TRUE);
    webkit_settings_set_enable_webrtc(settings, TRUE);
    g_signal_connect(view_, "permission-request", G_CALLBACK(+[](WebKitWebView* v, WebKitPermissionRequest* r, Shell*) -> gboolean {
                       return decide_media(v, r);
                     }), this);
    g_signal_connect(view_, "decide-policy", G_CALLBACK(+[](WebKitWebView*, WebKitPolicyDecision* d, WebKitPolicyDecisionType t,
                                                            Shell* s) -> gboolean { return s->decide(d, t); }), this);
    g_signal_connect(view_, "load-changed", G_CALLBACK(+[](WebKitWebView* v, WebKitLoadEvent e, Shell* s) {
                       if (e == WEBKIT_LOAD_FINISHED && !s->loaded_ &&
                           g_str_has_prefix(webkit_web_view_get_uri(v), kOrigin.data())) {
                         s->loaded_ = true;
                         runtime::log(runtime::LogLevel::Info, kTarget, "interface loaded");
                         if (s->hooks_.loaded) s->hooks_.loaded(s->view());
                       }
                     }), this);
    connect_drops();
  }

  // With --automation a WebDriver session may drive the window: the session it starts is handed
  // the application's own view rather than a new one.
  void allow_automation(WebKitWebContext* web) {
    webkit_web_context_set_automation_allowed(web, TRUE);
    g_signal_connect(web, "automation-started", G_CALLBACK(automation_started), this);
  }

  static void automation_started(WebKitWebContext*, WebKitAutomationSession* session, Shell* s) {
    WebKitApplicationInfo* info = webkit_application_info_new();
    webkit_application_info_set_name(info, std::string(context::kPackageName).c_str());
    unsigned major = 0, minor = 0, micro = 0;
    std::sscanf(std::string(context::kVersion).c_str(), "%u.%u.%u", &major, &minor, &micro);
    webkit_application_info_set_version(info, major, minor, micro);
    webkit_automation_session_set_application_info(session, info);
    webkit_application_info_unref(info);
    g_signal_connect(session, "create-web-view",
                     G_CALLBACK(+[](WebKitAutomationSession*, Shell* shell) { return shell->view_; }), s);
  }

  // The webview is the drop site; its own handlers still run after these. It asks for the
  // dragged data while the drag moves, so the drop takes the last URI list received for that
  // drag, or the one that arrives after it. The drags are held so that their addresses stay
  // theirs.
  void connect_drops() {
    g_signal_connect(view_, "drag-motion", G_CALLBACK(+[](GtkWidget*, GdkDragContext*, int, int, guint, Shell* s) -> gboolean {
                       s->drops_.entered();
                       return FALSE;
                     }), this);
    g_signal_connect(view_, "drag-leave", G_CALLBACK(+[](GtkWidget*, GdkDragContext*, guint, Shell* s) { s->drops_.left(); }), this);
    g_signal_connect(view_, "drag-data-received",
                     G_CALLBACK(+[](GtkWidget*, GdkDragContext* c, int, int, GtkSelectionData* data, guint, guint, Shell* s) {
                       s->received_data(c, data);
                     }), this);
    g_signal_connect(view_, "drag-drop", G_CALLBACK(+[](GtkWidget*, GdkDragContext* c, int, int, guint, Shell* s) -> gboolean {
                       s->drop_waiting_.reset(GDK_DRAG_CONTEXT(g_object_ref(c)));
                       if (s->drag_uris_.drag.get() == c) s->finish_drop();
                       return FALSE;
                     }), this);
  }

  void received_data(GdkDragContext* drag, GtkSelectionData* data) {
    gchar** uris = gtk_selection_data_get_uris(data);
    if (!uris) return;  // another form of the dragged data
    drag_uris_ = {GPtr<GdkDragContext>(GDK_DRAG_CONTEXT(g_object_ref(drag))), {}};
    // The local files among the dragged URIs.
    for (gchar** u = uris; *u; ++u)
      if (gchar* file = g_filename_from_uri(*u, nullptr, nullptr)) {
        drag_uris_.paths.emplace_back(file);
        g_free(file);
      }
    g_strfreev(uris);
    if (drop_waiting_.get() == drag) finish_drop();
  }

  void finish_drop() {
    drop_waiting_.reset();
    auto paths = std::move(drag_uris_.paths);
    drag_uris_ = {};
    drops_.dropped(paths);
  }

  // Microphone, camera and device-list requests are granted to the application's own page and
  // refused to any other; other kinds of request keep WebKit's default answer.
  static gboolean decide_media(WebKitWebView* v, WebKitPermissionRequest* r) {
    if (!WEBKIT_IS_USER_MEDIA_PERMISSION_REQUEST(r) && !WEBKIT_IS_DEVICE_INFO_PERMISSION_REQUEST(r)) return FALSE;
    const char* uri = webkit_web_view_get_uri(v);
    if (uri != nullptr && g_str_has_prefix(uri, kOrigin.data())) webkit_permission_request_allow(r);
    else webkit_permission_request_deny(r);
    return TRUE;
  }

  ShellView view() { return {view_, window_, state_.sinks()}; }

  static void respond(WebKitURISchemeRequest* request, const context::AssetResponse& r) {
    GInputStream* body = g_memory_input_stream_new_from_data(g_memdup2(r.body.data(), r.body.size()),
                                                             static_cast<gssize>(r.body.size()), g_free);
    WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(body, static_cast<gint64>(r.body.size()));
    webkit_uri_scheme_response_set_status(response, r.status, nullptr);
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    for (const auto& [k, v] : r.headers) soup_message_headers_append(headers, k.c_str(), v.c_str());
    webkit_uri_scheme_response_set_http_headers(response, headers);  // takes the headers
    webkit_uri_scheme_request_finish_with_response(request, response);
    g_object_unref(response);
    g_object_unref(body);
  }

  // The image task runs on the runtime; its one reply is handed back on the main thread.
  static runtime::Task<> image_task(runtime::Runtime& rt, shell::AppState& state, std::string path,
                                    WebKitURISchemeRequest* request) {
    files::SchemeReply reply;
    try {
      // Named, not temporaries inside the co_await: g++ 12 destroys such temporaries twice.
      files::SignedInClient signed_in = [&state] { return state.signed_in_client(); };
      reply = co_await files::serve_image(rt, state.files().previews, std::move(signed_in), std::move(path));
    } catch (...) {
      reply = files::SchemeReply{404, {}, {}};
    }
    post_main([request, reply = std::move(reply)] {
      respond(request, {reply.status, reply.headers, std::string(reply.body.begin(), reply.body.end())});
      g_object_unref(request);
    });
  }

  void serve_image(WebKitURISchemeRequest* request) {
    std::string path = webkit_uri_scheme_request_get_path(request);
    g_object_ref(request);
    rt_.spawn_detached(image_task(rt_, state_, std::move(path), request));
  }

  void serve_app(WebKitURISchemeRequest* request) {
    GUri* uri = g_uri_parse(webkit_uri_scheme_request_get_uri(request), G_URI_FLAGS_ENCODED, nullptr);
    const bool ours = uri && g_strcmp0(g_uri_get_host(uri), "localhost") == 0;
    std::string path = uri ? g_uri_get_path(uri) : "";
    if (uri) g_uri_unref(uri);
    if (!ours) return respond(request, {404, {{"Content-Type", "text/plain; charset=utf-8"}}, "asset not found"});
    respond(request, ctx_.assets.respond(path));
  }

  // The main frame stays on the application's own page; web, mail and phone addresses go to
  // their default handlers; anything else is refused.
  gboolean decide(WebKitPolicyDecision* decision, WebKitPolicyDecisionType type) {
    if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION)
      return FALSE;
    WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    const std::string uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    // WebKit names no frame for an ordinary navigation, of the top frame or of a subframe, so
    // the address decides: the interface's own origin, and the documents the page writes into
    // its frames itself (srcdoc, blank). Anything else leaves through the opener.
    if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION &&
        (uri.starts_with(kOrigin) || uri == "about:srcdoc" || uri == "about:blank")) {
      webkit_policy_decision_use(decision);
      return TRUE;
    }
    webkit_policy_decision_ignore(decision);
    if (context::Permissions::opener_allows(uri) && !platform::open_uri(uri))
      runtime::log(runtime::LogLevel::Warn, kTarget, "no handler for the address");
    return TRUE;
  }

  // ---- the page bridge ----

  gboolean on_message(JSCValue* msg, WebKitScriptMessageReply* reply) {
    commands::Invocation inv;
    auto refuse = [&](std::string_view text) {
      reply_with(reply, jsc_value_get_context(msg), {false, json_string(text)});
      return TRUE;
    };
    if (!jsc_value_is_object(msg)) return refuse("internal: malformed message");
    auto text_of = [&](const char* name) -> std::optional<std::string> {
      GPtr<JSCValue> v(jsc_value_object_get_property(msg, name));
      if (!v || !jsc_value_is_string(v.get())) return std::nullopt;
      gchar* s = jsc_value_to_string(v.get());
      std::string out = s;
      g_free(s);
      return out;
    };
    if (!run_key_ || text_of("key") != *run_key_)
      return refuse("internal: invocations are served for the application's own page only");
    auto cmd = text_of("cmd");
    if (!cmd || cmd->empty()) return refuse("internal: malformed message: no command name");
    inv.command = *cmd;

    GPtr<JSCValue> bytes(jsc_value_object_get_property(msg, "bytes"));
    if (bytes && !jsc_value_is_undefined(bytes.get())) {
      // Raw arguments arrive as Base64: a typed array does not survive the message's trip.
      auto base64 = text_of("bytes");
      if (!base64) return refuse("internal: malformed message: raw arguments are not Base64 text");
      if (base64->size() > (kMaxRawBytes + 2) / 3 * 4) return refuse("internal: raw arguments larger than 4 MiB");
      auto decoded = wire::decode_base64(*base64);
      if (!decoded) return refuse("internal: malformed message: raw arguments are not Base64 text");
      inv.body.emplace(decoded->begin(), decoded->end());
      GPtr<JSCValue> headers(jsc_value_object_get_property(msg, "headers"));
      if (headers && jsc_value_is_object(headers.get())) {
        gchar** names = jsc_value_object_enumerate_properties(headers.get());
        for (gchar** n = names; n && *n; ++n) {
          GPtr<JSCValue> v(jsc_value_object_get_property(headers.get(), *n));
          gchar* s = jsc_value_to_string(v.get());
          inv.headers.emplace_back(*n, s);
          g_free(s);
        }
        g_strfreev(names);
      }
    } else {
      GPtr<JSCValue> args(jsc_value_object_get_property(msg, "args"));
      gchar* json = args && jsc_value_is_object(args.get()) ? jsc_value_to_json(args.get(), 0) : nullptr;
      if (!json) return refuse("internal: malformed message: arguments are not an object");
      auto parsed = wire::parse_value(json);
      g_free(json);
      if (!parsed) return refuse("internal: malformed message: " + parsed.error().text());
      inv.args = std::move(*parsed);
    }

    runtime::log(runtime::LogLevel::Debug, kTarget, "command", {{"name", inv.command}});
    webkit_script_message_reply_ref(reply);
    JSCContext* js = JSC_CONTEXT(g_object_ref(jsc_value_get_context(msg)));
    inv.responder = commands::Responder([reply, js](commands::Outcome out) {
      post_main([reply, js, out = std::move(out)] {
        reply_with(reply, js, out);
        webkit_script_message_reply_unref(reply);
        g_object_unref(js);
      });
    });
    if (inv.command.find('|') != std::string::npos) {
      inv.responder.settle(builtin(inv));
    } else {
      const std::string name = inv.command;
      auto responder = inv.responder;
      if (!commands::dispatch(commands_, std::move(inv)))
        responder.settle({false, json_string(commands::not_found_text(name))});
    }
    return TRUE;
  }

  static void reply_with(WebKitScriptMessageReply* reply, JSCContext* js, const commands::Outcome& out) {
    if (out.bytes) {
      // A raw answer reaches the page as {"bytes": Base64}: the reply's trip to the web process
      // keeps texts, numbers and plain objects only (an ArrayBuffer arrives as an empty object,
      // a Uint8Array as an object of numbered keys).
      GPtr<JSCValue> base64(jsc_value_new_string(js, wire::encode_base64(*out.bytes).c_str()));
      GPtr<JSCValue> object(jsc_value_new_object(js, nullptr, nullptr));
      jsc_value_object_set_property(object.get(), "bytes", base64.get());
      webkit_script_message_reply_return_value(reply, object.get());
      return;
    }
    std::string wire = std::string(out.ok ? "{\"ok\":" : "{\"err\":") + (out.json.empty() ? "null" : out.json) + "}";
    GPtr<JSCValue> value(jsc_value_new_from_json(js, wire.c_str()));
    webkit_script_message_reply_return_value(reply, value.get());
  }

  // The shell's own operations, decided by the grants first.
  commands::Outcome builtin(const commands::Invocation& inv) {
    if (auto d = context::Permissions::decide(inv.command, ctx_.window.label, true); !d)
      return {false, json_string(d.error())};
    GtkWindow* w = GTK_WINDOW(window_);
    const std::string& op = inv.command;
    auto boolean = [](bool b) { return commands::Outcome{true, b ? "true" : "false"}; };
    commands::Outcome null{true, "null"};
    if (op == "window|minimize") return gtk_window_iconify(w), null;
    if (op == "window|toggle_maximize" || op == "window|internal_toggle_maximize") {
      gtk_window_is_maximized(w) ? gtk_window_unmaximize(w) : gtk_window_maximize(w);
      return null;
    }
    if (op == "window|close") return close_main_window(), null;
    if (op == "window|start_dragging") {
      GdkSeat* seat = gdk_display_get_default_seat(gtk_widget_get_display(window_));
      int x = 0, y = 0;
      gdk_device_get_position(gdk_seat_get_pointer(seat), nullptr, &x, &y);
      gtk_window_begin_move_drag(w, 1, x, y, GDK_CURRENT_TIME);
      return null;
    }
    if (op == "window|is_maximized") return boolean(gtk_window_is_maximized(w));
    if (op == "window|is_visible") return boolean(gtk_widget_get_visible(window_));
    if (op == "window|is_focused") return boolean(gtk_window_is_active(w));
    if (op == "window|is_minimized") {
      GdkWindow* gdk = gtk_widget_get_window(window_);
      return boolean(gdk && (gdk_window_get_state(gdk) & GDK_WINDOW_STATE_ICONIFIED));
    }
    if (op == "window|title") return {true, json_string(gtk_window_get_title(w))};
    if (op == "app|name") return {true, json_string(context::kProductName)};
    if (op == "app|version") return {true, json_string(context::kVersion)};
    if (op == "app|identifier") return {true, json_string(context::kIdentifier)};
    if (op == "opener|open_url") {
      const wire::Value* url = nullptr;
      if (const auto* o = inv.args.get_if<wire::Value::Object>())
        for (const auto& [k, v] : *o)
          if (k == "url") url = &v;
      const auto* text = url ? url->get_if<std::string>() : nullptr;
      if (!text) return {false, json_string("opener: the address is missing")};
      if (!context::Permissions::opener_allows(*text)) return {false, json_string("opener: address not allowed")};
      return platform::open_uri(*text) ? null : commands::Outcome{false, json_string("opener: no handler for the address")};
    }
    return {false, json_string(op + " not available")};
  }

  // ---- events and alerts ----

  // Any thread: one event for the page, delivered in the order emitted.
  void emit(std::string_view name, std::string json) {
    post_main([this, name = std::string(name), json = std::move(json)] {
      if (!view_) return;
      GVariantDict args;
      g_variant_dict_init(&args, nullptr);
      g_variant_dict_insert(&args, "name", "s", name.c_str());
      g_variant_dict_insert(&args, "payload", "s", json.c_str());
      webkit_web_view_call_async_javascript_function(
          view_, "if (typeof window.__qmDeliver === 'function') window.__qmDeliver(name, JSON.parse(payload));", -1,
          g_variant_dict_end(&args), nullptr, nullptr, nullptr, nullptr, nullptr);
    });
  }

  // Any thread. With the window in front only a beep (for notifications); otherwise a desktop
  // notification, never waited for.
  void show_alert(std::string title, std::string body, bool flash) {
    post_main([this, title = std::move(title), body = std::move(body), flash] {
      if (window_ && gtk_widget_get_visible(window_) && gtk_window_is_active(GTK_WINDOW(window_))) {
        if (flash) gdk_display_beep(gtk_widget_get_display(window_));
        return;
      }
      std::thread([title, body, flash] {
        if (!platform::show_notification(title, body, flash))
          runtime::log(runtime::LogLevel::Warn, "qm_desktop_lib::alerts", "desktop notification failed",
                       {{"error", "알림을 요청하지 못했습니다."}});
      }).detach();
    });
  }

  std::expected<void, std::string> apply_unread(std::uint32_t count) {
    if (!window_) return std::unexpected("main window unavailable");
    std::optional<std::string> pending;
    if (icon_) set_window_badge(count);
    platform::set_launcher_count(count);
    if (!tray_) return std::unexpected("tray unavailable");
    if (!icon_) return std::unexpected("missing app icon");
    auto r = tray_->set_unread(count);
    if (pending) return std::unexpected(*pending);
    return r;
  }

  // The window icon with the badge drawn into its lower right corner (the plain icon at 0).
  void set_window_badge(std::uint32_t count) {
    if (count == 0) return gtk_window_set_icon(GTK_WINDOW(window_), window_icon_.get());
    constexpr int kSize = 64;
    GPtr<GdkPixbuf> icon(gdk_pixbuf_scale_simple(window_icon_.get(), kSize, kSize, GDK_INTERP_BILINEAR));
    auto badge = platform::draw_badge(count);
    platform::Rgba b{platform::kBadgeSize, platform::kBadgeSize, {badge.begin(), badge.end()}};
    auto badge_pb = to_pixbuf(b);
    gdk_pixbuf_composite(badge_pb.get(), icon.get(), kSize - platform::kBadgeSize, kSize - platform::kBadgeSize,
                         platform::kBadgeSize, platform::kBadgeSize, kSize - platform::kBadgeSize,
                         kSize - platform::kBadgeSize, 1.0, 1.0, GDK_INTERP_NEAREST, 255);
    gtk_window_set_icon(GTK_WINDOW(window_), icon.get());
  }

  context::AppContext ctx_;
  TestHooks hooks_;
  bool automation_;
  std::optional<std::string> run_key_;
  std::optional<platform::Rgba> icon_;
  shell::AppState state_;
  api::LoginChoice choice_;
  shell::Pending pending_;
  runtime::Runtime rt_;
  platform::GtkFileShell file_shell_;
  commands::Context commands_;
  GPtr<GtkApplication> app_;
  GtkWidget* window_ = nullptr;
  WebKitWebView* view_ = nullptr;
  GPtr<GdkPixbuf> window_icon_;
  std::unique_ptr<platform::Tray> tray_;
  std::unique_ptr<platform::TrayHostWatch> tray_host_;
  std::once_flag first_focus_;
  bool loaded_ = false;
  DropTarget drops_;
  // The local files of the URI list last received, with its drag, and the drag whose drop
  // waits for its list.
  struct {
    GPtr<GdkDragContext> drag;
    std::vector<std::filesystem::path> paths;
  } drag_uris_;
  GPtr<GdkDragContext> drop_waiting_;

 public:
  int exit_code_ = 0;
};

int run_window(context::AppContext context, const Options& options, int argc, char** argv, TestHooks hooks) {
  auto shell = std::make_unique<Shell>(std::move(context), options, std::move(hooks));
  int rc = shell->run(argc, argv);
  return rc != 0 ? rc : shell->exit_code_;
}

}  // namespace qm::desktop::app
