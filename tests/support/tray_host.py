#!/usr/bin/python3
"""A tray host for the script tests, as a desktop panel is one: the StatusNotifierWatcher, which records each item
that registers in the --items file (one "SERVICE OBJECT_PATH" a line), and a reader of an item's properties.

  tray_host.py serve --items FILE
  tray_host.py get FILE PROPERTY     # IconName, Status, Title; ToolTip prints the tooltip's title
  tray_host.py menu FILE             # the context menu's labels, one a line (separators as "-")
"""
import argparse, sys
from gi.repository import Gio, GLib

WATCHER = """
<node>
  <interface name="org.kde.StatusNotifierWatcher">
    <method name="RegisterStatusNotifierItem"><arg type="s" direction="in"/></method>
    <method name="RegisterStatusNotifierHost"><arg type="s" direction="in"/></method>
    <property name="RegisteredStatusNotifierItems" type="as" access="read"/>
    <property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
    <property name="ProtocolVersion" type="i" access="read"/>
    <signal name="StatusNotifierItemRegistered"><arg type="s"/></signal>
    <signal name="StatusNotifierHostRegistered"/>
  </interface>
</node>"""


def serve(items_file):
    bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    items = []

    def on_call(conn, sender, path, iface, method, params, invocation):
        if method == "RegisterStatusNotifierItem":
            name = params.unpack()[0]
            # An item names its object path (then it is the sender's) or its own bus name.
            service, objpath = (sender, name) if name.startswith("/") else (name, "/StatusNotifierItem")
            items.append(f"{service} {objpath}")
            with open(items_file, "w") as out:
                out.write("\n".join(items) + "\n")
            conn.emit_signal(None, "/StatusNotifierWatcher", "org.kde.StatusNotifierWatcher",
                             "StatusNotifierItemRegistered", GLib.Variant("(s)", (f"{service}{objpath}",)))
        invocation.return_value(None)

    def on_get(conn, sender, path, iface, prop):
        if prop == "RegisteredStatusNotifierItems":
            return GLib.Variant("as", [item.replace(" ", "") for item in items])
        if prop == "IsStatusNotifierHostRegistered":
            return GLib.Variant("b", True)
        return GLib.Variant("i", 0)

    node = Gio.DBusNodeInfo.new_for_xml(WATCHER)
    bus.register_object("/StatusNotifierWatcher", node.interfaces[0], on_call, on_get, None)
    Gio.bus_own_name_on_connection(bus, "org.kde.StatusNotifierWatcher", Gio.BusNameOwnerFlags.NONE,
                                   lambda *_: print("ready", flush=True), lambda *_: sys.exit("name taken"))
    GLib.MainLoop().run()


def item(items_file):
    with open(items_file) as lines:
        service, path = lines.read().split("\n")[-2].split(" ")
    return Gio.bus_get_sync(Gio.BusType.SESSION, None), service, path


def get(items_file, prop):
    bus, service, path = item(items_file)
    value = bus.call_sync(service, path, "org.freedesktop.DBus.Properties", "Get",
                          GLib.Variant("(ss)", ("org.kde.StatusNotifierItem", prop)), None, 0, 5000, None)
    value = value.unpack()[0]
    print(value[2] if prop == "ToolTip" else value)


def menu(items_file):
    bus, service, path = item(items_file)
    menu_path = bus.call_sync(service, path, "org.freedesktop.DBus.Properties", "Get",
                              GLib.Variant("(ss)", ("org.kde.StatusNotifierItem", "Menu")), None, 0, 5000,
                              None).unpack()[0]
    layout = bus.call_sync(service, menu_path, "com.canonical.dbusmenu", "GetLayout",
                           GLib.Variant("(iias)", (0, -1, [])), None, 0, 5000, None).unpack()[1]
    for child in layout[2]:
        props = child[1]
        if props.get("type") == "separator":
            print("-")
        elif props.get("visible", True):
            print(props.get("label", "").replace("&", "") + ("" if props.get("enabled", True) else " (off)"))


parser = argparse.ArgumentParser()
commands = parser.add_subparsers(dest="command", required=True)
command = commands.add_parser("serve")
command.add_argument("--items", required=True)
command = commands.add_parser("get")
command.add_argument("items")
command.add_argument("property")
command = commands.add_parser("menu")
command.add_argument("items")
args = parser.parse_args()
if args.command == "serve":
    serve(args.items)
elif args.command == "get":
    get(args.items, args.property)
else:
    menu(args.items)
