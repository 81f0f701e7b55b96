"""Stands in for systemd-localed on a private system bus: the object
org.freedesktop.locale1 whose X11Layout, X11Model, X11Variant and X11Options
mutter reads its keyboard layout from (as GNOME's settings daemon and the
login screen set it). Prints "ready" once the name is owned, and serves
until ended.

    locale1_standin.py LAYOUT [VARIANT]

The bus is the one DBUS_SYSTEM_BUS_ADDRESS names.
"""

import sys

import dbus
import dbus.mainloop.glib
import dbus.service
from gi.repository import GLib

INTERFACE = "org.freedesktop.locale1"
PROPERTIES = "org.freedesktop.DBus.Properties"


class Locale1(dbus.service.Object):
    def __init__(self, bus, layout, variant):
        super().__init__(bus, "/org/freedesktop/locale1")
        self.values = {
            "Locale": dbus.Array(["LANG=C.UTF-8"], signature="s"),
            "VConsoleKeymap": "", "VConsoleKeymapToggle": "",
            "X11Layout": layout, "X11Model": "pc105", "X11Variant": variant,
            "X11Options": "",
        }

    @dbus.service.method(PROPERTIES, in_signature="ss", out_signature="v")
    def Get(self, interface, name):
        return self.values[name]

    @dbus.service.method(PROPERTIES, in_signature="s", out_signature="a{sv}")
    def GetAll(self, interface):
        return dbus.Dictionary(self.values, signature="sv") if interface == INTERFACE else {}

    @dbus.service.signal(PROPERTIES, signature="sa{sv}as")
    def PropertiesChanged(self, interface, changed, invalidated):
        pass


def main():
    layout = sys.argv[1]
    variant = sys.argv[2] if len(sys.argv) > 2 else ""
    dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
    bus = dbus.SystemBus()
    name = dbus.service.BusName("org.freedesktop.locale1", bus)  # noqa: F841 (held)
    Locale1(bus, layout, variant)
    print("ready", flush=True)
    GLib.MainLoop().run()


if __name__ == "__main__":
    sys.exit(main())
