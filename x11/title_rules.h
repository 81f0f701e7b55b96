// Which X window counts as the foreground window, and its title as the
// shared game-window watch expects it: UTF-16 units, cut and filled like
// GetWindowTextW, so both builds cut a long title at the same place. Pure
// rules over the properties a source reads.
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

// The foreground window as ForegroundWindow finds it; `focus` is set to the
// raw input focus it came from, or nullopt when a window manager published
// the active window.
WindowId ForegroundAndFocus(WindowPropertySource& source, std::optional<WindowId>& focus);

// The window's whole title (_NET_WM_NAME, else WM_NAME), empty for none.
std::u16string WindowTitle(WindowPropertySource& source, WindowId window);

// Whether a window with this WM_CLASS (instance and class names) belongs to
// a program run by Wine: Wine names its windows after the program's file
// (`starbound.exe`), and Proton, Steam's Wine, after the game's Steam app
// (`steam_app_211820`), as the launchers Steam writes name them
// (StartupWMClass). Both parts are looked at, without regard to case.
bool RunsUnderWine(const std::string& instance, const std::string& wm_class);

// Malformed UTF-8 sequences become U+FFFD, one per bad byte.
std::u16string Utf8ToUtf16(const std::string& text);
std::u16string Latin1ToUtf16(const std::string& text);

}  // namespace velmora
