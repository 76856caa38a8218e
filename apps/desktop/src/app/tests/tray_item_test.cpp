// The tray entry as a desktop's tray host sees it, on a private session bus and display (see
// CMakeLists.txt) with the test's own tray watcher: registration and re-registration, the
// item's properties and pictures, clicks on the item, and its menu.

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <string>
#include <vector>

#include "app/tests/fake_bus.hpp"
#include "platform/desktop_services.hpp"

namespace qm::desktop::platform {
namespace {

using app::testing::FakeBus;

// Two pixels: a red one, greyed to (128, 128, 128), and a half transparent white one, kept.
Rgba two_pixels() { return {2, 1, {255, 0, 0, 255, 255, 255, 255, 128}}; }
// Each pixel moves from R, G, B, A to A, R, G, B, the byte order the item's IconPixmap uses: red
// {255, 0, 0, 255} becomes 255, 255, 0, 0, and white {255, 255, 255, 128} becomes 128, 255, 255,
// 255.
const std::vector<std::uint8_t> kColourArgb = {255, 255, 0, 0, 128, 255, 255, 255};
// Here the first 255 is the red pixel's alpha and the next three bytes its grey. The fifth byte,
// again 128, is the white pixel's alpha and not a grey value.
const std::vector<std::uint8_t> kGreyArgb = {255, 128, 128, 128, 128, 255, 255, 255};

// Raised by the two callbacks that make() hands to the tray. Tests compare both counts, so that a
// click that reaches the wrong callback shows as well.
struct Clicks {
  int open = 0, quit = 0;
};

// Plays the tray host: make() creates the tray and waits for its registration, and the helpers
// then call the registered item over D-Bus, as another process would, instead of looking into the
// Tray object.
class TrayItem : public ::testing::Test {
 protected:
  // A fatal failure here keeps the test body from running, so no test goes on without a display or
  // a watcher.
  void SetUp() override {
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr)) << "run under xvfb-run";
    ASSERT_TRUE(bus.watcher_owned) << "the test's tray watcher did not start";
  }

  // The returned tray holds callbacks that capture this fixture, so a test keeps it in a local,
  // which goes before the fixture's members do.
  std::unique_ptr<Tray> make(std::optional<Rgba> icon = two_pixels()) {
    auto tray = Tray::create(std::move(icon), {[this] { ++clicks.open; }, [this] { ++clicks.quit; }});
    // The message is evaluated only when the expectation fails; error() may not be called on a
    // result that holds a value.
    EXPECT_TRUE(tray) << tray.error();
    // The helpers address bus.items.back(), which needs at least one registration.
    EXPECT_TRUE(FakeBus::spin_until([&] { return !bus.items.empty(); })) << "the item did not register";
    return tray ? std::move(*tray) : nullptr;
  }

  // Calls the newest registration, so after a watcher restart the helpers use the entry made with
  // the new watcher. The caller owns the reply and must unref it; null is taken as an error.
  GVariant* call(const char* path, const char* iface, const char* method, GVariant* args,
                 const GVariantType* reply = nullptr) {
    return bus.call(bus.items.back().first, path, iface, method, args, reply);
  }
  // True when the item answered without an error.
  bool call_item(const char* method, GVariant* args) {
    GVariant* r = call("/StatusNotifierItem", "org.kde.StatusNotifierItem", method, args);
    if (r) g_variant_unref(r);
    // Only tested against null; the reply itself is released by now.
    return r != nullptr;
  }
  // A property of the item; null when there is none.
  GVariant* property(const char* name) {
    GVariant* r = call("/StatusNotifierItem", "org.freedesktop.DBus.Properties", "Get",
                       g_variant_new("(ss)", "org.kde.StatusNotifierItem", name), G_VARIANT_TYPE("(v)"));
    if (!r) return nullptr;
    GVariant* v = nullptr;
    // Get wraps its value in a variant. "v" unwraps it with a reference of its own, so the reply
    // can go while the value lives on for the caller to unref.
    g_variant_get(r, "(v)", &v);
    g_variant_unref(r);
    return v;
  }
  std::string text(const char* name) {
    GVariant* v = property(name);
    if (!v) return "<none>";
    // The string getter accepts only string-like types, so booleans and integers have to be picked
    // out before it.
    std::string out = g_variant_is_of_type(v, G_VARIANT_TYPE_BOOLEAN) ? (g_variant_get_boolean(v) ? "true" : "false")
                      : g_variant_is_of_type(v, G_VARIANT_TYPE_INT32) ? std::to_string(g_variant_get_int32(v))
                                                                      : g_variant_get_string(v, nullptr);
    g_variant_unref(v);
    return out;
  }
  // The pictures of IconPixmap as (width, height, bytes).
  std::vector<std::tuple<int, int, std::vector<std::uint8_t>>> pixmaps() {
    std::vector<std::tuple<int, int, std::vector<std::uint8_t>>> out;
    GVariant* v = property("IconPixmap");
    if (!v) return out;
    GVariantIter it;
    g_variant_iter_init(&it, v);
    gint32 w = 0, h = 0;
    GVariant* bytes = nullptr;
    // Unlike g_variant_iter_loop, g_variant_iter_next leaves the "@ay" reference to the caller,
    // hence the unref in each round.
    while (g_variant_iter_next(&it, "(ii@ay)", &w, &h, &bytes)) {
      gsize n = 0;
      auto* data = static_cast<const std::uint8_t*>(g_variant_get_fixed_array(bytes, &n, 1));
      // The array points into the variant, so the bytes are copied before it is released. The
      // two-pixel picture gives n = 8.
      out.emplace_back(w, h, std::vector<std::uint8_t>(data, data + n));
      g_variant_unref(bytes);
    }
    g_variant_unref(v);
    return out;
  }
  std::string tooltip_title() {
    GVariant* v = property("ToolTip");
    if (!v) return "<none>";
    const gchar* title = "";
    // "&s" borrows the text from the variant, so it is copied into a string before the unref. The
    // title is the third member of the tooltip's structure.
    g_variant_get_child(v, 2, "&s", &title);
    std::string out = title;
    g_variant_unref(v);
    return out;
  }
  // The menu's entries as (id, label, enabled), read as a host reads them.
  std::vector<std::tuple<int, std::string, bool>> menu() {
    std::vector<std::tuple<int, std::string, bool>> out;
    // Asks for everything below the root entry 0: depth -1 sets no limit, and the null builder
    // makes an empty list of names, which stands for all properties.
    GVariant* r = call(menu_path().c_str(), "com.canonical.dbusmenu", "GetLayout",
                       g_variant_new("(iias)", 0, -1, nullptr), G_VARIANT_TYPE("(u(ia{sv}av))"));
    if (!r) return out;
    GVariant* children = nullptr;
    // Null skips a value; only the array of children is taken out, with a reference to release.
    g_variant_get(r, "(u(ia{sv}@av))", nullptr, nullptr, nullptr, &children);
    GVariantIter it;
    g_variant_iter_init(&it, children);
    for (GVariant* child = nullptr; g_variant_iter_next(&it, "v", &child);) {
      gint32 id = 0;
      GVariant* props = nullptr;
      g_variant_get(child, "(i@a{sv}av)", &id, &props, nullptr);
      const gchar* label = "";
      // A failed lookup leaves the default, so an entry that does not state "enabled" is listed as
      // disabled, and one without a label as "".
      gboolean enabled = FALSE;
      g_variant_lookup(props, "label", "&s", &label);
      g_variant_lookup(props, "enabled", "b", &enabled);
      out.emplace_back(id, label, enabled);
      g_variant_unref(props);
      g_variant_unref(child);
    }
    g_variant_unref(children);
    g_variant_unref(r);
    return out;
  }
  std::string menu_path() {
    GVariant* v = property("Menu");
    // "/" is still a valid object path, so a call made without a Menu property gets an error back
    // instead of breaking the call's precondition.
    std::string out = v ? g_variant_get_string(v, nullptr) : "/";
    if (v) g_variant_unref(v);
    return out;
  }
  // Whether the menu took the event; true when it answered without an error.
  bool menu_event(int id, const char* event) {
    GVariant* r = call(menu_path().c_str(), "com.canonical.dbusmenu", "Event",
                       g_variant_new("(isvu)", id, event, g_variant_new_int32(0), 0u));
    if (r) g_variant_unref(r);
    return r != nullptr;
  }

  FakeBus bus;
  Clicks clicks;
};

TEST_F(TrayItem, RegistersWithEachWatcherThatAppears) {
  auto tray = make();
  ASSERT_EQ(bus.items.size(), 1u);
  // The item sits on the very connection the test uses, so both share one unique name.
  EXPECT_EQ(bus.items[0].first, g_dbus_connection_get_unique_name(bus.bus));
  EXPECT_EQ(bus.items[0].second, "/StatusNotifierItem");
  bus.stop_watcher();
  bus.start_watcher();
  // The list keeps the first registration across the restart, so the new one makes it two long and
  // stands at index 1.
  EXPECT_TRUE(FakeBus::spin_until([&] { return bus.items.size() == 2; })) << "no registration with the new watcher";
  EXPECT_EQ(bus.items[1].second, "/StatusNotifierItem");
  // And the new watcher's host finds the item answering.
  EXPECT_EQ(text("Id"), "main");
}

TEST_F(TrayItem, PropertiesPicturesAndTheUnreadCount) {
  auto tray = make();
  const struct {
    const char* name;
    std::string value;
  } fixed[] = {
      {"Id", "main"},          {"Category", "Communications"}, {"Status", "Active"},
      {"ItemIsMenu", "false"}, {"Title", "Vantrel Vedov"},     {"AttentionIconName", ""},
  };
  for (const auto& [name, value] : fixed) EXPECT_EQ(text(name), value) << name;
  EXPECT_EQ(tooltip_title(), "Vantrel Vedov");
  // Only the end of the path is compared, since the folder before it depends on the environment.
  EXPECT_TRUE(text("IconName").ends_with("/com.quillmere.vedov/tray.png")) << text("IconName");
  EXPECT_EQ(pixmaps(), (decltype(pixmaps()){{2, 1, kGreyArgb}}));

  // Each change is announced, so that a host reads the item again.
  std::vector<std::string> announced;
  // No sender, member or argument is given, so every signal of the item's interface is recorded,
  // an unexpected one too.
  guint watch = g_dbus_connection_signal_subscribe(
      bus.bus, nullptr, "org.kde.StatusNotifierItem", nullptr, "/StatusNotifierItem", nullptr, G_DBUS_SIGNAL_FLAGS_NONE,
      +[](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* name, GVariant*, gpointer out) {
        static_cast<std::vector<std::string>*>(out)->push_back(name);
      },
      &announced, nullptr);
  // The largest 32-bit count: a signed conversion on the way would show it as -1.
  const std::string unread = "Vantrel Vedov · 안 읽은 멘션·DM·주제 답글 4294967295개";
  ASSERT_TRUE(tray->set_unread(4294967295u));
  EXPECT_TRUE(FakeBus::spin_until([&] { return announced.size() == 3; }));
  EXPECT_EQ(announced, (std::vector<std::string>{"NewTitle", "NewToolTip", "NewIcon"}));
  EXPECT_EQ(text("Title"), unread);
  EXPECT_EQ(tooltip_title(), unread);
  EXPECT_TRUE(text("IconName").ends_with("/com.quillmere.vedov/tray-unread.png")) << text("IconName");
  EXPECT_EQ(pixmaps(), (decltype(pixmaps()){{2, 1, kColourArgb}}));

  ASSERT_TRUE(tray->set_unread(0));
  EXPECT_EQ(text("Title"), "Vantrel Vedov");
  EXPECT_EQ(pixmaps(), (decltype(pixmaps()){{2, 1, kGreyArgb}}));
  // The handler writes into the local `announced`, so it has to go before that does.
  g_dbus_connection_signal_unsubscribe(bus.bus, watch);
}

TEST_F(TrayItem, WithoutAnIconTheItemHasNoPictureAndTheCountFails) {
  auto tray = make(std::nullopt);
  EXPECT_EQ(text("IconName"), "");
  EXPECT_TRUE(pixmaps().empty());
  // Equal only when the result holds an error with this very text. The title checked next shows
  // that the failed count changed nothing there.
  EXPECT_EQ(tray->set_unread(3), std::unexpected(std::string("missing app icon")));
  EXPECT_EQ(text("Title"), "Vantrel Vedov");
}

TEST_F(TrayItem, LeftAndMiddleClicksOpenOtherEventsDoNothing) {
  auto tray = make();
  // A Wayland host hands over its activation token first (here, on X11, it goes unused).
  EXPECT_TRUE(call_item("ProvideXdgActivationToken", g_variant_new("(s)", "token-of-the-host")));
  // The token alone must not open the window.
  EXPECT_EQ(clicks.open, 0);
  EXPECT_TRUE(call_item("Activate", g_variant_new("(ii)", 10, 20)));
  EXPECT_TRUE(FakeBus::spin_until([&] { return clicks.open == 1; })) << "a left click";
  call_item("SecondaryActivate", g_variant_new("(ii)", 10, 20));
  EXPECT_TRUE(FakeBus::spin_until([&] { return clicks.open == 2; })) << "a middle click";
  call_item("Scroll", g_variant_new("(is)", 3, "vertical"));
  EXPECT_EQ(clicks.open, 2);
  EXPECT_EQ(clicks.quit, 0);
}

TEST_F(TrayItem, TheMenuHoldsOpenAndQuitAndActs) {
  auto tray = make();
  const auto entries = menu();
  ASSERT_EQ(entries.size(), 2u);
  // The id is taken from the entry itself, so only the label and the enabled state are really
  // compared; ids are the menu's own choice.
  EXPECT_EQ(entries[0], std::make_tuple(std::get<0>(entries[0]), std::string("Vantrel Vedov 열기"), true));
  EXPECT_EQ(entries[1], std::make_tuple(std::get<0>(entries[1]), std::string("종료"), true));
  const int open = std::get<0>(entries[0]), quit = std::get<0>(entries[1]);

  // Hovering acts on nothing; a click acts on its entry alone.
  EXPECT_TRUE(menu_event(open, "hovered"));
  EXPECT_EQ(clicks.open, 0);
  EXPECT_TRUE(menu_event(open, "clicked"));
  EXPECT_TRUE(FakeBus::spin_until([&] { return clicks.open == 1; }));
  EXPECT_TRUE(menu_event(quit, "clicked"));
  EXPECT_TRUE(FakeBus::spin_until([&] { return clicks.quit == 1; }));
  // The count is still 1 from the click before, so quitting did not open as well.
  EXPECT_EQ(clicks.open, 1);
  EXPECT_FALSE(menu_event(999, "clicked")) << "an entry the menu does not have";

  // One entry's label alone, as a host asks after an update.
  GVariant* r = call(menu_path().c_str(), "com.canonical.dbusmenu", "GetProperty", g_variant_new("(is)", quit, "label"),
                     G_VARIANT_TYPE("(v)"));
  ASSERT_TRUE(r);
  GVariant* label = nullptr;
  g_variant_get(r, "(v)", &label);
  EXPECT_STREQ(g_variant_get_string(label, nullptr), "종료");
  g_variant_unref(label);
  g_variant_unref(r);
  // "^as" reads a null-terminated array of strings.
  const gchar* only_label[] = {"label", nullptr};
  r = call(
      menu_path().c_str(), "com.canonical.dbusmenu", "GetGroupProperties",
      g_variant_new("(@ai^as)", g_variant_new_fixed_array(G_VARIANT_TYPE_INT32, &open, 1, sizeof(int)), only_label),
      G_VARIANT_TYPE("(a(ia{sv}))"));
  ASSERT_TRUE(r);
  gchar* printed = g_variant_print(r, FALSE);
  // With id 1 the text would be ([(1, {'label': <'Vantrel Vedov 열기'>})],): the comma marks a tuple
  // of one, and no property but the requested label may appear.
  EXPECT_EQ(std::string(printed), "([(" + std::to_string(open) + ", {'label': <'Vantrel Vedov 열기'>})],)");
  g_free(printed);
  g_variant_unref(r);
}

TEST_F(TrayItem, AHostWithoutItsOwnMenuGetsTheSameEntriesAtThePointer) {
  auto tray = make();
  call_item("ContextMenu", g_variant_new("(ii)", 5, 5));
  GtkWidget* shown = nullptr;
  // GTK puts a popped-up menu into a toplevel window of its own, so the menu is found as the child
  // of a visible toplevel.
  EXPECT_TRUE(FakeBus::spin_until([&] {
    GList* toplevels = gtk_window_list_toplevels();
    for (GList* w = toplevels; w; w = w->next)
      if (gtk_widget_get_visible(GTK_WIDGET(w->data)) && GTK_IS_MENU(gtk_bin_get_child(GTK_BIN(w->data))))
        shown = gtk_bin_get_child(GTK_BIN(w->data));
    // Frees the list alone; the windows in it belong to GTK.
    g_list_free(toplevels);
    return shown != nullptr;
  })) << "no menu was shown";
  ASSERT_TRUE(shown);
  std::vector<std::string> labels;
  GList* children = gtk_container_get_children(GTK_CONTAINER(shown));
  for (GList* c = children; c; c = c->next) labels.emplace_back(gtk_menu_item_get_label(GTK_MENU_ITEM(c->data)));
  ASSERT_EQ(labels, (std::vector<std::string>{"Vantrel Vedov 열기", "종료"}));
  // Activating runs the entry's handler before it returns, so the counts are checked without
  // waiting. Index 1 is "종료", as the labels have just shown.
  gtk_menu_item_activate(GTK_MENU_ITEM(g_list_nth_data(children, 1)));
  g_list_free(children);
  EXPECT_EQ(clicks.quit, 1);
  EXPECT_EQ(clicks.open, 0);
  // Activating an entry from code does not close the menu, so it is taken down here.
  gtk_menu_popdown(GTK_MENU(shown));
}

}  // namespace
}  // namespace qm::desktop::platform
