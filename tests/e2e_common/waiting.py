"""The one way the end-to-end tests wait: for a condition, with a deadline."""

import time


class WaitTimeout(TimeoutError, AssertionError):
    """A condition that did not come in time: a TimeoutError for the
    harnesses and an AssertionError (a failure of the program) for tests."""


def wait_until(condition, timeout=10.0, what=None, interval=0.05):
    """Calls condition until it returns something true and returns that;
    raises WaitTimeout naming `what` once `timeout` seconds have passed.
    Exceptions from the condition propagate."""
    deadline = time.monotonic() + timeout
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() >= deadline:
            raise WaitTimeout("timed out after %.1f s waiting for %s"
                              % (timeout, what or getattr(condition, "__name__", "condition")))
        time.sleep(interval)


def wait_until_or_none(condition, timeout):
    """wait_until, but None where the condition did not come in time."""
    try:
        return wait_until(condition, timeout)
    except WaitTimeout:
        return None
