#include "x11_focus.h"

#include <QGuiApplication>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace velmora {
namespace {

bool WindowManagerRuns(Display* display) {
  const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", True);
  if (check == None) return false;
  Atom type = None;
  int format = 0;
  unsigned long count = 0;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  const int status = XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False,
                                        XA_WINDOW, &type, &format, &count, &after, &data);
  if (data) XFree(data);
  return status == Success && count == 1;
}

}  // namespace

void FocusWindowWithoutWindowManager(std::uintptr_t window) {
  const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  Display* display = x11 ? x11->display() : nullptr;
  if (!display || WindowManagerRuns(display)) return;
  XRaiseWindow(display, window);
  XSetInputFocus(display, window, RevertToParent, CurrentTime);
  XFlush(display);
}

}  // namespace velmora
