#include "x11_events.h"

#include <poll.h>

namespace velmora {

bool EventsWaiting(Display* display) {
  if (XEventsQueued(display, QueuedAlready) > 0) return true;
  pollfd socket{ConnectionNumber(display), POLLIN, 0};
  return poll(&socket, 1, 0) > 0;
}

}  // namespace velmora
