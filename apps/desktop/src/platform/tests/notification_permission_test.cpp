// The notification permission from the desktop's own settings: GNOME's per-application schema
// (compiled into a folder of the test's own, values in memory), KDE's plasmanotifyrc, and
// neither.

#include <gio/gio.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdlib>
#include <fstream>

#include "platform/desktop_services.hpp"
#include "tests/support/eventually.hpp"
#include "tests/support/temp_dir.hpp"

namespace qm::desktop::platform {
namespace {

namespace fs = std::filesystem;

// The schema names no path, which makes it relocatable: each application's values live under a
// path given when the settings are opened. The default of true means an application with nothing
// stored counts as enabled.
constexpr const char* kSchema = R"(<schemalist>
  <schema id="org.gnome.desktop.notifications.application">
    <key name="enable" type="b"><default>true</default></key>
  </schema>
</schemalist>)";

// One row: whether a notification server is present, the permission expected for that, and a label
// printed on failure.
struct Case {
  const char* what;
  bool server;
  const char* permission;
};

void expect_table(const std::vector<Case>& cases) {
  for (const auto& c : cases) EXPECT_EQ(notification_permission(c.server), c.permission) << c.what;
}

// One process per desktop: GLib reads the schema folder once.
TEST(NotificationPermission, GnomesPerApplicationSettingAndKdesPopups) {
  // The environment is set before the first GSettings use, because GLib keeps the backend and
  // schema source it finds then. QM_WITHOUT_SCHEMA set to 1 selects the run without a schema; each
  // branch needs a process of its own.
  qm::testing::TempDir root{"qm-notify"};
  setenv("XDG_CONFIG_HOME", (root.path / "config").c_str(), 1);
  // The memory backend keeps written values inside this process, so the user's real settings are
  // neither read nor changed.
  setenv("GSETTINGS_BACKEND", "memory", 1);
  const char* without = std::getenv("QM_WITHOUT_SCHEMA");
  if (without && *without == '1') {
    setenv("GSETTINGS_SCHEMA_DIR", (root.path / "none").c_str(), 1);
    // GLib also searches the data folders for schemas, so an installed GNOME schema would turn up
    // if only the variable above were redirected.
    setenv("XDG_DATA_DIRS", (root.path / "none").c_str(), 1);
    expect_table({{"no setting, a server", true, "enabled"}, {"no setting, no server", false, "unknown"}});
  } else {
    const fs::path schemas = root.path / "schemas";
    fs::create_directories(schemas);
    std::ofstream(schemas / "org.gnome.desktop.notifications.application.gschema.xml") << kSchema;
    // GSettings loads the compiled form, not the XML. The temporary stream above is closed at the
    // end of its statement, so the compiler sees the whole file.
    ASSERT_EQ(std::system(("glib-compile-schemas " + schemas.string()).c_str()), 0);
    setenv("GSETTINGS_SCHEMA_DIR", schemas.c_str(), 1);
    expect_table({{"enabled by default", true, "enabled"}, {"enabled, no server", false, "unknown"}});
    GSettingsSchema* schema = g_settings_schema_source_lookup(g_settings_schema_source_get_default(),
                                                              "org.gnome.desktop.notifications.application", TRUE);
    ASSERT_TRUE(schema);
    GSettings* ours =
        g_settings_new_full(schema, nullptr, "/org/gnome/desktop/notifications/application/com-quillmere-vedov/");
    GSettings* other =
        g_settings_new_full(schema, nullptr, "/org/gnome/desktop/notifications/application/org-other-app/");
    g_settings_schema_unref(schema);
    // A control: if the lookup ignored the application's path, this would wrongly turn ours off
    // too.
    g_settings_set_boolean(other, "enable", FALSE);
    expect_table({{"another application turned off", true, "enabled"}});
    g_settings_set_boolean(ours, "enable", FALSE);
    // Denied holds with or without a server, whereas an enabled setting without a server gave
    // unknown above.
    expect_table({{"turned off, a server", true, "denied"}, {"turned off, no server", false, "denied"}});
    // Turned on again so that the denial expected from KDE's file below can come from that file
    // alone.
    g_settings_set_boolean(ours, "enable", TRUE);
    g_object_unref(ours);
    g_object_unref(other);
  }
  // KDE's file, read on every desktop.
  fs::create_directories(root.path / "config");
  // Each call truncates and closes the file, so every check sees only the text just written.
  auto rc = [&](const std::string& text) { std::ofstream(root.path / "config" / "plasmanotifyrc") << text; };
  // ShowPopups=false stands in the other application's group and ours lacks the key, so the value
  // must not carry over from one group to the next.
  rc("[Applications][org.other.app]\nShowPopups=false\n\n[Applications][com.quillmere.vedov]\nShowInHistory=false\n");
  expect_table({{"KDE: only another application's popups off", true, "enabled"}});
  // Carriage returns end these lines, so the value must still read as false with one behind it,
  // and the group that follows must not undo it.
  rc("[Applications][com.quillmere.vedov]\r\nShowInHistory=true\r\nShowPopups=false\r\n[DoNotDisturb]\r\n");
  expect_table({{"KDE: popups off", true, "denied"}});
}

// The settings open with the first desktop tool that is installed, at its notification page.
TEST(NotificationSettings, OpenWithTheDesktopsOwnTool) {
  qm::testing::TempDir root{"qm-notify-tools"};
  // Copied into a string because the setenv below may invalidate the pointer that getenv returned.
  const std::string saved_path = std::getenv("PATH") ? std::getenv("PATH") : "";
  setenv("PATH", root.path.c_str(), 1);
  EXPECT_FALSE(open_notification_settings()) << "no tool installed";
  // A tool that records its arguments.
  auto install = [&](const char* name) {
    const fs::path tool = root.path / name;
    // The script sets its own PATH because it inherits one holding only the test's folder, where
    // mv is not found. Writing to a temporary name and renaming it makes the record appear
    // complete, so opened() cannot read half a line.
    std::ofstream(tool) << "#!/bin/sh\nPATH=/usr/bin:/bin\necho \"" << name << " $*\" > "
                        << (root.path / "opened").string() << ".tmp && mv " << (root.path / "opened").string()
                        << ".tmp " << (root.path / "opened").string() << "\n";
    fs::permissions(tool, fs::perms(0755));
  };
  // Waits up to five seconds for the record, then removes it so that the next step cannot read it
  // again. Without a record the line stays empty and the comparison fails.
  auto opened = [&] {
    qm::testing::eventually([&] { return fs::exists(root.path / "opened"); }, std::chrono::seconds(5));
    std::ifstream in(root.path / "opened");
    std::string line;
    std::getline(in, line);
    fs::remove(root.path / "opened");
    return line;
  };
  // Tools stay installed from step to step, so each new one must win over those before it: with
  // all three present, gnome-control-center is expected. The first expected line ends in a space
  // because the script prints one before an empty argument list.
  struct Step {
    const char* installed;
    const char* opened;
  } steps[] = {{"xfce4-notifyd-config", "xfce4-notifyd-config "},
               {"systemsettings", "systemsettings kcm_notifications"},
               {"gnome-control-center", "gnome-control-center notifications"}};
  for (const auto& step : steps) {
    install(step.installed);
    EXPECT_TRUE(open_notification_settings()) << step.installed;
    EXPECT_EQ(opened(), step.opened);
  }
  setenv("PATH", saved_path.c_str(), 1);
}

}  // namespace
}  // namespace qm::desktop::platform
