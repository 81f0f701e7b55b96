// The game-window watch: on each Timer1 tick, keeps the keyboard hook
// installed exactly while the foreground window's title contains the target
// fragment.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "key_source.h"

namespace velmora {

using WindowId = std::uintptr_t;  // 0 = no window

// What the user is told, once for each game window, when the game's process
// has higher rights than the tool's: the system then keeps the tool's hook
// and keystrokes away from it, and nothing would be typed.
inline constexpr wchar_t kHigherRightsMessageText[] =
    L"游戏正以比本工具更高的权限运行（例如以管理员身份运行），"
    L"本工具看不到游戏里的按键，也无法向游戏输入颜色代码。\r\n"
    L"请用相同的方式启动游戏和本工具：都以管理员身份运行，或都正常启动。";

// Room for 254 characters and the terminating NUL.
inline constexpr int kTitleBufferLength = 255;

class ForegroundPlatform {
 public:
  virtual ~ForegroundPlatform() = default;
  virtual WindowId ForegroundWindow() = 0;
  // As GetWindowTextW: copies at most max_count - 1 UTF-16 units and a NUL,
  // leaves the rest of the buffer untouched, returns the units copied.
  virtual int ReadWindowTitle(WindowId window, char16_t* buffer, int max_count) = 0;
  // Whether the window's process has higher rights than this program's
  // (on Windows a higher integrity level, as a game started as
  // administrator). Platforms with no such barrier between programs keep
  // this default: never.
  virtual bool RunsWithHigherRights(WindowId /*window*/) { return false; }
};

class GameWindowWatch {
 public:
  GameWindowWatch(ForegroundPlatform& platform, KeySource& keys)
      : platform_(platform), keys_(keys) {}

  // One tick of Timer1 (the timer's own off/on is the window's business).
  // Starts or stops the key source (on Windows SystemHook's StartKeyHook or
  // StopKeyHook), and starts anew a source that looks lost. The first
  // time a game window is in front, asks whether its process has higher
  // rights.
  void Tick(std::u16string_view target_title);

  // Whether a game window with higher rights than the tool's came to the
  // front since the last call: the window then tells the user
  // (kHigherRightsMessageText), once for each game window.
  bool TakeHigherRights();

  // Whether the window in front now has the fragment in its title, asked
  // of the platform afresh; the tick's fields are left alone.
  bool GameInFront(std::u16string_view target_title);

  WindowId ForegroundWnd = 0;
  std::array<char16_t, kTitleBufferLength> ForegroundTitle{};

 private:
  void CheckRightsOf(WindowId game_window);

  ForegroundPlatform& platform_;
  KeySource& keys_;
  // The game windows whose rights were asked: each asked once, not on each
  // tick, and told about once. A player has one game window at a time, and
  // a few over a session.
  std::vector<WindowId> rights_checked_;
  bool higher_rights_ = false;
};

// Whether the fragment lies wholly inside the buffer, compared exactly.
bool TitleContains(const std::array<char16_t, kTitleBufferLength>& title,
                   std::u16string_view fragment);

}  // namespace velmora
