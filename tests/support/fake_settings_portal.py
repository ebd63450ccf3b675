"""The settings portal's appearance part on the session bus, for the app's dark-mode test: ReadOne, Read and
SettingChanged for org.freedesktop.appearance color-scheme. SIGUSR1 switches between dark (1) and light (2), as a
user switching the desktop's style. Prints "ready" once it owns the portal's name."""
import signal
import sys

import dbus
import dbus.service
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib

INTERFACE = "org.freedesktop.portal.Settings"
GROUP, KEY = "org.freedesktop.appearance", "color-scheme"


class Portal(dbus.service.Object):
    def __init__(self, bus, scheme):
        super().__init__(bus, "/org/freedesktop/portal/desktop")
        self.scheme = scheme

    def value(self, group, key):
        if (group, key) != (GROUP, KEY):
            raise dbus.exceptions.DBusException("no such setting", name="org.freedesktop.portal.Error.NotFound")
        return dbus.UInt32(self.scheme)

    @dbus.service.method(INTERFACE, in_signature="ss", out_signature="v")
    def ReadOne(self, group, key):
        return self.value(group, key)

    @dbus.service.method(INTERFACE, in_signature="ss", out_signature="v")
    def Read(self, group, key):
        return dbus.UInt32(self.value(group, key), variant_level=1)

    @dbus.service.signal(INTERFACE, signature="ssv")
    def SettingChanged(self, group, key, value):
        pass

    def switch(self):
        self.scheme = 2 if self.scheme == 1 else 1
        self.SettingChanged(GROUP, KEY, dbus.UInt32(self.scheme))
        return True


DBusGMainLoop(set_as_default=True)
bus = dbus.SessionBus()
name = dbus.service.BusName("org.freedesktop.portal.Desktop", bus, do_not_queue=True)
portal = Portal(bus, int(sys.argv[1]))
GLib.unix_signal_add(GLib.PRIORITY_DEFAULT, signal.SIGUSR1, portal.switch)
print("ready", flush=True)
GLib.MainLoop().run()
