"""The program's own tables, as its helper program_tables prints them (built
beside the tests in the native build): what the live window shows is
compared with these rather than with a copy kept in the tests."""

import functools
import json
import os
import subprocess


@functools.lru_cache(maxsize=None)
def program_tables():
    out = subprocess.run([os.environ["VELMORA_PROGRAM_TABLES"]], capture_output=True, text=True,
                         timeout=60, check=True).stdout
    return json.loads(out)


def caption_colours():
    """{markup name: (red, green, blue)} the program draws each caption in."""
    return {c["markup"]: tuple(c["rgb"]) for c in program_tables()["palette"]}


def help_text():
    """The text of the help box, as the program holds it."""
    return program_tables()["help_text"]


def keys_held_back_text():
    """The text of the box that tells the player the desktop holds
    Velmora's keys back, as the program holds it."""
    return program_tables()["keys_held_back_text"]
