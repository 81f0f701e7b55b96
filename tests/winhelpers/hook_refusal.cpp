// Loaded by the probe into another program's process, through a
// WH_GETMESSAGE hook on its window's thread: from then on every
// SetWindowsHookExW that program's exe calls fails with ERROR_ACCESS_DENIED,
// as on a system whose security software refuses keyboard hooks. The exe's
// import of the function is pointed at a refusal here; the DLL pins itself
// in the process, so the pointer stays good after the probe lets go.

#include <windows.h>

#include <cstring>

#include "hook_refusal.h"
#include "window_thread_hook.h"

namespace {

HHOOK WINAPI RefusedSetWindowsHookExW(int, HOOKPROC, HINSTANCE, DWORD) {
  SetLastError(ERROR_ACCESS_DENIED);
  return nullptr;
}

// Points the exe's import of `dll`!`name` at `replacement`.
bool ReplaceImport(const char* dll, const char* name, void* replacement) {
  auto* base = reinterpret_cast<BYTE*>(GetModuleHandleW(nullptr));
  const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
  const IMAGE_DATA_DIRECTORY& imports =
      nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
  if (imports.VirtualAddress == 0) return false;
  for (auto* module = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(base + imports.VirtualAddress);
       module->Name != 0; ++module) {
    if (lstrcmpiA(reinterpret_cast<const char*>(base + module->Name), dll) != 0) continue;
    if (module->OriginalFirstThunk == 0) continue;
    auto* names = reinterpret_cast<IMAGE_THUNK_DATA*>(base + module->OriginalFirstThunk);
    auto* slots = reinterpret_cast<IMAGE_THUNK_DATA*>(base + module->FirstThunk);
    for (; names->u1.AddressOfData != 0; ++names, ++slots) {
      if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal)) continue;
      const auto* by_name =
          reinterpret_cast<const IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
      if (std::strcmp(reinterpret_cast<const char*>(by_name->Name), name) != 0) continue;
      DWORD old = 0;
      if (!VirtualProtect(&slots->u1.Function, sizeof slots->u1.Function, PAGE_READWRITE, &old)) {
        return false;
      }
      slots->u1.Function = reinterpret_cast<ULONG_PTR>(replacement);
      VirtualProtect(&slots->u1.Function, sizeof slots->u1.Function, old, &old);
      return true;
    }
  }
  return false;
}

}  // namespace

extern "C" __declspec(dllexport) LRESULT CALLBACK RefuseHooksHook(int code, WPARAM wparam,
                                                                  LPARAM lparam) {
  return AnswerInWindowThread(
      code, wparam, lparam, kRefuseHooksMessage, kHooksRefusedProperty, [](HWND) -> INT_PTR {
        HMODULE self = nullptr;
        GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_PIN,
                           reinterpret_cast<LPCWSTR>(&RefusedSetWindowsHookExW), &self);
        return ReplaceImport("user32.dll", "SetWindowsHookExW",
                             reinterpret_cast<void*>(&RefusedSetWindowsHookExW))
                   ? 1
                   : 2;
      });
}
