// A helper DLL that the probe loads into another program's process through
// a WH_GETMESSAGE hook on a window's thread, to ask something there that
// only that process can answer. The probe posts the DLL's registered
// message to the window until the DLL has left its answer on the window as
// a property, which other processes can read.
#pragma once

#include <windows.h>

// The body of such a DLL's hook procedure: for each `message` posted to a
// window of the thread, answer(window) runs there and its result (not 0)
// is left on the window as `property`.
template <typename Answer>
LRESULT AnswerInWindowThread(int code, WPARAM wparam, LPARAM lparam, const wchar_t* message,
                             const wchar_t* property, Answer answer) {
  const auto* msg = reinterpret_cast<const MSG*>(lparam);
  if (code == HC_ACTION && msg != nullptr && msg->message == RegisterWindowMessageW(message)) {
    SetPropW(msg->hwnd, property, reinterpret_cast<HANDLE>(answer(msg->hwnd)));
  }
  return CallNextHookEx(nullptr, code, wparam, lparam);
}
