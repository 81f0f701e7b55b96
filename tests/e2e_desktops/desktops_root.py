"""The Debian testing root that holds today's desktops, and the packages a
session runs, as a root's dpkg (or the machine's) says.

    current_desktops_root()   the root's folder; made on the first call ever
                              (minutes of downloads, current_desktops_root.sh)
                              and kept outside the checkout, at once after that
    installed(names, root="") "package version, ..." of those packages
"""

import functools
import os
import subprocess

ROOT_SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)),
                           "current_desktops_root.sh")


@functools.lru_cache(maxsize=None)
def current_desktops_root():
    result = subprocess.run(["bash", ROOT_SCRIPT], capture_output=True, text=True, timeout=3600)
    if result.returncode != 0:
        raise RuntimeError("current_desktops_root.sh failed: %s" % result.stderr[-3000:])
    return result.stdout.strip()


def installed(names, root=""):
    out = subprocess.run(["dpkg-query", "--admindir=%s/var/lib/dpkg" % root, "-W",
                          "-f", "${Package} ${Version}, "] + list(names),
                         capture_output=True, text=True, timeout=30).stdout
    return out.rstrip(", ")
