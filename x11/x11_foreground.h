// The game-window watch's X backend: the foreground window and its title.
#pragma once

#include <memory>

#include "game_watch.h"
#include "x11_connection.h"

namespace velmora {

class X11PropertySource;
class X11Listening;
class KeptForeground;

class X11Foreground : public ForegroundPlatform {
 public:
  // Without an open connection there is never a foreground window.
  explicit X11Foreground(X11Connection& x);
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

  // Whether the foreground window belongs to a program run by Wine or
  // Proton (RunsUnderWine on its WM_CLASS). Read once per foreground window.
  bool ForegroundRunsUnderWine();

  // An event of the program's X connection: what it says changed is looked
  // up again on the next call above. After a raw key release (an Enter,
  // perhaps, whose check of the game in front comes next) everything is:
  // the events that say the focus moved since may still be on their way.
  void OnEvent(const XEvent& event);

 private:
  Display* display_ = nullptr;
  int xi_opcode_ = -1;
  std::unique_ptr<X11PropertySource> source_;
  std::unique_ptr<X11Listening> listening_;
  std::unique_ptr<KeptForeground> kept_;
  WindowId class_read_for_ = 0;
  bool under_wine_ = false;
};

}  // namespace velmora
