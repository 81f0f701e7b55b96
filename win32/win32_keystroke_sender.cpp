#include "win32_keystroke_sender.h"

#include <windows.h>

#include <vector>

#include "keystroke_script.h"

namespace velmora {

void Win32KeystrokeSender::SendKeys(const std::string& script, bool /*wait*/) {
  const KeystrokeChars keys = ReadKeystrokeScript(script);
  if (!keys.ok() || keys.chars.empty()) return;

  std::vector<INPUT> inputs;
  inputs.reserve(keys.chars.size() * 2 + 2);
  // With Alt held (Alt+Enter) each character would arrive as Alt plus that
  // character (WM_SYSCHAR), which a chat box does not take as text, so Alt
  // is let go first. It is not pressed again afterwards: an Alt press
  // followed by the user's own release with no key between opens the
  // window's menu, which would then take the next keys.
  for (const WORD alt : {VK_LMENU, VK_RMENU}) {
    if (GetAsyncKeyState(alt) >= 0) continue;
    INPUT release{};
    release.type = INPUT_KEYBOARD;
    release.ki.wVk = alt;
    release.ki.dwFlags = KEYEVENTF_KEYUP | (alt == VK_RMENU ? KEYEVENTF_EXTENDEDKEY : 0);
    inputs.push_back(release);
  }
  for (const char16_t unit : keys.chars) {
    // These events reach our own hook as VK_PACKET, never as Enter, so the
    // typed markup cannot set off another round of typing.
    INPUT down{};
    down.type = INPUT_KEYBOARD;
    down.ki.wVk = 0;
    down.ki.wScan = static_cast<WORD>(unit);
    down.ki.dwFlags = KEYEVENTF_UNICODE;
    INPUT up = down;
    up.ki.dwFlags = KEYEVENTF_UNICODE | KEYEVENTF_KEYUP;
    inputs.push_back(down);
    inputs.push_back(up);
  }
  // One call, so no real keystroke can land between the characters.
  SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
}

}  // namespace velmora
