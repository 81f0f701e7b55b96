// Which X window counts as the foreground window, and its title as the
// shared game-window watch expects it: UTF-16 units, cut and filled like
// GetWindowTextW, so both builds cut a long title at the same place.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "game_watch.h"

namespace velmora {

// X's "no window" and "PointerRoot" answers to the input focus query.
inline constexpr WindowId kFocusNone = 0;
inline constexpr WindowId kFocusPointerRoot = 1;

// A window's text property as stored on the server.
struct WindowText {
  enum class Encoding { kUtf8, kLatin1 };
  std::string bytes;
  Encoding encoding = Encoding::kUtf8;
};

// The X properties and queries the rules read. Any call may find the window
// gone (foreign windows vanish at any time): it then answers "absent".
class WindowPropertySource {
 public:
  virtual ~WindowPropertySource() = default;
  virtual WindowId Root() = 0;
  // The root's _NET_ACTIVE_WINDOW: nullopt when the property is not set
  // (no EWMH window manager), 0 when it says no window is active.
  virtual std::optional<WindowId> ActiveWindow() = 0;
  // The raw input focus: a window, kFocusNone or kFocusPointerRoot.
  virtual WindowId FocusedWindow() = 0;
  // nullopt when the window is gone.
  virtual std::optional<WindowId> Parent(WindowId window) = 0;
  // Whether a window manager marked the window as a managed client (WM_STATE).
  virtual bool HasWmState(WindowId window) = 0;
  // _NET_WM_NAME (UTF-8), nullopt when absent.
  virtual std::optional<std::string> NetWmName(WindowId window) = 0;
  // WM_NAME: STRING comes as Latin-1; COMPOUND_TEXT and UTF8_STRING the
  // source converts to UTF-8. nullopt when absent.
  virtual std::optional<WindowText> WmName(WindowId window) = 0;
};

// The active window when a window manager publishes one; otherwise the
// top-level window holding the input focus (the nearest managed client on
// the way up, else the root's child). 0 when there is none.
WindowId ForegroundWindow(WindowPropertySource& source);

// The window's title (_NET_WM_NAME, else WM_NAME) as GetWindowTextW gives
// it: at most max_count - 1 UTF-16 units and a NUL written, the rest of the
// buffer untouched; returns the units copied (0 for no window or no title).
int CopyWindowTitle(WindowPropertySource& source, WindowId window, char16_t* buffer,
                    int max_count);

// The same fill for a title already read.
int FillTitleBuffer(const std::u16string& title, char16_t* buffer, int max_count);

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

// Malformed UTF-8 sequences become U+FFFD, one per bad byte.
std::u16string Utf8ToUtf16(const std::string& text);
std::u16string Latin1ToUtf16(const std::string& text);

}  // namespace velmora
