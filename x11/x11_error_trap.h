// X errors caused by requests about other programs' windows, which may
// vanish between two calls. The default Xlib handler ends the program on
// the first BadWindow; inside a trap, errors on its display are only noted.
// Every request a backend makes runs inside one, so no error of an earlier
// request can still be on its way when a trap is set.
#pragma once

#include <X11/Xlib.h>

namespace velmora {

class XErrorTrap {
 public:
  explicit XErrorTrap(Display* display);
  // Waits for the replies (XSync) and puts the previous handler back.
  ~XErrorTrap();
  XErrorTrap(const XErrorTrap&) = delete;
  XErrorTrap& operator=(const XErrorTrap&) = delete;

  // Whether any request on the display has failed since the trap was set
  // (syncs first, so errors still on their way are counted).
  bool Failed();

 private:
  static int Handle(Display* display, XErrorEvent* error);

  Display* display_;
  XErrorTrap* outer_;
  int (*previous_handler_)(Display*, XErrorEvent*);
  bool failed_ = false;
};

}  // namespace velmora
