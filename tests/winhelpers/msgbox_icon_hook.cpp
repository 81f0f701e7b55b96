// Loaded by the probe into the process that shows a message box, through a
// WH_GETMESSAGE hook on the box's thread. Icon handles belong to their
// process (under Wine each process loads the system icons anew), so the
// box's icon control is asked for its icon (STM_GETICON) there, and the
// answer is compared with the system icons there too. The result is left on
// the box as a window property, which other processes can read.

#include <windows.h>

#include "msgbox_icon_hook.h"
#include "window_thread_hook.h"

namespace {

// 1 + the index in kMsgBoxIcons, kIconNone or kIconOther.
INT_PTR IconCode(HICON icon) {
  if (icon == nullptr) return kIconNone;
  for (int i = 0; i < kMsgBoxIconCount; ++i) {
    if (icon == LoadIconW(nullptr, kMsgBoxIcons[i])) return i + 1;
  }
  return kIconOther;
}

BOOL CALLBACK FindIcon(HWND child, LPARAM param) {
  if ((GetWindowLongW(child, GWL_STYLE) & SS_TYPEMASK) != SS_ICON) return TRUE;
  const auto icon = reinterpret_cast<HICON>(SendMessageW(child, STM_GETICON, 0, 0));
  // Wine keeps an empty icon control in every message box.
  if (icon == nullptr) return TRUE;
  *reinterpret_cast<HICON*>(param) = icon;
  return FALSE;
}

}  // namespace

extern "C" __declspec(dllexport) LRESULT CALLBACK MsgBoxIconHook(int code, WPARAM wparam,
                                                                 LPARAM lparam) {
  return AnswerInWindowThread(code, wparam, lparam, kAskIconMessage, kIconProperty, [](HWND box) {
    HICON icon = nullptr;
    EnumChildWindows(box, &FindIcon, reinterpret_cast<LPARAM>(&icon));
    return IconCode(icon);
  });
}
