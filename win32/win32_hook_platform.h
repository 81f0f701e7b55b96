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

  // Asks for every keystroke of the desktop as raw input (WM_INPUT) at
  // `window`, even while it is in the background: the system's own view of
  // the keyboard, against which a hook the system dropped shows up.
  bool WatchKeyboardInput(HWND window);
  void StopWatchingKeyboardInput();
  // Called for each WM_INPUT with its message time.
  void NoteKeyboardInput(DWORD time) { last_input_time_ = time; }
  // Called for each WM_ACTIVATEAPP. While one of this program's windows is
  // the active one, the foreground is this program's and no other window can
  // be in front, so the watch need not ask the system ten times a second:
  // the system tells the program when it stops being active, before any
  // later timer message.
  void NoteOwnProgramActive(bool active) { own_program_active_ = active; }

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
  bool own_program_active_ = false;
};

}  // namespace velmora
