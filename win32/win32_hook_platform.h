// The Win32 side of the keyboard hook and the game-window watch: the only code
// that talks to the system's hook and foreground-window functions.
#pragma once

#include <windows.h>

#include <functional>
#include <utility>

#include "game_watch.h"
#include "system_hook.h"

namespace velmora {

class Win32HookPlatform final : public HookPlatform, public ForegroundPlatform {
 public:
  // owner: the window the failure message is modal to; may be null until the
  // main window exists.
  explicit Win32HookPlatform(HWND owner = nullptr) : owner_(owner) {}

  // before_message runs before the failure message's modal loop starts.
  void SetOwner(HWND owner, std::function<void()> before_message = nullptr) {
    owner_ = owner;
    before_message_ = std::move(before_message);
  }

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
  void ShowFailureMessage() override;

  WindowId ForegroundWindow() override;
  int ReadWindowTitle(WindowId window, char16_t* buffer, int max_count) override;
  bool RunsWithHigherRights(WindowId window) override;
  void ShowHigherRightsMessage() override;

 private:
  HWND owner_;
  std::function<void()> before_message_;
  std::uint32_t last_input_time_ = 0;
};

}  // namespace velmora
