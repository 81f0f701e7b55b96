// A second program with a low-level keyboard hook of its own that blocks one
// key everywhere, as a key remapper or a hotkey tool does.
//   key_blocker.exe VIRTUAL_KEY READY_FILE
// VIRTUAL_KEY in C notation (0x42 is B). READY_FILE is created once the hook
// is installed; the program runs until it is ended.
#include <windows.h>
#include <shellapi.h>

#include <cwchar>

namespace {

DWORD g_blocked_key = 0;
HHOOK g_hook = nullptr;

LRESULT CALLBACK BlockingHook(int code, WPARAM message, LPARAM event) {
  if (code == HC_ACTION &&
      reinterpret_cast<const KBDLLHOOKSTRUCT*>(event)->vkCode == g_blocked_key) {
    return 1;  // neither the next hooks nor any window gets it
  }
  return CallNextHookEx(g_hook, code, message, event);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
  int argc = 0;
  LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  if (argv == nullptr || argc < 3) return 2;
  g_blocked_key = static_cast<DWORD>(std::wcstoul(argv[1], nullptr, 0));
  g_hook = SetWindowsHookExW(WH_KEYBOARD_LL, BlockingHook, instance, 0);
  if (g_hook == nullptr) return 1;
  const HANDLE ready = CreateFileW(argv[2], GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                   FILE_ATTRIBUTE_NORMAL, nullptr);
  if (ready != INVALID_HANDLE_VALUE) CloseHandle(ready);
  LocalFree(argv);
  // The system calls a low-level hook through this thread's message queue.
  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) DispatchMessageW(&msg);
  UnhookWindowsHookEx(g_hook);
  return 0;
}
