"""What both Enter-latency benchmarks (tests/e2e/enter_latency.py under Wine,
tests/e2e_x11/enter_latency.py on Linux) read from the stand-in game's
timing notes: when the Enter's release and the markup's last character
arrived."""

import re
import statistics

MARKUP = re.compile(r"\^([a-z]+);")
KEYSYMS = {"^": "asciicircum", ";": "semicolon"}


def times(path):
    """(microseconds, what) for each line the game noted; none before it
    noted any."""
    try:
        with open(path) as f:
            return [(int(t), what) for t, what in (line.split() for line in f if line.strip())]
    except FileNotFoundError:
        return []


def span_after(noted, start):
    """Milliseconds from the first Enter release among noted[start:] to the
    first ';' there (the markup's last character); negative when the markup
    came in before the game saw the release (on Windows the tool types from
    the low-level hook, before the release is passed on). None until both
    are noted."""
    release = next((t for t, what in noted[start:] if what == "release-enter"), None)
    last = next((t for t, what in noted[start:] if what == str(ord(";"))), None)
    return None if release is None or last is None else (last - release) / 1000.0


def spread(values):
    return "%.1f (%.1f-%.1f)" % (statistics.median(values), min(values), max(values))
