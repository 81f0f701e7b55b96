#include "single_copy.h"

#include <X11/Xlib.h>
#include <unistd.h>

#include <cstdio>

#include "x11_error_trap.h"

namespace velmora {
namespace {

constexpr char kComeForward[] = "_VELMORA_COME_FORWARD";

void SayOnStandardError(const char* what) { std::fprintf(stderr, "velmora: %s\n", what); }

}  // namespace

std::string SingleCopySelectionName() {
  return "_VELMORA_ONE_COPY_U" + std::to_string(getuid());
}

SingleCopy::SingleCopy(Display* display) : display_(display) {
  if (!display_) {
    SayOnStandardError("cannot open the X display, so cannot tell whether another copy is running");
    return;
  }
  selection_ = XInternAtom(display_, SingleCopySelectionName().c_str(), False);
  come_forward_ = XInternAtom(display_, kComeForward, False);
  // Never mapped: it only owns the selection and receives the requests.
  window_ = XCreateSimpleWindow(display_, DefaultRootWindow(display_), -1, -1, 1, 1, 0, 0, 0);
  first_copy_ = BecomeOwnerUnlessOwned();
  if (!first_copy_) {
    XDestroyWindow(display_, window_);
    window_ = 0;
  }
  XFlush(display_);
}

SingleCopy::~SingleCopy() {
  // The selection goes with the window.
  if (display_ && window_) {
    XDestroyWindow(display_, window_);
    XFlush(display_);
  }
}

bool SingleCopy::BecomeOwnerUnlessOwned() {
  // Two copies started at the same moment must not both see no owner and
  // both take the selection: the grab makes the look and the take one step.
  XGrabServer(display_);
  owner_ = XGetSelectionOwner(display_, selection_);
  if (owner_ == None) XSetSelectionOwner(display_, selection_, window_, CurrentTime);
  XUngrabServer(display_);
  if (owner_ != None) return false;
  if (XGetSelectionOwner(display_, selection_) != window_) {
    SayOnStandardError(
        "could not take the one-copy selection; another copy may start beside this one");
  }
  return true;
}

bool SingleCopy::AskRunningCopyToComeForward() {
  if (!display_ || owner_ == None) return false;
  XEvent event = {};
  event.xclient.type = ClientMessage;
  event.xclient.window = owner_;
  event.xclient.message_type = come_forward_;
  event.xclient.format = 32;
  bool failed;
  {
    // The running copy may have ended since we looked: its window is gone.
    XErrorTrap trap(display_);
    XSendEvent(display_, owner_, False, NoEventMask, &event);
    failed = trap.Failed();
  }
  if (failed) {
    SayOnStandardError(
        "another copy is running on this display but could not be reached (it may just have "
        "ended); start Velmora again");
  }
  return !failed;
}

bool SingleCopy::IsComeForwardRequest(const XEvent& event) const {
  if (!window_ || event.xany.window != window_) return false;
  if (event.type == SelectionClear) {
    SayOnStandardError("another program took the one-copy selection; a second copy may now start");
  }
  return event.type == ClientMessage && event.xclient.message_type == come_forward_;
}

}  // namespace velmora
