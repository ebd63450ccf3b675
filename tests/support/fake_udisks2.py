#!/usr/bin/python3
"""A stand-in for UDisks2 on a private system bus, for the script tests: removable drives that each hold one file
system; Mount bind-mounts the drive's source folder under --roots, Unmount undoes it, PowerOff drops the drive.
Every call goes to --log as one line ("Mount NAME", "Unmount NAME", "PowerOff NAME").

  fake_udisks2.py --log FILE --roots DIR [--drive NAME=SOURCE]... [--mounted NAME=MOUNTPOINT]...

--drive: attached, not mounted (a station without an automounter); --mounted: mounted already (a desktop's).
A test attaches one more later with: gdbus call --system -d org.freedesktop.UDisks2 -o /org/freedesktop/UDisks2 \\
  -m org.tidemark.FakeUDisks2.Attach NAME SOURCE
"""
import argparse, os, subprocess, sys
from gi.repository import Gio, GLib

ROOT = "/org/freedesktop/UDisks2"
XML = """
<node>
  <interface name="org.freedesktop.DBus.ObjectManager">
    <method name="GetManagedObjects"><arg type="a{oa{sa{sv}}}" direction="out"/></method>
    <signal name="InterfacesAdded"><arg type="o"/><arg type="a{sa{sv}}"/></signal>
    <signal name="InterfacesRemoved"><arg type="o"/><arg type="as"/></signal>
  </interface>
  <interface name="org.tidemark.FakeUDisks2">
    <method name="Attach"><arg type="s" direction="in"/><arg type="s" direction="in"/></method>
  </interface>
  <interface name="org.freedesktop.UDisks2.Filesystem">
    <method name="Mount"><arg type="a{sv}" direction="in"/><arg type="s" direction="out"/></method>
    <method name="Unmount"><arg type="a{sv}" direction="in"/></method>
  </interface>
  <interface name="org.freedesktop.UDisks2.Drive">
    <method name="PowerOff"><arg type="a{sv}" direction="in"/></method>
  </interface>
</node>"""
node = Gio.DBusNodeInfo.new_for_xml(XML)
parser = argparse.ArgumentParser()
parser.add_argument("--log", required=True)
parser.add_argument("--roots", required=True)
parser.add_argument("--drive", action="append", default=[])
parser.add_argument("--mounted", action="append", default=[])
args = parser.parse_args()
bus = Gio.bus_get_sync(Gio.BusType.SYSTEM, None)
drives = {}  # name -> {"source": folder or None, "mount": mount point or None}
registrations = {}


def log(line):
    with open(args.log, "a") as out:
        out.write(line + "\n")


def block_path(name):
    return f"{ROOT}/block_devices/{name}"


def drive_path(name):
    return f"{ROOT}/drives/{name}"


def interfaces(name):
    mount = drives[name]["mount"]
    points = [mount.encode() + b"\0"] if mount else []
    block = {
        "org.freedesktop.UDisks2.Block": {
            "Drive": GLib.Variant("o", drive_path(name)),
            "HintIgnore": GLib.Variant("b", False),
            "HintSystem": GLib.Variant("b", False),
            "IdLabel": GLib.Variant("s", name),
        },
        "org.freedesktop.UDisks2.Filesystem": {"MountPoints": GLib.Variant("aay", points)},
    }
    drive = {"org.freedesktop.UDisks2.Drive": {"Removable": GLib.Variant("b", True),
                                                "CanPowerOff": GLib.Variant("b", True)}}
    return {block_path(name): block, drive_path(name): drive}


def error(invocation, name, text):
    invocation.return_dbus_error("org.freedesktop.UDisks2.Error." + name, text)


def on_call(conn, sender, path, iface, method, params, invocation):
    name = path.rsplit("/", 1)[-1]
    if method == "GetManagedObjects":
        objects = {}
        for each in drives:
            objects.update(interfaces(each))
        invocation.return_value(GLib.Variant("(a{oa{sa{sv}}})", (objects,)))
    elif method == "Attach":
        attach(*params.unpack())
        invocation.return_value(None)
    elif method == "Mount":
        log(f"Mount {name}")
        drive = drives[name]
        if drive["mount"]:
            return error(invocation, "AlreadyMounted", "already mounted")
        target = os.path.join(args.roots, name)
        os.makedirs(target, exist_ok=True)
        if subprocess.run(["mount", "--bind", drive["source"], target]).returncode != 0:
            return error(invocation, "Failed", "mount failed")
        drive["mount"] = target
        invocation.return_value(GLib.Variant("(s)", (target,)))
    elif method == "Unmount":
        log(f"Unmount {name}")
        drive = drives[name]
        if not drive["mount"]:
            return error(invocation, "NotMounted", "not mounted")
        result = subprocess.run(["umount", drive["mount"]], capture_output=True, text=True)
        if result.returncode != 0:
            busy = "busy" in result.stderr
            return error(invocation, "DeviceBusy" if busy else "Failed", result.stderr.strip())
        drive["mount"] = None
        invocation.return_value(None)
    elif method == "PowerOff":
        log(f"PowerOff {name}")
        invocation.return_value(None)
        detach(name)


def register(name):
    ids = []
    for path, ifaces in interfaces(name).items():
        for iface in ifaces:
            if node.lookup_interface(iface) is None:
                continue  # properties only
            ids.append(bus.register_object(path, node.lookup_interface(iface), on_call, None, None))
    registrations[name] = ids


def attach(name, source):
    drives[name] = {"source": source, "mount": None}
    register(name)
    for path, ifaces in interfaces(name).items():
        bus.emit_signal(None, ROOT, "org.freedesktop.DBus.ObjectManager", "InterfacesAdded",
                        GLib.Variant("(oa{sa{sv}})", (path, ifaces)))


def detach(name):
    for path, ifaces in interfaces(name).items():
        bus.emit_signal(None, ROOT, "org.freedesktop.DBus.ObjectManager", "InterfacesRemoved",
                        GLib.Variant("(oas)", (path, list(ifaces))))
    for each in registrations.pop(name):
        bus.unregister_object(each)
    del drives[name]


for entry in args.drive:
    name, source = entry.split("=", 1)
    drives[name] = {"source": source, "mount": None}
    register(name)
for entry in args.mounted:
    name, mount = entry.split("=", 1)
    drives[name] = {"source": None, "mount": mount}
    register(name)
for iface in ("org.freedesktop.DBus.ObjectManager", "org.tidemark.FakeUDisks2"):
    bus.register_object(ROOT, node.lookup_interface(iface), on_call, None, None)


def owned(*_):
    print("ready", flush=True)


Gio.bus_own_name_on_connection(bus, "org.freedesktop.UDisks2", Gio.BusNameOwnerFlags.NONE, owned,
                               lambda *_: sys.exit("cannot own org.freedesktop.UDisks2"))
GLib.MainLoop().run()
