#!/usr/bin/python3
"""A notification server on the session bus for the script tests: offers actions, records each Notify as one JSON
line in --log ({"id", "summary", "body", "actions"}). A test presses a notice's button with:
gdbus call --session -d org.freedesktop.Notifications -o /org/freedesktop/Notifications \\
  -m org.tidemark.FakeNotifications.Press ID KEY"""
import argparse, json, sys
from gi.repository import Gio, GLib

XML = """
<node>
  <interface name="org.freedesktop.Notifications">
    <method name="GetCapabilities"><arg type="as" direction="out"/></method>
    <method name="Notify">
      <arg type="s" direction="in"/><arg type="u" direction="in"/><arg type="s" direction="in"/>
      <arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="as" direction="in"/>
      <arg type="a{sv}" direction="in"/><arg type="i" direction="in"/><arg type="u" direction="out"/>
    </method>
    <method name="CloseNotification"><arg type="u" direction="in"/></method>
    <method name="GetServerInformation">
      <arg type="s" direction="out"/><arg type="s" direction="out"/><arg type="s" direction="out"/>
      <arg type="s" direction="out"/>
    </method>
    <signal name="ActionInvoked"><arg type="u"/><arg type="s"/></signal>
    <signal name="NotificationClosed"><arg type="u"/><arg type="u"/></signal>
  </interface>
  <interface name="org.tidemark.FakeNotifications">
    <method name="Press"><arg type="u" direction="in"/><arg type="s" direction="in"/></method>
  </interface>
</node>"""
PATH = "/org/freedesktop/Notifications"
parser = argparse.ArgumentParser()
parser.add_argument("--log", required=True)
args = parser.parse_args()
node = Gio.DBusNodeInfo.new_for_xml(XML)
bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
count = 0


def on_call(conn, sender, path, iface, method, params, invocation):
    global count
    if method == "GetCapabilities":
        invocation.return_value(GLib.Variant("(as)", (["body", "actions"],)))
    elif method == "Notify":
        app, _, icon, summary, body, actions, hints, timeout = params.unpack()
        count += 1
        with open(args.log, "a") as out:
            out.write(json.dumps({"id": count, "summary": summary, "body": body, "actions": actions},
                                 ensure_ascii=False) + "\n")
        invocation.return_value(GLib.Variant("(u)", (count,)))
    elif method == "GetServerInformation":
        invocation.return_value(GLib.Variant("(ssss)", ("fake", "tidemark", "1", "1.2")))
    elif method == "Press":
        notice, key = params.unpack()
        bus.emit_signal(None, PATH, "org.freedesktop.Notifications", "ActionInvoked",
                        GLib.Variant("(us)", (notice, key)))
        invocation.return_value(None)
    else:
        invocation.return_value(None)


for iface in node.interfaces:
    bus.register_object(PATH, iface, on_call, None, None)
Gio.bus_own_name_on_connection(bus, "org.freedesktop.Notifications", Gio.BusNameOwnerFlags.NONE,
                               lambda *_: print("ready", flush=True),
                               lambda *_: sys.exit("cannot own org.freedesktop.Notifications"))
GLib.MainLoop().run()
