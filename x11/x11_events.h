// Looking for events on an X connection without reading its socket in vain.
#pragma once

#include <X11/Xlib.h>

namespace velmora {

// Whether Xlib holds events or the server has sent something not yet read.
// One poll that finds nothing, where Xlib's own checks (XPending,
// XCheckTypedEvent) try to read the socket several times over; sends no
// request either way.
bool EventsWaiting(Display* display);

// Whether Xlib holds events: no system call. Enough where the event loop
// watches the socket and has what arrives read as soon as it arrives; what
// Xlib took off the socket while waiting for a reply sits only here.
bool EventsQueued(Display* display);

}  // namespace velmora
