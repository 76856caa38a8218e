// The idle time asked from the desktop on a private session bus (the test runs under
// dbus-run-session) and from the compositor of a Wayland session: a fake GNOME idle monitor, a
// fake screen saver service that answers in seconds, one that is on the bus but cannot answer,
// a test-owned compositor with idle notifications or without, and none of them.

#include <gio/gio.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <thread>

#include "platform/idle.hpp"
#include "platform/tests/fake_compositor.hpp"

namespace qm::desktop::platform {
namespace {

using namespace std::chrono_literals;

// A service on its own connection and thread, so that the source's blocking calls are answered.
class FakeIdleService {
 public:
  FakeIdleService(std::string name, std::string path, std::string interface, std::string method, const char* reply_type,
                  bool answers)
      : name_(std::move(name)),
        path_(std::move(path)),
        interface_(std::move(interface)),
        method_(std::move(method)),
        reply_type_(reply_type),
        answers_(answers) {
    std::atomic<bool> ready = false;
    thread_ = std::thread([this, &ready] {
      GMainContext* context = g_main_context_new();
      g_main_context_push_thread_default(context);
      context_ = context;
      loop_ = g_main_loop_new(context, FALSE);
      gchar* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
      GDBusConnection* bus =
          g_dbus_connection_new_for_address_sync(address,
                                                 GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                                                      G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
                                                 nullptr, nullptr, nullptr);
      g_free(address);
      const std::string xml = "<node><interface name='" + interface_ + "'><method name='" + method_ + "'><arg type='" +
                              std::string(reply_type_).substr(1, 1) + "' direction='out'/></method></interface></node>";
      GDBusNodeInfo* info = g_dbus_node_info_new_for_xml(xml.c_str(), nullptr);
      static const GDBusInterfaceVTable vtable = {
          +[](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant*,
              GDBusMethodInvocation* call, gpointer self) {
            auto* s = static_cast<FakeIdleService*>(self);
            if (!s->answers_)
              return g_dbus_method_invocation_return_dbus_error(call, "org.freedesktop.DBus.Error.NotSupported",
                                                                "not implemented");
            const guint64 value = s->idle_.load();
            g_dbus_method_invocation_return_value(call, s->reply_type_ == std::string("(t)")
                                                            ? g_variant_new("(t)", value)
                                                            : g_variant_new("(u)", static_cast<guint32>(value)));
          },
          nullptr,
          nullptr,
          {}};
      g_dbus_connection_register_object(bus, path_.c_str(), info->interfaces[0], &vtable, this, nullptr, nullptr);
      g_dbus_node_info_unref(info);
      GVariant* owned = g_dbus_connection_call_sync(
          bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
          g_variant_new("(su)", name_.c_str(), 4u), nullptr, G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
      if (owned) g_variant_unref(owned);
      ready = true;
      g_main_loop_run(loop_);
      g_object_unref(bus);  // closes the connection: the name goes
      g_main_loop_unref(loop_);
      g_main_context_pop_thread_default(context);
      g_main_context_unref(context);
    });
    while (!ready) std::this_thread::sleep_for(1ms);
  }
  ~FakeIdleService() {
    // Quit from inside the loop, which may not have started running yet.
    g_main_context_invoke(
        context_,
        +[](gpointer loop) -> gboolean {
          g_main_loop_quit(static_cast<GMainLoop*>(loop));
          return G_SOURCE_REMOVE;
        },
        loop_);
    thread_.join();
  }
  void set_idle(guint64 value) { idle_ = value; }

 private:
  std::string name_, path_, interface_, method_;
  const char* reply_type_;
  bool answers_;
  std::atomic<guint64> idle_ = 0;
  GMainContext* context_ = nullptr;
  GMainLoop* loop_ = nullptr;
  std::thread thread_;
};

using testing::FakeCompositor;

// A Wayland session whose compositor, if the test starts one, listens in a runtime folder of
// the test's own.
class IdleBus : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(std::getenv("DBUS_SESSION_BUS_ADDRESS"), nullptr) << "run under dbus-run-session";
    std::string pattern = (std::filesystem::temp_directory_path() / "qm-idle-XXXXXX").string();
    ASSERT_TRUE(mkdtemp(pattern.data()));
    runtime_dir_ = pattern;
    setenv("XDG_RUNTIME_DIR", runtime_dir_.c_str(), 1);
    setenv("WAYLAND_DISPLAY", kSocket, 1);
    unsetenv("DISPLAY");
  }
  void TearDown() override { std::filesystem::remove_all(runtime_dir_); }

  static constexpr const char* kSocket = "wayland-test";
  std::filesystem::path runtime_dir_;
};

FakeIdleService gnome_monitor() {
  return {"org.gnome.Mutter.IdleMonitor",
          "/org/gnome/Mutter/IdleMonitor/Core",
          "org.gnome.Mutter.IdleMonitor",
          "GetIdletime",
          "(t)",
          true};
}
// The screen saver service answers in seconds; GNOME's own is on the bus but cannot answer.
FakeIdleService screen_saver(bool answers = true) {
  return {"org.freedesktop.ScreenSaver",
          "/org/freedesktop/ScreenSaver",
          "org.freedesktop.ScreenSaver",
          "GetSessionIdleTime",
          "(u)",
          answers};
}

TEST_F(IdleBus, GnomesIdleMonitorAnswersInMilliseconds) {
  auto monitor = gnome_monitor();
  // Ahead of a screen saver service that also answers.
  auto saver = screen_saver();
  saver.set_idle(1);
  monitor.set_idle(599'999);
  auto source = open_idle_source();
  ASSERT_TRUE(source);
  EXPECT_EQ(source->idle_time(), 599'999ms);
  monitor.set_idle(600'000);
  EXPECT_EQ(source->idle_time(), 600'000ms);
  monitor.set_idle(5'000'000'000);  // beyond 32 bits
  EXPECT_EQ(source->idle_time(), 5'000'000'000ms);
}

TEST_F(IdleBus, TheScreenSaverServiceAnswersInSecondsAndOneThatCannotIsPassedOver) {
  {
    auto saver = screen_saver();
    saver.set_idle(600);
    auto source = open_idle_source();
    ASSERT_TRUE(source);
    EXPECT_EQ(source->idle_time(), 600'000ms);
  }
  auto mute = screen_saver(false);
  EXPECT_EQ(open_idle_source(), nullptr);
}

TEST_F(IdleBus, NoServiceNoSourceAndAMonitorThatGoesFailsTheReading) {
  EXPECT_EQ(open_idle_source(), nullptr);
  std::unique_ptr<IdleSource> source;
  {
    auto monitor = gnome_monitor();
    source = open_idle_source();
    ASSERT_TRUE(source);
  }
  EXPECT_EQ(source->idle_time(), std::nullopt);
}

TEST_F(IdleBus, TheCompositorsIdleNotificationsWithoutGnomesMonitorAheadOfTheScreenSaver) {
  FakeCompositor compositor(kSocket, {});
  auto saver = screen_saver();
  saver.set_idle(1);
  auto source = open_idle_source();
  ASSERT_TRUE(source);
  // One notification, at the time after which the user is away.
  EXPECT_EQ(compositor.timeouts(), std::vector<std::uint32_t>{600'000});
  EXPECT_EQ(source->idle_time(), 0ms);
  compositor.set_idle(true);
  const auto idle = source->idle_time();
  ASSERT_TRUE(idle);
  EXPECT_GE(*idle, 600'000ms);
  compositor.set_idle(false);
  EXPECT_EQ(source->idle_time(), 0ms);
  compositor.disconnect_clients();
  EXPECT_EQ(source->idle_time(), std::nullopt) << "the compositor has gone";
}

TEST_F(IdleBus, GnomesMonitorComesBeforeTheCompositor) {
  FakeCompositor compositor(kSocket, {});
  auto monitor = gnome_monitor();
  monitor.set_idle(1234);
  auto source = open_idle_source();
  ASSERT_TRUE(source);
  EXPECT_EQ(source->idle_time(), 1234ms);
  EXPECT_EQ(compositor.timeouts(), std::vector<std::uint32_t>{});
}

TEST_F(IdleBus, ACompositorWithoutIdleNotificationsOrWithoutASeatIsPassedOver) {
  for (const FakeCompositor::Offers offers :
       {FakeCompositor::Offers{false, true}, FakeCompositor::Offers{true, false}}) {
    SCOPED_TRACE(offers.idle_notifier ? "no seat" : "no idle notifications");
    FakeCompositor compositor(kSocket, offers);
    EXPECT_EQ(open_idle_source(), nullptr);
    auto saver = screen_saver();
    saver.set_idle(7);
    auto source = open_idle_source();
    ASSERT_TRUE(source);
    EXPECT_EQ(source->idle_time(), 7'000ms);
  }
}

}  // namespace
}  // namespace qm::desktop::platform
