// The tray entry: a StatusNotifierItem of our own on the session bus, with its menu exported as
// com.canonical.dbusmenu. The item registers with the StatusNotifierWatcher whenever one is on
// the bus (again after a watcher restarts); the host then reads the properties below and calls
// Activate on a left click, SecondaryActivate on a middle click, and the menu's Event on a
// chosen item. On Wayland a host hands over an activation token first, which lets the window
// take the focus.

#include <gdk/gdkwayland.h>
#include <gdk/gdkx.h>
#include <gio/gio.h>
#include <gtk/gtk.h>

#include <filesystem>
#include <string>

#include "context/app_context.hpp"
#include "platform/badge.hpp"
#include "platform/desktop_services.hpp"
#include "platform/pixbuf.hpp"
#include "runtime/log.hpp"

namespace qm::desktop::platform {

namespace {

// Log target handed to runtime::log with the tray's debug lines.
constexpr const char* kTarget = "qm_desktop_lib::lib";
// One string in two roles: the bus name to watch and call, and the interface of the register call.
constexpr const char* kWatcher = "org.kde.StatusNotifierWatcher";
// Also the argument of RegisterStatusNotifierItem: a path rather than a bus name, which leaves the
// watcher to take the name from the sender of the call.
constexpr const char* kItemPath = "/StatusNotifierItem";
// Handed to hosts as the Menu property, so it has to be the path that kMenuXml is exported at.
constexpr const char* kMenuPath = "/StatusNotifierItem/Menu";

// GDBus checks incoming calls and property reads against this description before item_call or
// item_get runs, so the format strings there can rely on these types. Scroll is declared and
// answered but has no effect.
constexpr const char* kItemXml = R"xml(<node><interface name="org.kde.StatusNotifierItem">
  <method name="ContextMenu"><arg type="i" direction="in"/><arg type="i" direction="in"/></method>
  <method name="Activate"><arg type="i" direction="in"/><arg type="i" direction="in"/></method>
  <method name="SecondaryActivate"><arg type="i" direction="in"/><arg type="i" direction="in"/></method>
  <method name="Scroll"><arg type="i" direction="in"/><arg type="s" direction="in"/></method>
  <method name="ProvideXdgActivationToken"><arg type="s" direction="in"/></method>
  <property name="Category" type="s" access="read"/>
  <property name="Id" type="s" access="read"/>
  <property name="Title" type="s" access="read"/>
  <property name="Status" type="s" access="read"/>
  <property name="WindowId" type="i" access="read"/>
  <property name="IconName" type="s" access="read"/>
  <property name="IconPixmap" type="a(iiay)" access="read"/>
  <property name="IconThemePath" type="s" access="read"/>
  <property name="OverlayIconName" type="s" access="read"/>
  <property name="OverlayIconPixmap" type="a(iiay)" access="read"/>
  <property name="AttentionIconName" type="s" access="read"/>
  <property name="AttentionIconPixmap" type="a(iiay)" access="read"/>
  <property name="AttentionMovieName" type="s" access="read"/>
  <property name="ToolTip" type="(sa(iiay)ss)" access="read"/>
  <property name="ItemIsMenu" type="b" access="read"/>
  <property name="Menu" type="o" access="read"/>
  <signal name="NewTitle"/>
  <signal name="NewIcon"/>
  <signal name="NewToolTip"/>
  <signal name="NewStatus"><arg type="s"/></signal>
</interface></node>)xml";

// The argument types here are the ones menu_call unpacks and packs; a change to a signature has to
// be made in both places.
constexpr const char* kMenuXml = R"xml(<node><interface name="com.canonical.dbusmenu">
  <method name="GetLayout"><arg type="i" direction="in"/><arg type="i" direction="in"/>
    <arg type="as" direction="in"/><arg type="u" direction="out"/><arg type="(ia{sv}av)" direction="out"/></method>
  <method name="GetGroupProperties"><arg type="ai" direction="in"/><arg type="as" direction="in"/>
    <arg type="a(ia{sv})" direction="out"/></method>
  <method name="GetProperty"><arg type="i" direction="in"/><arg type="s" direction="in"/>
    <arg type="v" direction="out"/></method>
  <method name="Event"><arg type="i" direction="in"/><arg type="s" direction="in"/><arg type="v" direction="in"/>
    <arg type="u" direction="in"/></method>
  <method name="EventGroup"><arg type="a(isvu)" direction="in"/><arg type="ai" direction="out"/></method>
  <method name="AboutToShow"><arg type="i" direction="in"/><arg type="b" direction="out"/></method>
  <method name="AboutToShowGroup"><arg type="ai" direction="in"/><arg type="ai" direction="out"/>
    <arg type="ai" direction="out"/></method>
  <property name="Version" type="u" access="read"/>
  <property name="TextDirection" type="s" access="read"/>
  <property name="Status" type="s" access="read"/>
  <property name="IconThemePath" type="as" access="read"/>
  <signal name="ItemsPropertiesUpdated"><arg type="a(ia{sv})"/><arg type="a(ias)"/></signal>
  <signal name="LayoutUpdated"><arg type="u"/><arg type="i"/></signal>
  <signal name="ItemActivationRequested"><arg type="i"/><arg type="u"/></signal>
</interface></node>)xml";

// $XDG_RUNTIME_DIR/<identifier>/ (the temporary folder when unset), made private.
std::filesystem::path picture_folder() {
  std::filesystem::path dir = std::filesystem::path(g_get_user_runtime_dir()) / std::string(context::kIdentifier);
  // Failures end up in ec and go unreported here; a folder that could not be made shows when
  // create() fails to write the pictures into it.
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  // Replaces the mode, also of a folder that was there before, with read, write and search for the
  // owner alone (0700).
  std::filesystem::permissions(dir, std::filesystem::perms::owner_all, ec);
  return dir;
}

// The item's picture as the protocol carries it: one size, ARGB32 in network byte order.
GVariant* pixmap_variant(const std::optional<Rgba>& image) {
  // The result is a floating variant, owned by whatever it is packed into or returned to. No image
  // gives an empty array, the way the protocol says that there is no picture.
  GVariantBuilder list;
  g_variant_builder_init(&list, G_VARIANT_TYPE("a(iiay)"));
  if (image) {
    std::vector<std::uint8_t> argb(image->pixels.size());
    // Four bytes a pixel, with the alpha moved from last to first: 10 20 30 FF becomes FF 10 20
    // 30. The bound i + 3 keeps an incomplete last pixel from being read past the end.
    for (std::size_t i = 0; i + 3 < image->pixels.size(); i += 4) {
      argb[i] = image->pixels[i + 3];
      argb[i + 1] = image->pixels[i];
      argb[i + 2] = image->pixels[i + 1];
      argb[i + 3] = image->pixels[i + 2];
    }
    // Copies the bytes, so argb may go out of scope while the variant lives on.
    GVariant* bytes = g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, argb.data(), argb.size(), 1);
    g_variant_builder_add(&list, "(ii@ay)", image->width, image->height, bytes);
  }
  return g_variant_builder_end(&list);
}

// A menu label as dbusmenu reads it: an underscore marks a mnemonic, so a plain one is doubled.
std::string menu_label(const std::string& text) {
  // "a_b" becomes "a__b". Going byte by byte does no harm to UTF-8, where the underscore's byte
  // never occurs inside a longer character.
  std::string out;
  for (char c : text) {
    if (c == '_') out += '_';
    out += c;
  }
  return out;
}

// Registers the first interface of the XML at `path` and returns its registration id, or 0 with
// `error` set. No destroy notify is passed for `self`, so the owner must unregister the id before
// `self` goes away.
guint export_interface(GDBusConnection* bus, const char* xml, const char* path, const GDBusInterfaceVTable* vtable,
                       gpointer self, GError** error) {
  GDBusNodeInfo* info = g_dbus_node_info_new_for_xml(xml, error);
  if (!info) return 0;
  // The registration keeps its own reference to the interface description, which is why the parsed
  // node can be released right after it.
  guint id = g_dbus_connection_register_object(bus, path, info->interfaces[0], vtable, self, nullptr, error);
  g_dbus_node_info_unref(info);
  return id;
}

}  // namespace

// Everything the D-Bus callbacks work on. They hold its bare address, so it must not move or die
// while registered; the Tray therefore keeps it behind a unique_ptr. GDBus runs the callbacks on
// the main context that create() was called under, so the fields have no lock.
struct Tray::Impl {
  // The menu's entries in their order; their dbusmenu ids are their places from 1 on (0 is
  // the root).
  struct Entry {
    std::string label;
    // Names a member of Actions rather than holding a function; choose() looks the function up in
    // `actions` at the time of the click.
    std::function<void()> Actions::*action;
  };
  // Filled once in create() and left alone after that: GetLayout reports a fixed revision and the
  // GTK popup is built a single time, so neither would follow a later change.
  std::vector<Entry> entries;
  Actions actions;
  // Both are set or both are empty: `grey` is made from `icon` in create().
  std::optional<Rgba> icon, grey;
  // The same two pictures as files for IconName; empty paths when there is no icon.
  std::filesystem::path colour_png, grey_png;
  // The title, the tooltip and the choice of picture are worked out from this count at each read,
  // so there is no second copy to keep in step.
  std::uint32_t unread = 0;

  GDBusConnection* bus = nullptr;
  // 0 means not registered, which is what the destructor tests for.
  guint item_id = 0, menu_id = 0, watch = 0;
  // Stops a registration still under way with the watcher when the tray goes.
  GCancellable* cancellable = g_cancellable_new();
  GtkWidget* popup = nullptr;  // the context menu of hosts without dbusmenu, once asked for

  // Also runs for a half-built Impl when create() gives up early, hence the test before each
  // release. The bus is let go last of the D-Bus parts, because unregistering still needs it.
  ~Impl() {
    // The pending register call still gets its callback later, but that callback has no pointer to
    // this object and treats the cancellation as no error.
    g_cancellable_cancel(cancellable);
    g_object_unref(cancellable);
    if (watch) g_bus_unwatch_name(watch);
    if (bus) {
      if (item_id) g_dbus_connection_unregister_object(bus, item_id);
      if (menu_id) g_dbus_connection_unregister_object(bus, menu_id);
      g_object_unref(bus);
    }
    // Destroying takes the menu down and drops its items, whose handlers point here; the unref
    // then gives back the reference taken in show_popup().
    if (popup) {
      gtk_widget_destroy(popup);
      g_object_unref(popup);
    }
    // A picture that is already gone, or an empty path, is no problem: the result is ignored.
    std::error_code ec;
    std::filesystem::remove(colour_png, ec);
    std::filesystem::remove(grey_png, ec);
  }

  const std::optional<Rgba>& picture() const { return unread > 0 ? icon : grey; }
  // A full file path stands where a theme name could: with 3 unread it ends in tray-unread.png,
  // with 0 in tray.png. Without an icon the name is empty.
  std::string icon_name() const { return icon ? (unread > 0 ? colour_png : grey_png).string() : std::string(); }

  // Answers one property from the current state, as a floating variant for GDBus to take. Exact
  // names come first and the two general answers last, so the order of the tests matters.
  GVariant* item_property(const char* name) const {
    const std::string title = unread_tooltip(unread);
    if (g_str_equal(name, "Category")) return g_variant_new_string("Communications");
    if (g_str_equal(name, "Id")) return g_variant_new_string("main");
    if (g_str_equal(name, "Title")) return g_variant_new_string(title.c_str());
    if (g_str_equal(name, "Status")) return g_variant_new_string("Active");
    if (g_str_equal(name, "WindowId")) return g_variant_new_int32(0);
    if (g_str_equal(name, "IconName")) return g_variant_new_string(icon_name().c_str());
    // Has to be tested before the "Pixmap" suffix below, which matches this name too and would
    // answer with no picture.
    if (g_str_equal(name, "IconPixmap")) return pixmap_variant(picture());
    // The tooltip's parts are icon name, pictures, title and text; only the title is filled.
    if (g_str_equal(name, "ToolTip"))
      return g_variant_new("(s@a(iiay)ss)", "", pixmap_variant(std::nullopt), title.c_str(), "");
    // Tells the host that a left click is an Activate and not a request for the menu.
    if (g_str_equal(name, "ItemIsMenu")) return g_variant_new_boolean(FALSE);
    if (g_str_equal(name, "Menu")) return g_variant_new_object_path(kMenuPath);
    if (g_str_has_suffix(name, "Pixmap")) return pixmap_variant(std::nullopt);
    // Right only because the declared names that get this far are all of type s; a new property of
    // another type needs a line of its own above.
    return g_variant_new_string("");  // the other names, attention and overlay pictures: none
  }

  // The root counts as known: with two entries 0, 1 and 2 pass, while -1 and 3 do not.
  bool known(gint32 id) const { return id >= 0 && static_cast<std::size_t>(id) <= entries.size(); }

  // The properties of the root (0) or of an entry, those named in `only` (all when it is empty).
  GVariant* menu_properties(gint32 id, const gchar* const* only) const {
    // A null list and a list with no names both mean every property.
    auto wanted = [&](const char* name) { return !only || !*only || g_strv_contains(only, name); };
    GVariantBuilder props;
    g_variant_builder_init(&props, G_VARIANT_TYPE("a{sv}"));
    if (id == 0) {
      if (wanted("children-display"))
        g_variant_builder_add(&props, "{sv}", "children-display", g_variant_new_string("submenu"));
    } else {
      // The index is not checked here, so callers test known(id) first; id 1 is entries[0].
      const auto label = menu_label(entries[id - 1].label);
      if (wanted("label")) g_variant_builder_add(&props, "{sv}", "label", g_variant_new_string(label.c_str()));
      if (wanted("enabled")) g_variant_builder_add(&props, "{sv}", "enabled", g_variant_new_boolean(TRUE));
      if (wanted("visible")) g_variant_builder_add(&props, "{sv}", "visible", g_variant_new_boolean(TRUE));
    }
    return g_variant_builder_end(&props);
  }

  // Builds the (id, properties, children) node that GetLayout returns, calling itself for the
  // children. Only the root has any, so the recursion ends one level down whatever the depth.
  GVariant* layout(gint32 id, gint32 depth, const gchar* const* only) const {
    GVariantBuilder children;
    g_variant_builder_init(&children, G_VARIANT_TYPE("av"));
    // Depth 0 asks for the node alone, 1 adds the entries, and -1 means no limit: the entries are
    // then built with -2, which changes nothing as they have no children.
    if (id == 0 && depth != 0)
      for (gint32 child = 1; known(child); ++child)
        g_variant_builder_add(&children, "v", layout(child, depth - 1, only));
    // Packing ends the builder and takes over the floating properties, so there is nothing to
    // free.
    return g_variant_new("(i@a{sv}av)", id, menu_properties(id, only), &children);
  }

  // A chosen entry's action, after the host has its answer.
  void choose(gint32 id) {
    // known() lets the root through, but the root has no action and would index entries[-1], so
    // ids below 1 are turned away here.
    if (id < 1 || !known(id)) return;
    // An action that was not supplied is an empty function, and the click then does nothing.
    if (const auto& action = actions.*(entries[id - 1].action)) action();
  }

  // Broadcasts to whoever listens, with no destination set. Without a session bus it does nothing,
  // which lets set_unread() call it regardless.
  void emit(const char* signal, GVariant* args = nullptr) const {
    if (bus)
      g_dbus_connection_emit_signal(bus, nullptr, kItemPath, "org.kde.StatusNotifierItem", signal, args, nullptr);
  }

  // Runs each time the watcher's name gains an owner, since a new watcher knows nothing of earlier
  // registrations.
  void register_item() {
    // Asynchronous, so a slow watcher does not hold up the main loop. The callback gets null user
    // data and so may run after the Impl is gone.
    g_dbus_connection_call(
        bus, kWatcher, "/StatusNotifierWatcher", kWatcher, "RegisterStatusNotifierItem",
        g_variant_new("(s)", kItemPath), nullptr, G_DBUS_CALL_FLAGS_NONE, -1, cancellable,
        +[](GObject* source, GAsyncResult* res, gpointer) {
          GError* error = nullptr;
          if (GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), res, &error))
            g_variant_unref(reply);
          // Cancellation only means that the tray is going away. Any other failure is logged and
          // left at that; the next try comes with the next watcher.
          if (error && !g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED))
            runtime::log(runtime::LogLevel::Debug, kTarget, "the tray watcher refused the item",
                         {{"error", error->message}});
          g_clear_error(&error);
        },
        nullptr);
  }

  // The same entries as a GTK menu at (x, y) on the screen, for a host that asks the item to
  // show its menu itself.
  void show_popup(gint32 x, gint32 y) {
    // A Wayland menu needs a window of ours to open from; the hosts there read the exported menu.
    GdkDisplay* display = gdk_display_get_default();
    if (!display || !GDK_IS_X11_DISPLAY(display))
      return runtime::log(runtime::LogLevel::Debug, kTarget, "no menu of our own outside X11");
    // Built on the first request and kept for later ones, so its items mirror `entries` as they
    // were then.
    if (!popup) {
      popup = gtk_menu_new();
      // A new widget's reference is floating; sinking it makes it ours, to be released in ~Impl.
      g_object_ref_sink(popup);
      for (gint32 id = 1; known(id); ++id) {
        GtkWidget* item = gtk_menu_item_new_with_label(entries[id - 1].label.c_str());
        // The entry's id travels inside the pointer value itself, and the handler reads it back
        // for choose().
        g_object_set_data(G_OBJECT(item), "qm-entry", GINT_TO_POINTER(id));
        g_signal_connect(item, "activate", G_CALLBACK(+[](GtkMenuItem* w, Impl* self) {
                           self->choose(GPOINTER_TO_INT(g_object_get_data(G_OBJECT(w), "qm-entry")));
                         }),
                         this);
        gtk_menu_shell_append(GTK_MENU_SHELL(popup), item);
      }
      gtk_widget_show_all(popup);
    }
    // The menu takes the pointer as a click would, through an event of the pointer's own.
    GdkSeat* seat = gdk_display_get_default_seat(display);
    GdkWindow* root = gdk_get_default_root_window();
    // With no pointer or no root window there is nothing to open from; the built menu stays for
    // the next request.
    if (!seat || !root) return;
    GdkEvent* press = gdk_event_new(GDK_BUTTON_PRESS);
    // The event releases its window when it is freed, so it needs a reference of its own.
    press->button.window = GDK_WINDOW(g_object_ref(root));
    press->button.time = GDK_CURRENT_TIME;
    press->button.button = GDK_BUTTON_SECONDARY;
    // The event's window is the root, so window and screen coordinates are the same.
    press->button.x_root = press->button.x = x;
    press->button.y_root = press->button.y = y;
    gdk_event_set_device(press, gdk_seat_get_pointer(seat));
    // A one-pixel anchor with north-west matched to north-west puts the menu's top left corner at
    // (x, y).
    const GdkRectangle at{x, y, 1, 1};
    gtk_menu_popup_at_rect(GTK_MENU(popup), root, &at, GDK_GRAVITY_NORTH_WEST, GDK_GRAVITY_NORTH_WEST, press);
    gdk_event_free(press);
  }
};

namespace {

// Handles the host's calls on the item. The token call only stores its token, which has to be in
// place before the Activate it belongs to raises the window.
void item_call(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method, GVariant* params,
               GDBusMethodInvocation* call, gpointer p) {
  auto* self = static_cast<Tray::Impl*>(p);
  // An empty reply fits each declared method, as none has an out argument. Sent first, it keeps
  // the host from waiting while the window opens or a menu is shown.
  g_dbus_method_invocation_return_value(call, nullptr);
  // A left click, and a middle click (secondary activation), bring the window back, with the
  // focus that the host's token grants under Wayland.
  if (g_str_equal(method, "ProvideXdgActivationToken")) {
    const gchar* token = nullptr;
    g_variant_get(params, "(&s)", &token);
    GdkDisplay* display = gdk_display_get_default();
    if (display && GDK_IS_WAYLAND_DISPLAY(display)) gdk_wayland_display_set_startup_notification_id(display, token);
  } else if (g_str_equal(method, "Activate") || g_str_equal(method, "SecondaryActivate")) {
    if (self->actions.open) self->actions.open();
  } else if (g_str_equal(method, "ContextMenu")) {
    gint32 x = 0, y = 0;
    g_variant_get(params, "(ii)", &x, &y);
    self->show_popup(x, y);
  }
}

// Leaves the error unset, because item_property() has an answer for every declared name.
GVariant* item_get(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* name, GError**,
                   gpointer p) {
  return static_cast<Tray::Impl*>(p)->item_property(name);
}

// Serves the exported menu. Each branch has to reply exactly once, since a reply or an error takes
// over the invocation; `unknown` counts as that reply.
void menu_call(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method, GVariant* params,
               GDBusMethodInvocation* call, gpointer p) {
  auto* self = static_cast<Tray::Impl*>(p);
  auto unknown = [&](gint32 id) {
    g_dbus_method_invocation_return_error(call, G_DBUS_ERROR, G_DBUS_ERROR_INVALID_ARGS, "no menu item %d", id);
  };
  // Every call answers before an entry acts: "종료" ends the program.
  if (g_str_equal(method, "GetLayout")) {
    gint32 parent = 0, depth = 0;
    // The array is allocated but its strings still belong to the parameters, so it is released
    // with g_free and not g_strfreev.
    const gchar** only = nullptr;
    g_variant_get(params, "(ii^a&s)", &parent, &depth, &only);
    // The revision stays at 1 because the entries do not change after create(), so a layout that a
    // host has cached remains valid.
    if (self->known(parent))
      g_dbus_method_invocation_return_value(call,
                                            g_variant_new("(u@(ia{sv}av))", 1u, self->layout(parent, depth, only)));
    else
      unknown(parent);
    g_free(only);
  } else if (g_str_equal(method, "GetGroupProperties")) {
    GVariantIter* ids = nullptr;
    const gchar** only = nullptr;
    g_variant_get(params, "(ai^a&s)", &ids, &only);
    GVariantBuilder out;
    g_variant_builder_init(&out, G_VARIANT_TYPE("a(ia{sv})"));
    // Unknown ids are left out instead of failing the whole call: with two entries, 0, 1 and 9
    // give two results.
    for (gint32 id = 0; g_variant_iter_next(ids, "i", &id);)
      if (self->known(id)) g_variant_builder_add(&out, "(i@a{sv})", id, self->menu_properties(id, only));
    g_variant_iter_free(ids);
    g_free(only);
    g_dbus_method_invocation_return_value(call, g_variant_new("(a(ia{sv}))", &out));
  } else if (g_str_equal(method, "GetProperty")) {
    gint32 id = 0;
    const gchar* name = nullptr;
    g_variant_get(params, "(i&s)", &id, &name);
    // A list of just this name makes menu_properties() build at most one value.
    const gchar* only[] = {name, nullptr};
    GVariant* value = nullptr;
    if (self->known(id)) {
      // Sinking the floating dictionary makes it ours to release; the value looked up next carries
      // its own reference and outlives it.
      GVariant* props = g_variant_ref_sink(self->menu_properties(id, only));
      value = g_variant_lookup_value(props, name, nullptr);
      g_variant_unref(props);
    }
    // Reached for an unknown id and for a known one without that property, such as "label" of the
    // root.
    if (!value)
      return g_dbus_method_invocation_return_error(call, G_DBUS_ERROR, G_DBUS_ERROR_INVALID_ARGS,
                                                   "no property %s of item %d", name, id);
    g_dbus_method_invocation_return_value(call, g_variant_new("(v)", value));
    g_variant_unref(value);
  } else if (g_str_equal(method, "Event")) {
    gint32 id = 0;
    const gchar* event = nullptr;
    // The two nulls skip the event's data and timestamp.
    g_variant_get(params, "(i&svu)", &id, &event, nullptr, nullptr);
    if (!self->known(id)) return unknown(id);
    // Compared before the reply, which gives the invocation away; after it only the flag and the
    // id are used.
    const bool clicked = g_str_equal(event, "clicked");
    g_dbus_method_invocation_return_value(call, nullptr);
    // Other events, hovering for one, are answered and otherwise ignored.
    if (clicked) self->choose(id);
  } else if (g_str_equal(method, "EventGroup")) {
    GVariantIter* events = nullptr;
    g_variant_get(params, "(a(isvu))", &events);
    GVariantBuilder errors;
    g_variant_builder_init(&errors, G_VARIANT_TYPE("ai"));
    // Clicks wait here until the reply is out, then run in the order sent. With two entries,
    // clicks on 1 and 9 reply with 9 as an error and run entry 1.
    std::vector<gint32> chosen;
    gint32 id = 0;
    const gchar* event = nullptr;
    while (g_variant_iter_next(events, "(i&svu)", &id, &event, nullptr, nullptr)) {
      if (!self->known(id))
        g_variant_builder_add(&errors, "i", id);
      else if (g_str_equal(event, "clicked"))
        chosen.push_back(id);
    }
    g_variant_iter_free(events);
    g_dbus_method_invocation_return_value(call, g_variant_new("(ai)", &errors));
    for (gint32 c : chosen) self->choose(c);
  } else if (g_str_equal(method, "AboutToShow")) {
    gint32 id = 0;
    g_variant_get(params, "(i)", &id);
    if (!self->known(id)) return unknown(id);
    // FALSE says that the layout need not be read again before showing, as it is fixed.
    g_dbus_method_invocation_return_value(call, g_variant_new("(b)", FALSE));
  } else if (g_str_equal(method, "AboutToShowGroup")) {
    GVariantIter* ids = nullptr;
    g_variant_get(params, "(ai)", &ids);
    GVariantBuilder errors;
    g_variant_builder_init(&errors, G_VARIANT_TYPE("ai"));
    for (gint32 id = 0; g_variant_iter_next(ids, "i", &id);)
      if (!self->known(id)) g_variant_builder_add(&errors, "i", id);
    g_variant_iter_free(ids);
    // The first array, the ids needing an update, is always empty for the same reason as in
    // AboutToShow; the second lists the ids that were not found.
    g_dbus_method_invocation_return_value(
        call, g_variant_new("(@aiai)", g_variant_new_array(G_VARIANT_TYPE_INT32, nullptr, 0), &errors));
  } else {
    // GDBus turns away undeclared methods itself, so this answers one that kMenuXml declares but
    // no branch above handles.
    g_dbus_method_invocation_return_error(call, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_METHOD, "no method %s", method);
  }
}

// The last line serves IconThemePath alone, the one declared property of type as; another property
// would need its own test.
GVariant* menu_get(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* name, GError**, gpointer) {
  if (g_str_equal(name, "Version")) return g_variant_new_uint32(3);
  if (g_str_equal(name, "TextDirection")) return g_variant_new_string("ltr");
  if (g_str_equal(name, "Status")) return g_variant_new_string("normal");
  return g_variant_new_strv(nullptr, 0);  // IconThemePath
}

// The setter is null in both tables because every declared property is read-only.
const GDBusInterfaceVTable kItemVtable = {item_call, item_get, nullptr, {}};
const GDBusInterfaceVTable kMenuVtable = {menu_call, menu_get, nullptr, {}};

}  // namespace

// Moving the unique_ptr leaves the Impl at its address, which the registered callbacks already
// hold.
Tray::Tray(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
// Defined where Impl is complete, as unique_ptr needs that to delete it.
Tray::~Tray() = default;

// Prepares the state first, then exports it, then watches for the watcher. Failing to write a
// picture or to export an object gives an error; lacking a session bus does not.
std::expected<std::unique_ptr<Tray>, std::string> Tray::create(std::optional<Rgba> icon, Actions actions) {
  auto impl = std::make_unique<Impl>();
  impl->actions = std::move(actions);
  // The order sets the menu ids: 1 opens the window, 2 quits.
  impl->entries = {{std::string(context::kProductName) + " 열기", &Actions::open}, {"종료", &Actions::quit}};
  impl->icon = std::move(icon);

  if (impl->icon) {
    impl->grey = Rgba{impl->icon->width, impl->icon->height, greyed(impl->icon->pixels)};
    const auto folder = picture_folder();
    impl->colour_png = folder / "tray-unread.png";
    impl->grey_png = folder / "tray.png";
    GError* err = nullptr;
    // The second picture is tried only when the first was written, so `err` holds one error at
    // most. Leaving here destroys the Impl, which removes what was written.
    if (!gdk_pixbuf_save(to_pixbuf(*impl->icon).get(), impl->colour_png.c_str(), "png", &err, nullptr) ||
        !gdk_pixbuf_save(to_pixbuf(*impl->grey).get(), impl->grey_png.c_str(), "png", &err, nullptr)) {
      std::string text = err ? err->message : "cannot write the tray picture";
      g_clear_error(&err);
      return std::unexpected(text);
    }
  }

  // Without a session bus no desktop could show the item: the tray is there, unseen.
  impl->bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  if (!impl->bus) return std::unique_ptr<Tray>(new Tray(std::move(impl)));
  GError* err = nullptr;
  // Both objects are exported before the watch starts, because a host may read the properties and
  // follow Menu as soon as the item is registered.
  impl->item_id = export_interface(impl->bus, kItemXml, kItemPath, &kItemVtable, impl.get(), &err);
  if (impl->item_id) impl->menu_id = export_interface(impl->bus, kMenuXml, kMenuPath, &kMenuVtable, impl.get(), &err);
  // The menu is tried only after the item succeeded, so a zero menu_id covers a failure of either.
  if (!impl->menu_id) {
    std::string text = std::string("cannot create the tray icon: ") + (err ? err->message : "");
    g_clear_error(&err);
    return std::unexpected(text);
  }
  // Also fires for a watcher that is already running. Its disappearance needs no handler, as the
  // item stays exported for the next one.
  impl->watch = g_bus_watch_name_on_connection(
      impl->bus, kWatcher, G_BUS_NAME_WATCHER_FLAGS_NONE,
      +[](GDBusConnection*, const gchar*, const gchar*, gpointer p) { static_cast<Impl*>(p)->register_item(); },
      nullptr, impl.get(), nullptr);
  return std::unique_ptr<Tray>(new Tray(std::move(impl)));
}

// Without an icon it fails before storing the count, so the title and tooltip stay as they were
// too.
std::expected<void, std::string> Tray::set_unread(std::uint32_t count) {
  if (!impl_->icon) return std::unexpected("missing app icon");
  // Stored before the signals go out, since a host answers them by reading the properties again.
  impl_->unread = count;
  for (const char* signal : {"NewTitle", "NewToolTip", "NewIcon"}) impl_->emit(signal);
  return {};
}

}  // namespace qm::desktop::platform
