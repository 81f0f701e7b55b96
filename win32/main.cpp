#include <windows.h>
#include <commctrl.h>

#include "form1.h"
#include "layout.h"

namespace {

// One copy per user session: two would both type, so one Enter would give
// two markups. "Local\" keeps other users' sessions out of it.
constexpr wchar_t kSingleCopyName[] = L"Local\\Quorrin.Velmora.SingleCopy";

void BringRunningCopyToFront() {
  // The first copy may still be starting and have no window yet; then
  // there is nothing to show, and this copy still leaves.
  HWND running = FindWindowW(velmora::kForm1ClassName, velmora::kFormCaption);
  if (!running) return;
  if (IsIconic(running)) ShowWindow(running, SW_RESTORE);
  SetForegroundWindow(running);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int show_command) {
  // Held until the process ends; the system releases it then.
  const HANDLE single_copy = CreateMutexW(nullptr, FALSE, kSingleCopyName);
  if (single_copy && GetLastError() == ERROR_ALREADY_EXISTS) {
    BringRunningCopyToFront();
    return 0;
  }

  INITCOMMONCONTROLSEX controls{};
  controls.dwSize = sizeof controls;
  controls.dwICC = ICC_STANDARD_CLASSES;
  InitCommonControlsEx(&controls);

  velmora::Form1 form(instance);
  return form.Run(show_command);
}
