"""The tool's main thread as Linux shows it in /proc, for the tests' waits
on what the tool has done: whether it has read everything sent to it and is
back waiting in its event loop, and how often its event loop has woken (each
timer tick is a wake). Works for the Linux program and for Velmora.exe under
Wine alike (a Wine program's first thread is its Windows main thread)."""

import ctypes
import fcntl
import os
import re
import struct
import termios

from waiting import wait_until

_libc = ctypes.CDLL(None, use_errno=True)
_SYS_PIDFD_GETFD = 438

# x86-64 system calls an event loop waits in: poll, select, epoll_wait,
# pselect6, ppoll, epoll_pwait, epoll_pwait2.
_WAITING_CALLS = {7, 23, 232, 270, 271, 281, 441}


class ToolProcess:
    def __init__(self, pid):
        self.pid = pid
        self._task = "/proc/%d/task/%d/" % (pid, pid)

    def wakes(self):
        """How many times the main thread has gone to sleep and woken."""
        with open(self._task + "status") as f:
            return int(re.search(r"^voluntary_ctxt_switches:\s+(\d+)", f.read(), re.M).group(1))

    def _in_event_loop(self):
        with open(self._task + "syscall") as f:
            first = f.read().split()[:1]
        return bool(first) and first[0].isdigit() and int(first[0]) in _WAITING_CALLS

    def _unread_bytes(self):
        """Bytes waiting in the process's sockets (its X connections), read
        through copies of its descriptors (pidfd_getfd): quick enough to
        fall between two of its wakes however busy the machine."""
        folder = "/proc/%d/fd" % self.pid
        total = 0
        pidfd = os.pidfd_open(self.pid)
        try:
            for name in os.listdir(folder):
                try:
                    if not os.readlink(os.path.join(folder, name)).startswith("socket:"):
                        continue
                except OSError:
                    continue  # closed meanwhile
                fd = _libc.syscall(_SYS_PIDFD_GETFD, pidfd, int(name), 0)
                if fd < 0:
                    continue
                try:
                    unread = fcntl.ioctl(fd, termios.FIONREAD, struct.pack("i", 0))
                    total += struct.unpack("i", unread)[0]
                except OSError:
                    pass  # a listening socket has no queue to read
                finally:
                    os.close(fd)
        finally:
            os.close(pidfd)
        return total

    def caught_up(self):
        """True when the main thread sleeps in its event loop with nothing
        unread and did not wake while this looked: all that was sent to it
        before the call has been handled."""
        before = self.wakes()
        return (self._in_event_loop() and self._unread_bytes() == 0 and
                self._in_event_loop() and self.wakes() == before)

    def wait_caught_up(self, timeout=20.0):
        wait_until(self.caught_up, timeout, "the tool to handle what it was sent")

    def wait_ticks(self, count=4, timeout=20.0):
        """Waits until the event loop has woken `count` times from now and
        then caught up. While the test sends the tool nothing those wakes are
        its 100 ms timer ticks, so its watch has looked at the window in
        front since the call, however busy the machine."""
        start = self.wakes()
        wait_until(lambda: self.wakes() >= start + count and self.caught_up(), timeout,
                   "%d wakes of the tool's event loop" % count)
