// The game-window watch: on each Timer1 tick, keeps the keyboard hook
// installed exactly while the foreground window's title contains the target
// fragment.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace velmora {

using WindowId = std::uintptr_t;  // 0 = no window

// Room for 254 characters and the terminating NUL.
inline constexpr int kTitleBufferLength = 255;

// <windows.h> maps GetWindowText to GetWindowTextW; without this the member
// would be renamed in every file that happens to include it first.
#pragma push_macro("GetWindowText")
#undef GetWindowText

class ForegroundPlatform {
 public:
  virtual ~ForegroundPlatform() = default;
  virtual WindowId GetForegroundWindow() = 0;
  // As GetWindowTextW: copies at most max_count - 1 UTF-16 units and a NUL,
  // leaves the rest of the buffer untouched, returns the units copied.
  virtual int GetWindowText(WindowId window, char16_t* buffer, int max_count) = 0;
};

#pragma pop_macro("GetWindowText")

class GameWindowWatch {
 public:
  explicit GameWindowWatch(ForegroundPlatform& platform) : platform_(platform) {}

  // One tick of Timer1 (the timer's own off/on is the window's business).
  // Calls SystemHook::StartKeyHook or SystemHook::StopKeyHook.
  void Tick(std::u16string_view target_title);

  WindowId ForegroundWnd = 0;
  std::array<char16_t, kTitleBufferLength> ForegroundTitle{};

 private:
  ForegroundPlatform& platform_;
};

// Whether the fragment lies wholly inside the buffer, compared exactly.
bool TitleContains(const std::array<char16_t, kTitleBufferLength>& title,
                   std::u16string_view fragment);

}  // namespace velmora
