"""What both Enter-latency benchmarks (tests/e2e/enter_latency.py under Wine,
tests/e2e_x11/enter_latency.py on Linux) read from the stand-in game's
timing notes: when the Enter's release and the markup's last character
arrived, beside when the release was sent to the X server (burst_keys.py,
on the game's clock)."""

import re
import statistics

from waiting import wait_until

MARKUP = re.compile(r"\^([a-z]+);")


def times(path):
    """(microseconds, what) for each line the game noted; none before it
    noted any."""
    try:
        with open(path) as f:
            return [(int(t), what) for t, what in (line.split() for line in f if line.strip())]
    except FileNotFoundError:
        return []


def last_character(noted, start):
    """Microseconds at which the first ';' among noted[start:] (the
    markup's last character) arrived; None until it has."""
    return next((t for t, what in noted[start:] if what == str(ord(";"))), None)


def release_seen(noted, start):
    """Microseconds at which the game read the first Enter release among
    noted[start:]; None until it has."""
    return next((t for t, what in noted[start:] if what == "release-enter"), None)


def spans_from(noted, start, sent):
    """Milliseconds from `sent` (microseconds on the game's clock: the
    Enter's release leaving for the X server) to the markup's last
    character and to the game's reading of the release, among
    noted[start:]; None until both are noted."""
    last, release = last_character(noted, start), release_seen(noted, start)
    if last is None or release is None:
        return None
    return (last - sent) / 1000.0, (release - sent) / 1000.0


def timed(path, send):
    """Calls send(), which sends an Enter's release (and perhaps keys after
    it) and returns when it left on the game's clock; waits for the game's
    notes and returns spans_from for them."""
    start = len(times(path))
    sent = send()
    return wait_until(lambda: spans_from(times(path), start, sent), 10,
                      "the game's notes of the release and the markup's last character")


def spread(values):
    return "%.1f (%.1f-%.1f)" % (statistics.median(values), min(values), max(values))


def report(name, spans):
    """Prints one layout's figures; `spans` maps "with" and "without" to
    the spans_from of each round, in order."""
    last = {k: [s[0] for s in v] for k, v in spans.items()}
    release = {k: [s[1] for s in v] for k, v in spans.items()}
    print("  %s: without the tool %s, with it %s, difference %s"
          % (name, spread(last["without"]), spread(last["with"]),
             spread([w - wo for w, wo in zip(last["with"], last["without"])])))
    print("  %s  (the game read the release at: without %s, with %s)"
          % (" " * len(name), spread(release["without"]), spread(release["with"])), flush=True)
