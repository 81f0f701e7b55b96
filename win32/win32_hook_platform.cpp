#include "win32_hook_platform.h"

#include <cstddef>
#include <vector>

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

// A process's mandatory integrity level (low, medium, high, system). The
// system keeps input and hooks of a lower level from windows of a higher
// one. `denied` tells that the process's token could not even be read.
bool IntegrityLevel(HANDLE process, DWORD& level, bool& denied) {
  denied = false;
  HANDLE token = nullptr;
  if (!OpenProcessToken(process, TOKEN_QUERY, &token)) {
    denied = GetLastError() == ERROR_ACCESS_DENIED;
    return false;
  }
  DWORD size = 0;
  GetTokenInformation(token, TokenIntegrityLevel, nullptr, 0, &size);
  std::vector<unsigned char> buffer(size);
  bool read = size >= sizeof(TOKEN_MANDATORY_LABEL) &&
              GetTokenInformation(token, TokenIntegrityLevel, buffer.data(), size, &size);
  if (read) {
    const auto* label = reinterpret_cast<const TOKEN_MANDATORY_LABEL*>(buffer.data());
    const PSID sid = label->Label.Sid;
    const UCHAR count = *GetSidSubAuthorityCount(sid);
    read = count > 0;
    if (read) level = *GetSidSubAuthority(sid, static_cast<DWORD>(count - 1));
  }
  CloseHandle(token);
  return read;
}

}  // namespace

HookId Win32HookPlatform::InstallKeyboardHook() {
  // A low-level hook runs in this process, so it needs no DLL; the module
  // handle of the program itself satisfies the call.
  const HHOOK hook =
      SetWindowsHookExW(WH_KEYBOARD_LL, LowLevelKeyboardProc, GetModuleHandleW(nullptr), 0);
  if (hook != nullptr && owner_ != nullptr) {
    RAWINPUTDEVICE device = KeyboardDevice(RIDEV_INPUTSINK, owner_);
    RegisterRawInputDevices(&device, 1, sizeof device);
  }
  return reinterpret_cast<HookId>(hook);
}

RemoveResult Win32HookPlatform::RemoveHook(HookId hook) {
  RAWINPUTDEVICE device = KeyboardDevice(RIDEV_REMOVE, nullptr);
  RegisterRawInputDevices(&device, 1, sizeof device);
  if (UnhookWindowsHookEx(reinterpret_cast<HHOOK>(hook))) return RemoveResult::kRemoved;
  return GetLastError() == ERROR_INVALID_HOOK_HANDLE ? RemoveResult::kAlreadyGone
                                                     : RemoveResult::kFailed;
}

std::intptr_t Win32HookPlatform::CallNextHook(HookId hook, int nCode, std::uintptr_t wParam,
                                              std::intptr_t lParam) {
  return static_cast<std::intptr_t>(CallNextHookEx(reinterpret_cast<HHOOK>(hook), nCode,
                                                   static_cast<WPARAM>(wParam),
                                                   static_cast<LPARAM>(lParam)));
}

WindowId Win32HookPlatform::ForegroundWindow() {
  return reinterpret_cast<WindowId>(::GetForegroundWindow());
}

int Win32HookPlatform::ReadWindowTitle(WindowId window, char16_t* buffer, int max_count) {
  return GetWindowTextW(reinterpret_cast<HWND>(window), reinterpret_cast<wchar_t*>(buffer),
                        max_count);
}

bool Win32HookPlatform::RunsWithHigherRights(WindowId window) {
  DWORD process_id = 0;
  GetWindowThreadProcessId(reinterpret_cast<HWND>(window), &process_id);
  if (process_id == 0) return false;
  // Only on clear evidence: a process this one may not even look at, or a
  // higher level than its own. Anything else unknown is not worth a box.
  const HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, process_id);
  if (process == nullptr) return GetLastError() == ERROR_ACCESS_DENIED;
  DWORD theirs = 0;
  bool denied = false;
  const bool known = IntegrityLevel(process, theirs, denied);
  CloseHandle(process);
  if (denied) return true;
  DWORD ours = 0;
  bool own_denied = false;
  return known && IntegrityLevel(GetCurrentProcess(), ours, own_denied) && theirs > ours;
}

}  // namespace velmora
