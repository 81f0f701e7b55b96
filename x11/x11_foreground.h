// The game-window watch's X backend: the foreground window and its title.
#pragma once

#include <memory>

#include "game_watch.h"

struct _XDisplay;

namespace velmora {

class X11PropertySource;
class X11Listening;
class KeptForeground;

class X11Foreground : public ForegroundPlatform {
 public:
  // Opens its own connection to $DISPLAY; without one there is never a
  // foreground window.
  X11Foreground();
  // Takes over the connection (null: none). Nothing else may read its
  // events: they are what keeps the answer current.
  explicit X11Foreground(_XDisplay* display);
  ~X11Foreground() override;
  X11Foreground(const X11Foreground&) = delete;
  X11Foreground& operator=(const X11Foreground&) = delete;

  // _NET_ACTIVE_WINDOW, else the top-level window holding the focus; 0 for
  // none. X errors from windows that vanish meanwhile are absorbed.
  // The answer and the foreground's title are kept from one call to the
  // next and read again only after the connection's events said they
  // changed: while nothing changes, neither call sends the server anything.
  WindowId ForegroundWindow() override;
  int ReadWindowTitle(WindowId window, char16_t* buffer, int max_count) override;

  // The connection's socket, for an event loop to watch (-1: none).
  int ConnectionFd() const;
  // From now on the event loop calls ReadEvents whenever ConnectionFd is
  // readable, so a call above looks only at the events Xlib already holds
  // and makes no system call while nothing changes.
  void WatchedByEventLoop() { watched_ = true; }
  // Reads what the server already sent (no request), if anything.
  void ReadEvents();

 private:
  void DispatchEvents();

  bool watched_ = false;

  _XDisplay* display_ = nullptr;
  std::unique_ptr<X11PropertySource> source_;
  std::unique_ptr<X11Listening> listening_;
  std::unique_ptr<KeptForeground> kept_;
};

}  // namespace velmora
