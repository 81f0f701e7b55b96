// The game-window watch's X backend: the foreground window and its title.
#pragma once

#include <memory>

#include "game_watch.h"

struct _XDisplay;

namespace velmora {

class X11PropertySource;

#pragma push_macro("GetWindowText")
#undef GetWindowText

class X11Foreground : public ForegroundPlatform {
 public:
  // Opens its own connection to $DISPLAY; without one there is never a
  // foreground window.
  X11Foreground();
  ~X11Foreground() override;
  X11Foreground(const X11Foreground&) = delete;
  X11Foreground& operator=(const X11Foreground&) = delete;

  // _NET_ACTIVE_WINDOW, else the top-level window holding the focus; 0 for
  // none. X errors from windows that vanish meanwhile are absorbed.
  WindowId GetForegroundWindow() override;
  int GetWindowText(WindowId window, char16_t* buffer, int max_count) override;

 private:
  _XDisplay* display_ = nullptr;
  std::unique_ptr<X11PropertySource> source_;
};

#pragma pop_macro("GetWindowText")

}  // namespace velmora
