#include "x11_events.h"

#include <poll.h>

namespace velmora {

bool EventsWaiting(Display* display) {
  if (EventsQueued(display)) return true;
  pollfd socket{ConnectionNumber(display), POLLIN, 0};
  return poll(&socket, 1, 0) > 0;
}

bool EventsQueued(Display* display) { return XEventsQueued(display, QueuedAlready) > 0; }

}  // namespace velmora
