#include "x11_events.h"

#include <poll.h>

namespace velmora {

bool EventsWaiting(Display* display) {
  if (EventsQueued(display)) return true;
  pollfd socket{ConnectionNumber(display), POLLIN, 0};
  return poll(&socket, 1, 0) > 0;
}

// The queue's length as Xlib keeps it, read without taking the display's
// lock: each connection is used by one thread only, and an idle tick then
// touches one word of it.
bool EventsQueued(Display* display) { return QLength(display) > 0; }

}  // namespace velmora
