"""The desktop's side of the session bus for the window suite: a notification server, a tray
(a StatusNotifierWatcher with its host) and a launcher listening for counts, as a desktop
offers them. Everything the window asks or tells them is written to LOG, one JSON object a
line, so a test reads what the user would have seen:

  {"ready": true}                                  once every name is owned
  {"notify": {"summary", "body", "sound", "entry"}} a desktop notification
  {"tray": {"title"}}                              the tray item registered or changed its title
  {"launcher": COUNT}                              the launcher's badge count

  /usr/bin/python3 desktop_bus.py LOG

It runs on the bus of DBUS_SESSION_BUS_ADDRESS and ends with that bus."""

import json
import sys
from pathlib import Path

import gi

gi.require_version("Gio", "2.0")
from gi.repository import Gio, GLib  # noqa: E402

# The interfaces as the application's unit tests' fake bus declares them too.
FIXTURES = Path(__file__).resolve().parents[1] / "fixtures" / "desktop-bus"
NOTIFY_XML = (FIXTURES / "notifications.xml").read_text()
WATCHER_XML = (FIXTURES / "status-notifier-watcher.xml").read_text()

ITEM = "org.kde.StatusNotifierItem"
NAMES = ("org.freedesktop.Notifications", "org.kde.StatusNotifierWatcher")


class DesktopBus:
    def __init__(self, log_path):
        self.log = open(log_path, "a", buffering=1)
        self.loop = GLib.MainLoop()
        self.bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
        self.bus.set_exit_on_close(False)
        self.bus.connect("closed", lambda *_: self.loop.quit())
        self.next_id = 0
        self.items = []  # (bus name, object path) of every registered tray item
        self.owned = set()
        self.bus.register_object("/org/freedesktop/Notifications",
                                 Gio.DBusNodeInfo.new_for_xml(NOTIFY_XML).interfaces[0], self.notify_call)
        self.bus.register_object("/StatusNotifierWatcher",
                                 Gio.DBusNodeInfo.new_for_xml(WATCHER_XML).interfaces[0], self.watcher_call,
                                 self.watcher_property)
        self.bus.signal_subscribe(None, "com.canonical.Unity.LauncherEntry", "Update", None, None,
                                  Gio.DBusSignalFlags.NONE, self.launcher_update)
        for signal in ("NewTitle", "NewToolTip"):
            self.bus.signal_subscribe(None, ITEM, signal, None, None, Gio.DBusSignalFlags.NONE, self.item_changed)
        for name in NAMES:
            Gio.bus_own_name_on_connection(self.bus, name, Gio.BusNameOwnerFlags.NONE, self.acquired, self.lost)

    def write(self, record):
        self.log.write(json.dumps(record, ensure_ascii=False) + "\n")

    def acquired(self, _bus, name):
        self.owned.add(name)
        if len(self.owned) == len(NAMES):
            self.write({"ready": True})

    def lost(self, _bus, name):
        self.write({"error": f"the name {name} is taken"})
        self.loop.quit()

    def notify_call(self, _bus, _sender, _path, _iface, method, params, inv):
        if method == "Notify":
            _app, replaces, _icon, summary, body, _actions, hints, _timeout = params.unpack()
            self.write({"notify": {"summary": summary, "body": body, "sound": hints.get("sound-name", ""),
                                   "entry": hints.get("desktop-entry", "")}})
            self.next_id += 1
            inv.return_value(GLib.Variant("(u)", (replaces or self.next_id,)))
        elif method == "GetCapabilities":
            inv.return_value(GLib.Variant("(as)", (["body", "actions", "sound"],)))
        elif method == "GetServerInformation":
            inv.return_value(GLib.Variant("(ssss)", ("qm-e2e-desktop", "qm", "1.0", "1.2")))
        else:
            inv.return_value(None)

    def watcher_call(self, _bus, sender, _path, _iface, method, params, inv):
        if method == "RegisterStatusNotifierItem":
            (service,) = params.unpack()
            # an item names either its object path on the caller's connection or a bus name
            item = (sender, service) if service.startswith("/") else (service, "/StatusNotifierItem")
            self.items.append(item)
            self.read_title(*item)
        inv.return_value(None)

    def watcher_property(self, _bus, _sender, _path, _iface, name):
        if name == "IsStatusNotifierHostRegistered":
            return GLib.Variant("b", True)
        if name == "ProtocolVersion":
            return GLib.Variant("i", 0)
        return GLib.Variant("as", [f"{owner}{path}" for owner, path in self.items])

    def item_changed(self, _bus, sender, path, _iface, _signal, _params):
        self.read_title(sender, path)

    def read_title(self, owner, path):
        def done(bus, result):
            try:
                (value,) = bus.call_finish(result).unpack()
            except GLib.Error as e:
                self.write({"error": f"the tray item's title: {e.message}"})
                return
            self.write({"tray": {"title": value}})

        self.bus.call(owner, path, "org.freedesktop.DBus.Properties", "Get", GLib.Variant("(ss)", (ITEM, "Title")),
                      GLib.VariantType("(v)"), Gio.DBusCallFlags.NONE, 5000, None, done)

    def launcher_update(self, _bus, _sender, _path, _iface, _signal, params):
        _app, props = params.unpack()
        self.write({"launcher": props.get("count", 0)})


if __name__ == "__main__":
    DesktopBus(sys.argv[1]).loop.run()
