#include "x11_error_trap.h"

namespace velmora {
namespace {

// The innermost trap: Xlib's handler is one per process, so traps nest as
// a stack on the one UI thread that talks to X.
XErrorTrap* g_current_trap = nullptr;

}  // namespace

XErrorTrap::XErrorTrap(Display* display)
    : display_(display), outer_(g_current_trap), previous_handler_(nullptr) {
  previous_handler_ = XSetErrorHandler(&XErrorTrap::Handle);
  g_current_trap = this;
}

XErrorTrap::~XErrorTrap() {
  if (display_ != nullptr) XSync(display_, False);
  g_current_trap = outer_;
  XSetErrorHandler(previous_handler_);
}

bool XErrorTrap::Failed() {
  if (display_ != nullptr) XSync(display_, False);
  return failed_;
}

int XErrorTrap::Handle(Display* display, XErrorEvent* error) {
  for (XErrorTrap* trap = g_current_trap; trap != nullptr; trap = trap->outer_) {
    if (trap->display_ == display) {
      trap->failed_ = true;
      return 0;
    }
  }
  // Not ours: whoever handled errors before decides.
  XErrorTrap* const outermost = [] {
    XErrorTrap* t = g_current_trap;
    while (t->outer_ != nullptr) t = t->outer_;
    return t;
  }();
  return outermost->previous_handler_ != nullptr ? outermost->previous_handler_(display, error)
                                                 : 0;
}

}  // namespace velmora
