#include "app/window.hpp"

#include <glib-unix.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <future>
#include <mutex>
#include <thread>

#include "api/address.hpp"
#include "api/login_choice.hpp"
#include "app/drop_site.hpp"
#include "app/logging.hpp"
#include "app/main_thread.hpp"
#include "app/memory.hpp"
#include "app/page_bridge.hpp"
#include "app/page_policy.hpp"
#include "app/page_schemes.hpp"
#include "app/run_key.hpp"
#include "commands/context.hpp"
#include "context/build_info.hpp"
#include "context/permissions.hpp"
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
#include "wire/json.hpp"
#include "wire/text.hpp"

namespace qm::desktop::app {

namespace {

constexpr int kResizeEdge = 5;

template <class T>
using GPtr = platform::GObjectPtr<T>;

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
        schemes_(ctx_.assets, rt_, state_, [this](WebKitURISchemeRequest* r) { bridge_.serve(r); }),
        bridge_(commands_, draw_run_key(), [this](const commands::Invocation& inv) { return builtin(inv); }),
        drops_(state_.files().picked, state_.sinks().emit) {
    if (!icon_)
      runtime::log(runtime::LogLevel::Warn, kLogTarget,
                   "failed to load the default window icon from the application icon resource: not a PNG");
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
      g_unix_signal_add(
          sig,
          +[](gpointer p) -> gboolean {
            static_cast<Shell*>(p)->quit();
            return G_SOURCE_CONTINUE;
          },
          this);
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
  bool open_notification_settings() override {
    return on_main([] { return platform::open_notification_settings(); });
  }

 private:
  void activate() {
    if (window_) return show_main_window();
    tray_host_ = std::make_unique<platform::TrayHostWatch>([this](bool present) {
      runtime::log(runtime::LogLevel::Debug, kLogTarget,
                   present ? "the desktop shows the tray" : "the desktop shows no tray");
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
      runtime::log(runtime::LogLevel::Info, kLogTarget, "registration failed; trying again",
                   {{"error", error->message}});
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
      if (GdkVisual* rgba = gdk_screen_get_rgba_visual(gtk_widget_get_screen(window_)))
        gtk_widget_set_visual(window_, rgba);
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
                     }),
                     this);
    g_signal_connect(window_, "unmap-event", G_CALLBACK(+[](GtkWidget*, GdkEvent*, gpointer) -> gboolean {
                       release_unused();
                       release_mapped_files();
                       return FALSE;
                     }),
                     nullptr);
    g_signal_connect(window_, "focus-in-event", G_CALLBACK(+[](GtkWidget*, GdkEvent*, Shell* s) -> gboolean {
                       std::call_once(s->first_focus_, [s] { s->prepare_p2p(); });
                       return FALSE;
                     }),
                     this);
    // Without a native frame the window's thin margin is its resize edge.
    gtk_container_set_border_width(GTK_CONTAINER(window_), kResizeEdge);
    gtk_widget_add_events(window_, GDK_BUTTON_PRESS_MASK);
    g_signal_connect(window_, "button-press-event",
                     G_CALLBACK(+[](GtkWidget* win, GdkEventButton* e, gpointer) -> gboolean {
                       return begin_resize(GTK_WINDOW(win), e);
                     }),
                     nullptr);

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
    GdkWindowEdge edge = top      ? (left    ? GDK_WINDOW_EDGE_NORTH_WEST
                                     : right ? GDK_WINDOW_EDGE_NORTH_EAST
                                             : GDK_WINDOW_EDGE_NORTH)
                         : bottom ? (left    ? GDK_WINDOW_EDGE_SOUTH_WEST
                                     : right ? GDK_WINDOW_EDGE_SOUTH_EAST
                                             : GDK_WINDOW_EDGE_SOUTH)
                         : left   ? GDK_WINDOW_EDGE_WEST
                                  : GDK_WINDOW_EDGE_EAST;
    gtk_window_begin_resize_drag(win, edge, static_cast<int>(e->button), static_cast<int>(e->x_root),
                                 static_cast<int>(e->y_root), e->time);
    return TRUE;
  }

  void create_webview() {
    WebKitWebContext* web = webkit_web_context_new();
    webkit_web_context_set_sandbox_enabled(web, TRUE);
    schemes_.register_with(web);
    WebKitUserContentManager* ucm = webkit_user_content_manager_new();
    bridge_.attach(ucm);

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
    apply_page_policy(view_);
    g_signal_connect(view_, "load-changed", G_CALLBACK(+[](WebKitWebView* v, WebKitLoadEvent e, Shell* s) {
                       if (e == WEBKIT_LOAD_FINISHED && !s->loaded_ && is_own_page(webkit_web_view_get_uri(v))) {
                         s->loaded_ = true;
                         runtime::log(runtime::LogLevel::Info, kLogTarget, "interface loaded");
                         release_unused();
                         if (s->hooks_.loaded) s->hooks_.loaded(s->view());
                       }
                     }),
                     this);
    drops_.connect(view_);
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

  ShellView view() { return {view_, window_, state_.sinks()}; }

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
      return platform::open_uri(*text) ? null
                                       : commands::Outcome{false, json_string("opener: no handler for the address")};
    }
    return {false, json_string(op + " not available")};
  }

  // ---- events and alerts ----

  // Any thread: one event for the page, delivered in the order emitted.
  void emit(std::string_view name, std::string json) {
    post_main([this, name = std::string(name), json = std::move(json)] { bridge_.event(name, json); });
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
  std::optional<platform::Rgba> icon_;
  shell::AppState state_;
  api::LoginChoice choice_;
  shell::Pending pending_;
  runtime::Runtime rt_;
  platform::GtkFileShell file_shell_;
  commands::Context commands_;
  PageSchemes schemes_;
  PageBridge bridge_;
  GPtr<GtkApplication> app_;
  GtkWidget* window_ = nullptr;
  WebKitWebView* view_ = nullptr;
  GPtr<GdkPixbuf> window_icon_;
  std::unique_ptr<platform::Tray> tray_;
  std::unique_ptr<platform::TrayHostWatch> tray_host_;
  std::once_flag first_focus_;
  bool loaded_ = false;
  DropSite drops_;

 public:
  int exit_code_ = 0;
};

int run_window(context::AppContext context, const Options& options, int argc, char** argv, TestHooks hooks) {
  auto shell = std::make_unique<Shell>(std::move(context), options, std::move(hooks));
  int rc = shell->run(argc, argv);
  return rc != 0 ? rc : shell->exit_code_;
}

}  // namespace qm::desktop::app
