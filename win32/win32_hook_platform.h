// The Win32 side of the keyboard hook and the game-window watch: the only code
// that talks to the system's hook and foreground-window functions.
#pragma once

#include <windows.h>

#include "game_watch.h"
#include "system_hook.h"

namespace velmora {

class Win32HookPlatform final : public HookPlatform, public ForegroundPlatform {
 public:
  // owner: the window that gets the raw input while the hook is in; set
  // once the main window exists.
  void SetOwner(HWND owner) { owner_ = owner; }

  // Called for each WM_INPUT with its message time.
  void NoteKeyboardInput(DWORD time) { last_input_time_ = time; }

  // While the hook is in, every keystroke of the desktop also comes to the
  // owner as raw input (WM_INPUT), even while it is in the background: the
  // system's own view of the keyboard, against which a hook the system
  // dropped shows up. Without the hook nothing is asked, so keys typed in
  // other programs never wake this one.
  HookId InstallKeyboardHook() override;
  RemoveResult RemoveHook(HookId hook) override;
  std::uint32_t LastKeyboardInputTime() override { return last_input_time_; }
  std::intptr_t CallNextHook(HookId hook, int nCode, std::uintptr_t wParam,
                             std::intptr_t lParam) override;

  WindowId ForegroundWindow() override;
  int ReadWindowTitle(WindowId window, char16_t* buffer, int max_count) override;
  bool RunsWithHigherRights(WindowId window) override;

 private:
  HWND owner_ = nullptr;
  std::uint32_t last_input_time_ = 0;
};

}  // namespace velmora
