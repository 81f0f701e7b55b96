"""Debian roots the Linux packages are tried in, and processes run inside
them.

    minimal_root()         Debian 12 with only what every X11 desktop has
                           (minimal_root.sh, kept under build/ between runs)
    writable_copy(root)    the root as a copy to install into, leaving the
                           root itself untouched (an overlay, gone after)
    in_root(root, argv)    argv as a process inside the root
    root_env(**extra)      a plain environment for it
"""

import contextlib
import os
import shutil
import subprocess
import tempfile

from x11_session import REPO_ROOT

ROOT_CACHE = os.path.join(REPO_ROOT, "build", "debian-root")


def minimal_root():
    return subprocess.run([os.path.join(REPO_ROOT, "tests", "e2e_x11", "minimal_root.sh"),
                           ROOT_CACHE], check=True, capture_output=True, text=True,
                          timeout=900).stdout.strip()


@contextlib.contextmanager
def writable_copy(root):
    """The root with a fresh upper layer over it: what is installed goes
    there, under build/, and is dropped afterwards."""
    os.makedirs(ROOT_CACHE, exist_ok=True)
    folder = tempfile.mkdtemp(prefix="copy-", dir=ROOT_CACHE)
    upper, work, merged = (os.path.join(folder, name) for name in ("upper", "work", "root"))
    for path in (upper, work, merged):
        os.mkdir(path)
    subprocess.run(["mount", "-t", "overlay", "overlay", "-o",
                    "lowerdir=%s,upperdir=%s,workdir=%s" % (root, upper, work), merged],
                   check=True, timeout=30)
    try:
        yield merged
    finally:
        subprocess.run(["umount", merged], check=True, timeout=30)
        shutil.rmtree(folder)


def in_root(root, argv, folders=()):
    """argv as a process inside the root, with /proc, the X sockets of the
    machine and each of `folders` (absolute paths, at the same path inside)
    mounted for it alone (a mount namespace of its own, gone with the
    process)."""
    script = 'mount -t proc proc "$0/proc"'
    for folder in ("/tmp/.X11-unix",) + tuple(folders):
        script += ' && mkdir -p "$0%s" && mount --bind "%s" "$0%s"' % (folder, folder, folder)
    script += ' && exec chroot "$0" "$@"'
    return ["unshare", "--mount", "--propagation", "private", "sh", "-c", script, root] + argv


def root_env(**extra):
    env = {"PATH": "/usr/local/bin:/usr/bin:/bin:/usr/sbin:/sbin", "HOME": "/root", "LANG": "C.UTF-8"}
    env.update(extra)
    return env
