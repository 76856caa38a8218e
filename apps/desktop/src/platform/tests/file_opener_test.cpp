// Runs under scripts/with-file-desktop.sh: a private session bus and a recorded default
// application.

#include <gio/gio.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/file_opener.hpp"
#include "tests/support/eventually.hpp"
#include "tests/support/temp_dir.hpp"

namespace qm::desktop::platform {
namespace {

namespace fs = std::filesystem;

// A file manager on the bus that records what it was asked to show.
class FakeFileManager {
 public:
  // Waits until run() has reported how its setup went, or ten seconds at most. The constructor
  // returns either way, so a test has to check owned() before relying on the fake.
  FakeFileManager() {
    thread_ = std::thread([this] { run(); });
    std::unique_lock lock(mutex_);
    ready_.wait_for(lock, std::chrono::seconds(10), [this] { return owned_; });
  }
  // The join returns after run() has closed its connection, so the fake does not outlive the test
  // that made it.
  ~FakeFileManager() {
    if (loop_) g_main_loop_quit(loop_);
    thread_.join();
  }
  bool owned() {
    std::lock_guard lock(mutex_);
    return owned_;
  }
  // Returns a copy, since the handler appends to the list on the service thread.
  std::vector<std::string> shown() {
    std::lock_guard lock(mutex_);
    return shown_;
  }

 private:
  void run() {
    GMainContext* context = g_main_context_new();
    // GDBus delivers an object's method calls in the context that was the thread's default when
    // the object was registered, so this has to precede the registration below.
    g_main_context_push_thread_default(context);
    loop_ = g_main_loop_new(context, FALSE);
    // GDBus checks incoming arguments against this description, which is why the handler can
    // unpack them without testing their types.
    static const char* kXml =
        "<node><interface name='org.freedesktop.FileManager1'><method name='ShowItems'>"
        "<arg type='as' name='uris' direction='in'/><arg type='s' name='startup' direction='in'/>"
        "</method></interface></node>";
    GDBusNodeInfo* info = g_dbus_node_info_new_for_xml(kXml, nullptr);
    // A connection of its own, closed when the fake ends, so that the name goes with it.
    gchar* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    GDBusConnection* bus = address ? g_dbus_connection_new_for_address_sync(
                                         address,
                                         GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                                              G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
                                         nullptr, nullptr, nullptr)
                                   : nullptr;
    g_free(address);
    static const GDBusInterfaceVTable vtable = {
        +[](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant* params,
            GDBusMethodInvocation* call, gpointer self) {
          auto* me = static_cast<FakeFileManager*>(self);
          GVariantIter* it = nullptr;
          const gchar* startup = nullptr;
          // The iterator is allocated here and must be freed, while the strings are only borrowed
          // from params; emplace_back makes the copies that outlive the call.
          g_variant_get(params, "(as&s)", &it, &startup);
          const gchar* uri = nullptr;
          {
            std::lock_guard lock(me->mutex_);
            while (g_variant_iter_next(it, "&s", &uri)) me->shown_.emplace_back(uri);
          }
          g_variant_iter_free(it);
          // Replies only after the URIs are stored, so a caller that waits for the answer finds
          // them in shown().
          g_dbus_method_invocation_return_value(call, nullptr);
        },
        nullptr,
        nullptr,
        {}};
    if (bus) {
      // The object is in place before the name is requested, so a call addressed to the name
      // cannot arrive ahead of its handler.
      g_dbus_connection_register_object(bus, "/org/freedesktop/FileManager1", info->interfaces[0], &vtable, this,
                                        nullptr, nullptr);
      GVariant* r =
          g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                      "RequestName", g_variant_new("(su)", "org.freedesktop.FileManager1", 4u), nullptr,
                                      G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr);
      if (r) g_variant_unref(r);
    }
    {
      std::lock_guard lock(mutex_);
      owned_ = bus != nullptr;
    }
    ready_.notify_all();
    // Blocks here, serving calls, until the destructor quits the loop; the cleanup below runs on
    // this same thread.
    g_main_loop_run(loop_);
    if (bus) {
      g_dbus_connection_close_sync(bus, nullptr, nullptr);
      g_object_unref(bus);
    }
    g_dbus_node_info_unref(info);
    g_main_loop_unref(loop_);
    g_main_context_pop_thread_default(context);
    g_main_context_unref(context);
  }

  std::thread thread_;
  GMainLoop* loop_ = nullptr;
  // Guards owned_ and shown_, which the service thread writes and the test thread reads.
  std::mutex mutex_;
  std::condition_variable ready_;
  bool owned_ = false;
  std::vector<std::string> shown_;
};

// A file whose name a shell would take apart, in a folder of the test's own.
struct TrickyFile {
  qm::testing::TempDir dir{"qm-open"};
  // Holds a space, a semicolon, both forms of command substitution, both quotes, an ampersand and
  // a pipe. An unquoted pass through a shell would split the name or run touch, whose file
  // name_was_run() looks for. It is built from dir, so dir must be declared first.
  fs::path path = dir.path / "a b;$(touch x)`y` 'q'\"&|.txt";
  TrickyFile() { std::ofstream(path) << "x"; }
  // Whether a shell ran the name's commands in the folder.
  bool name_was_run() const { return fs::exists(dir.path / "x"); }
};

// What the recording default application (scripts/with-file-desktop.sh) was handed: the link
// it makes at `record`, waited for (bounded) and removed; empty when none came.
fs::path handed_to_default_application(const char* record) {
  std::error_code ec;
  // The error code overload makes a link that is not there yet a plain false instead of an
  // exception.
  qm::testing::eventually([&] { return fs::is_symlink(record, ec); }, std::chrono::seconds(5));
  fs::path target = fs::read_symlink(record, ec);
  // Removing the link keeps the next test from taking this one's result for its own.
  fs::remove(record, ec);
  return target;
}

// The file manager receives a URI, in which characters such as the space are escaped, so the test
// decodes it back to a file name before comparing. Exactly one URI is expected for one file.
TEST(FileOpener, RevealAsksTheFileManagerWithThePathIntact) {
  TrickyFile file;
  FakeFileManager fm;
  ASSERT_TRUE(fm.owned());
  ASSERT_TRUE(reveal_file(file.path));
  auto shown = fm.shown();
  ASSERT_EQ(shown.size(), 1u);
  // Returns null for anything that is not a valid local file URI; otherwise the string is ours to
  // free.
  gchar* back = g_filename_from_uri(shown[0].c_str(), nullptr, nullptr);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(fs::path(back), file.path);
  g_free(back);
  EXPECT_FALSE(file.name_was_run());
}

// Compares the link's target with the full path, so a name that was split, quoted or escaped on
// the way fails even if no command ran.
TEST(FileOpener, OpenHandsThePathToTheDefaultApplicationUnchanged) {
  const char* record = std::getenv("QM_OPENED");
  ASSERT_NE(record, nullptr) << "run under scripts/with-file-desktop.sh";
  TrickyFile file;
  ASSERT_TRUE(open_file(file.path)) << "no default application";
  EXPECT_EQ(handed_to_default_application(record), file.path);
  EXPECT_FALSE(file.name_was_run());
}

// No FakeFileManager is started here, so nothing the test owns answers ShowItems. The recorded
// target must then be the containing folder, not the file itself.
TEST(FileOpener, RevealWithoutAFileManagerOpensTheFolder) {
  const char* record = std::getenv("QM_OPENED");
  ASSERT_NE(record, nullptr) << "run under scripts/with-file-desktop.sh";
  TrickyFile file;
  ASSERT_TRUE(reveal_file(file.path));
  EXPECT_EQ(handed_to_default_application(record), file.dir.path);
}

}  // namespace
}  // namespace qm::desktop::platform
