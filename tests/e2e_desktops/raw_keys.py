"""Raw X keycodes sent through XTEST on a chosen keyboard device, and a
keycode bound to a keysym on one device's own map: what the desktop tests
measure the road of a key with, below what xdotool offers.

    press_keycode(env, keycode, device=None)   a press and a release of the
        keycode, on the XTEST keyboard (device None: XTestFakeKeyEvent) or
        on the device with that XInput id (XTestFakeDeviceKeyEvent)
    bind_keycode(session, device, keycode, keysym)   the device's map with
        the keycode giving keysym at its first level (xkbcomp, read and
        written back), as a program binds a spare keycode
    empty_keycodes(session, device)   keycodes the device's map leaves
        without a symbol, highest first
"""

import ctypes
import ctypes.util
import os
import re
import tempfile


class _Display:
    def __init__(self, env):
        self.x11 = ctypes.cdll.LoadLibrary(ctypes.util.find_library("X11"))
        self.xtst = ctypes.cdll.LoadLibrary(ctypes.util.find_library("Xtst"))
        self.xi = ctypes.cdll.LoadLibrary(ctypes.util.find_library("Xi"))
        self.x11.XOpenDisplay.restype = ctypes.c_void_p
        self.x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self.x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        self.x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
        self.xtst.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int,
                                                ctypes.c_ulong]
        self.xtst.XTestFakeDeviceKeyEvent.argtypes = [
            ctypes.c_void_p, ctypes.c_void_p, ctypes.c_uint, ctypes.c_int,
            ctypes.c_void_p, ctypes.c_int, ctypes.c_ulong]
        self.xi.XOpenDevice.restype = ctypes.c_void_p
        self.xi.XOpenDevice.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        self.xi.XCloseDevice.argtypes = [ctypes.c_void_p, ctypes.c_void_p]
        # Xlib reads XAUTHORITY from the environment.
        saved = {k: os.environ.get(k) for k in ("DISPLAY", "XAUTHORITY")}
        os.environ["XAUTHORITY"] = env.get("XAUTHORITY", "")
        try:
            self.display = self.x11.XOpenDisplay(env["DISPLAY"].encode())
        finally:
            for k, v in saved.items():
                if v is None:
                    os.environ.pop(k, None)
                else:
                    os.environ[k] = v
        if not self.display:
            raise RuntimeError("cannot open display %s" % env["DISPLAY"])

    def close(self):
        self.x11.XCloseDisplay(self.display)


def press_keycode(env, keycode, device=None, presses=(True, False)):
    d = _Display(env)
    try:
        if device is None:
            for press in presses:
                d.xtst.XTestFakeKeyEvent(d.display, keycode, press, 0)
        else:
            opened = d.xi.XOpenDevice(d.display, device)
            if not opened:
                raise RuntimeError("cannot open device %d" % device)
            for press in presses:
                d.xtst.XTestFakeDeviceKeyEvent(d.display, opened, keycode, press, None, 0, 0)
            d.xi.XCloseDevice(d.display, opened)
        d.x11.XSync(d.display, 0)
    finally:
        d.close()


def _keymap(session, device):
    return session.run(["xkbcomp", "-i", str(device), "-xkb", session.env["DISPLAY"], "-"])


def empty_keycodes(session, device):
    text = _keymap(session, device)
    names = dict((int(code), name) for name, code in
                 re.findall(r"^\s*<(\w+)>\s*=\s*(\d+);", text, re.M))
    with_symbols = set(re.findall(r"^\s*key <(\w+)>", text, re.M))
    return [code for code in range(255, 7, -1)
            if code not in names or names[code] not in with_symbols]


def bind_keycode(session, device, keycode, keysym):
    text = _keymap(session, device)
    names = dict((int(code), name) for name, code in
                 re.findall(r"^\s*<(\w+)>\s*=\s*(\d+);", text, re.M))
    if keycode not in names:
        raise AssertionError("keycode %d has no name in the map" % keycode)
    name = names[keycode]
    key = "    key <%s> { [ %s ] };\n" % (name, keysym)
    # The symbols section ends with the map's last "};".
    symbols = text.index("xkb_symbols")
    end = text.index("\n};", symbols)
    text = text[:end + 1] + key + text[end + 1:]
    with tempfile.NamedTemporaryFile("w", suffix=".xkb", delete=False) as f:
        f.write(text)
    try:
        session.run(["xkbcomp", "-w", "0", "-i", str(device), f.name, session.env["DISPLAY"]])
    finally:
        os.unlink(f.name)
