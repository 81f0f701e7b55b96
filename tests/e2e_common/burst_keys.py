"""Keys sent through XTEST in one write to the X server, with the moment
they were sent on the machine's monotonic clock: what the Enter-latency
benchmarks type with. xdotool asks the server about the keyboard between
every two keys (its state, its map: some nine round trips a key), so keys
it types trail each other by a fraction of a millisecond on a quiet
machine and by more on a busy one; keys sent here leave together, as fast
as a keyboard can send them, and the time of their leaving is known.

    keyboard = BurstKeyboard(env)          # env["DISPLAY"]: the X display;
                                           # clock=WINE_GAME_CLOCK for Wine
    keys = keyboard.strokes("^red;")       # presses and releases, modifiers
                                           # included, from the current map
    sent = keyboard.release_enter(keys)    # Enter pressed, then its release
                                           # and `keys` in one write; the
                                           # microseconds just before it
    keyboard.close()
"""

import ctypes
import ctypes.util
import os
import time

# The keysym names of the characters that are not their own name.
_KEYSYM_NAMES = {"^": "asciicircum", ";": "semicolon", " ": "space"}
# The modifiers that reach each of a key's first four levels.
_LEVEL_MODIFIERS = ((), ("Shift_L",), ("ISO_Level3_Shift",), ("Shift_L", "ISO_Level3_Shift"))


# The clocks the stand-in games note times on: C++'s steady_clock on Linux
# reads CLOCK_MONOTONIC; Wine's performance counter reads CLOCK_MONOTONIC_RAW
# (the two part by however much the kernel has slewed the first since boot:
# some 190 ms on the machine this was written on).
LINUX_GAME_CLOCK = time.CLOCK_MONOTONIC
WINE_GAME_CLOCK = time.CLOCK_MONOTONIC_RAW


class BurstKeyboard:
    """`clock`: the clock the times returned are read on."""

    def __init__(self, env, clock=LINUX_GAME_CLOCK):
        self._clock = clock
        self._x11 = ctypes.cdll.LoadLibrary(ctypes.util.find_library("X11"))
        self._xtst = ctypes.cdll.LoadLibrary(ctypes.util.find_library("Xtst"))
        x11, xtst = self._x11, self._xtst
        x11.XOpenDisplay.restype = ctypes.c_void_p
        x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
        x11.XFlush.argtypes = [ctypes.c_void_p]
        x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        x11.XStringToKeysym.restype = ctypes.c_ulong
        x11.XStringToKeysym.argtypes = [ctypes.c_char_p]
        x11.XkbKeycodeToKeysym.restype = ctypes.c_ulong
        x11.XkbKeycodeToKeysym.argtypes = [ctypes.c_void_p, ctypes.c_ubyte, ctypes.c_int,
                                           ctypes.c_int]
        x11.XDisplayKeycodes.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_int),
                                         ctypes.POINTER(ctypes.c_int)]
        xtst.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int,
                                           ctypes.c_ulong]
        # Xlib reads XAUTHORITY from the process's environment.
        saved = os.environ.get("XAUTHORITY")
        os.environ["XAUTHORITY"] = env.get("XAUTHORITY", "")
        try:
            self._display = x11.XOpenDisplay(env["DISPLAY"].encode())
        finally:
            if saved is None:
                os.environ.pop("XAUTHORITY", None)
            else:
                os.environ["XAUTHORITY"] = saved
        if not self._display:
            raise RuntimeError("cannot open display %s" % env["DISPLAY"])

    def close(self):
        if self._display:
            self._x11.XCloseDisplay(self._display)
            self._display = None

    def _keysym(self, name):
        keysym = self._x11.XStringToKeysym(name.encode())
        if not keysym:
            raise ValueError("no keysym is named %r" % name)
        return keysym

    def _find(self, keysym):
        """(keycode, level) of the keysym in the keyboard's first group,
        the lowest level first."""
        low, high = ctypes.c_int(), ctypes.c_int()
        self._x11.XDisplayKeycodes(self._display, ctypes.byref(low), ctypes.byref(high))
        for level in range(len(_LEVEL_MODIFIERS)):
            for keycode in range(low.value, high.value + 1):
                if self._x11.XkbKeycodeToKeysym(self._display, keycode, 0, level) == keysym:
                    return keycode, level
        return None

    def keycode(self, name):
        """The keycode giving the keysym at its first level."""
        found = self._find(self._keysym(name))
        if found is None or found[1] != 0:
            raise ValueError("no key gives %s unmodified" % name)
        return found[0]

    def strokes(self, text):
        """(keycode, pressed) for each character of `text` as the current
        map types it, the Shift or AltGr it needs held around it."""
        events = []
        for character in text:
            name = _KEYSYM_NAMES.get(character, character)
            found = self._find(self._keysym(name))
            if found is None:
                raise ValueError("the keyboard's map has no key for %r" % character)
            keycode, level = found
            modifiers = [self.keycode(m) for m in _LEVEL_MODIFIERS[level]]
            events += [(m, True) for m in modifiers] + [(keycode, True), (keycode, False)]
            events += [(m, False) for m in reversed(modifiers)]
        return events

    def send(self, events):
        """Sends the events in one write; returns the microseconds just
        before it."""
        for keycode, pressed in events:
            self._xtst.XTestFakeKeyEvent(self._display, keycode, pressed, 0)
        sent = time.clock_gettime_ns(self._clock) // 1000
        self._x11.XFlush(self._display)
        return sent

    def release_enter(self, then=()):
        """Presses Enter and waits for the server to have it; then sends its
        release and the events `then` in one write, and returns the
        microseconds just before that write."""
        enter = self.keycode("Return")
        self._xtst.XTestFakeKeyEvent(self._display, enter, True, 0)
        self._x11.XSync(self._display, 0)
        return self.send([(enter, False)] + list(then))
