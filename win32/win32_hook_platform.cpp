#include "win32_hook_platform.h"

#include <cstddef>

#include "layout.h"

// Only the explicit W functions are used here; the macro would otherwise
// rename the override defined below.
#undef GetWindowText

namespace velmora {
namespace {

// SystemHook reads the event through its own mirror of the structure, so the
// two must agree byte for byte.
static_assert(sizeof(KeyEventRecord) == sizeof(KBDLLHOOKSTRUCT));
static_assert(offsetof(KeyEventRecord, vkCode) == offsetof(KBDLLHOOKSTRUCT, vkCode));
static_assert(offsetof(KeyEventRecord, scanCode) == offsetof(KBDLLHOOKSTRUCT, scanCode));
static_assert(offsetof(KeyEventRecord, flags) == offsetof(KBDLLHOOKSTRUCT, flags));
static_assert(offsetof(KeyEventRecord, time) == offsetof(KBDLLHOOKSTRUCT, time));
static_assert(offsetof(KeyEventRecord, dwExtraInfo) == offsetof(KBDLLHOOKSTRUCT, dwExtraInfo));

// Titles are handed over without conversion, which is only sound while both
// character types are UTF-16 units.
static_assert(sizeof(char16_t) == sizeof(wchar_t));

LRESULT CALLBACK LowLevelKeyboardProc(int nCode, WPARAM wParam, LPARAM lParam) {
  return static_cast<LRESULT>(SystemHook::KeyEventProc(
      nCode, static_cast<std::uintptr_t>(wParam), static_cast<std::intptr_t>(lParam)));
}

RAWINPUTDEVICE KeyboardDevice(DWORD flags, HWND target) {
  RAWINPUTDEVICE device{};
  device.usUsagePage = 0x01;  // generic desktop controls
  device.usUsage = 0x06;      // keyboard
  device.dwFlags = flags;
  device.hwndTarget = target;
  return device;
}

}  // namespace

HookId Win32HookPlatform::InstallKeyboardHook() {
  // A low-level hook runs in this process, so it needs no DLL; the module
  // handle of the program itself satisfies the call.
  const HHOOK hook =
      SetWindowsHookExW(WH_KEYBOARD_LL, LowLevelKeyboardProc, GetModuleHandleW(nullptr), 0);
  return reinterpret_cast<HookId>(hook);
}

RemoveResult Win32HookPlatform::RemoveHook(HookId hook) {
  if (UnhookWindowsHookEx(reinterpret_cast<HHOOK>(hook))) return RemoveResult::kRemoved;
  return GetLastError() == ERROR_INVALID_HOOK_HANDLE ? RemoveResult::kAlreadyGone
                                                     : RemoveResult::kFailed;
}

bool Win32HookPlatform::WatchKeyboardInput(HWND window) {
  RAWINPUTDEVICE device = KeyboardDevice(RIDEV_INPUTSINK, window);
  return RegisterRawInputDevices(&device, 1, sizeof device) != FALSE;
}

void Win32HookPlatform::StopWatchingKeyboardInput() {
  RAWINPUTDEVICE device = KeyboardDevice(RIDEV_REMOVE, nullptr);
  RegisterRawInputDevices(&device, 1, sizeof device);
}

std::intptr_t Win32HookPlatform::CallNextHook(HookId hook, int nCode, std::uintptr_t wParam,
                                              std::intptr_t lParam) {
  return static_cast<std::intptr_t>(CallNextHookEx(reinterpret_cast<HHOOK>(hook), nCode,
                                                   static_cast<WPARAM>(wParam),
                                                   static_cast<LPARAM>(lParam)));
}

void Win32HookPlatform::ShowFailureMessage() {
  if (before_message_) before_message_();
  MessageBoxW(owner_, kFailureMessageText, kFormCaption, MB_OK);
}

WindowId Win32HookPlatform::GetForegroundWindow() {
  if (own_program_active_ && owner_) return reinterpret_cast<WindowId>(owner_);
  return reinterpret_cast<WindowId>(::GetForegroundWindow());
}

int Win32HookPlatform::GetWindowText(WindowId window, char16_t* buffer, int max_count) {
  return GetWindowTextW(reinterpret_cast<HWND>(window), reinterpret_cast<wchar_t*>(buffer),
                        max_count);
}

}  // namespace velmora
