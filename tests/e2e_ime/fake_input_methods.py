"""Stands in for the input methods on a D-Bus session bus, as the probe
sees them: fcitx5's controller answering State with a given number (or
never answering), IBus's name owned. Prints "ready" once its names are
owned, and serves until ended. With --questions, each State asked adds a
line to FILE.

    fake_input_methods.py [--fcitx5 STATE | --fcitx5-silent] [--ibus] [--questions FILE]
"""

import argparse
import sys

import dbus
import dbus.mainloop.glib
import dbus.service
from gi.repository import GLib


class Controller(dbus.service.Object):
    def __init__(self, bus, state, questions):
        super().__init__(bus, "/controller")
        self.state = state
        self.questions = questions

    @dbus.service.method("org.fcitx.Fcitx.Controller1", out_signature="i",
                         async_callbacks=("reply", "error"))
    def State(self, reply, error):
        if self.questions:
            with open(self.questions, "a") as f:
                f.write("State\n")
        if self.state is not None:
            reply(self.state)
        # else: never answers, as a hung input method


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--fcitx5", type=int)
    parser.add_argument("--fcitx5-silent", action="store_true")
    parser.add_argument("--ibus", action="store_true")
    parser.add_argument("--questions")
    args = parser.parse_args()
    dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    names = []
    if args.fcitx5 is not None or args.fcitx5_silent:
        names.append(dbus.service.BusName("org.fcitx.Fcitx5", bus))
        Controller(bus, args.fcitx5, args.questions)
    if args.ibus:
        names.append(dbus.service.BusName("org.freedesktop.IBus", bus))
    print("ready", flush=True)
    GLib.MainLoop().run()


if __name__ == "__main__":
    sys.exit(main())
