// The program's own X connection, beside the one Qt draws the window
// through. The key listener, the game-window watch, the keystroke sender and
// the one-copy selection all talk to the server through it, and what the
// server must have for them is asked once, when it opens: an extension
// cannot come or go while the server runs.
#pragma once

#include <functional>
#include <vector>

#include "requirements.h"

// Xlib's types, declared as Xlib does, so that this header stays free of
// Xlib's macros (which clash with Qt's names).
typedef struct _XDisplay Display;
typedef union _XEvent XEvent;

namespace velmora {

class X11Connection {
 public:
  // Opens $DISPLAY; IsOpen() says whether that worked.
  X11Connection();
  ~X11Connection();
  X11Connection(const X11Connection&) = delete;
  X11Connection& operator=(const X11Connection&) = delete;

  bool IsOpen() const { return display_ != nullptr; }
  Display* display() const { return display_; }
  // The socket, for the event loop to watch; -1 when not open.
  int Fd() const;

  // The first requirement the server lacks; kNone when it has them all (or
  // when there is no connection, which is said on its own).
  X11Requirement Missing() const { return missing_; }
  int xi_opcode() const { return xi_opcode_; }
  int xkb_event_type() const { return xkb_event_type_; }
  // The XInput id of the slave keyboard XTEST types through by default.
  int xtest_keyboard() const { return xtest_keyboard_; }

  // Every event read from now on is handed to each handler in turn; each
  // takes what is its own and leaves the rest. An extension's event comes
  // with its data already fetched (event.xcookie.data, null when it could
  // not be).
  using Handler = std::function<void(XEvent& event)>;
  void AddHandler(Handler handler);

  // Reads and hands out everything the server has sent. Call when Fd() is
  // readable.
  void DispatchEvents();
  // Hands out what Xlib already holds: the events it read off the socket
  // while waiting for a reply, which leave the socket with nothing to wake
  // the event loop for. Sends no request and makes no system call. Call
  // after anything that talked to the server outside DispatchEvents.
  void DispatchQueuedEvents();

 private:
  void Dispatch(XEvent& event);

  Display* display_ = nullptr;
  X11Requirement missing_ = X11Requirement::kNone;
  int xi_opcode_ = -1;
  int xkb_event_type_ = -1;
  int xtest_keyboard_ = -1;
  std::vector<Handler> handlers_;
};

}  // namespace velmora
