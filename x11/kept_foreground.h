// The foreground window and its title as the X backend keeps them between
// watch ticks: current by the X events that say they changed, so a tick that
// finds nothing new asks the server nothing. Pure logic over a property
// source and a listening, so it runs in unit tests without a server.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "title_rules.h"

namespace velmora {

// The foreground window and its title, kept current by the X events that
// say they changed, so a watch tick that finds nothing new asks the server
// nothing. The backend turns events into the calls below; the answer is
// read again only once one of them marked it stale.
class KeptForeground {
 public:
  // What is listened to on a window; the backend maps these to event masks.
  enum Interest : unsigned {
    kNothing = 0,
    kTitle = 1,      // its _NET_WM_NAME and WM_NAME changing
    kFocus = 2,      // the focus leaving it (or moving inside it)
    kStructure = 4,  // its destruction, unmapping and reparenting
  };
  class Listening {
   public:
    virtual ~Listening() = default;
    // Replaces what the connection hears of the window (kNothing to stop).
    virtual void Listen(WindowId window, unsigned interests) = 0;
  };

  // The root's own selection (its properties and focus changes to and
  // from it) is the backend's, made once.
  KeptForeground(WindowPropertySource& source, Listening& listening)
      : source_(source), listening_(listening) {}

  // The root's _NET_ACTIVE_WINDOW was set, changed or deleted.
  void ActiveWindowChanged() { stale_ = true; }
  // A focus event on the root or on a listened window.
  void FocusChanged() { stale_ = true; }
  // _NET_WM_NAME or WM_NAME changed on the window.
  void TitleChanged(WindowId window);
  // The window was destroyed; it is no longer listened to.
  void WindowGone(WindowId window);
  // Unmapped or reparented: which top-level holds the focus may differ.
  void WindowMoved(WindowId window);

  // Whether the next Foreground() reads anything from the server.
  bool Stale() const { return stale_ || title_stale_; }
  // As ForegroundWindow, read again only when stale.
  WindowId Foreground();
  // As CopyWindowTitle; the kept title when the window is the foreground.
  int CopyTitle(WindowId window, char16_t* buffer, int max_count);

 private:
  void Refresh();
  void ListenTo(WindowId foreground, WindowId focus);

  WindowPropertySource& source_;
  Listening& listening_;
  bool stale_ = true;
  bool title_stale_ = true;
  WindowId foreground_ = 0;
  std::u16string title_;
  // The windows listened to, with what is heard of each.
  std::vector<std::pair<WindowId, unsigned>> listened_;
};

}  // namespace velmora
