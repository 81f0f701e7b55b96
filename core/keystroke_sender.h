// The platform's way of typing: a keystroke script goes to the window with
// the keyboard focus as if typed on the keyboard.
#pragma once

#include <string>

namespace velmora {

class KeystrokeSender {
 public:
  virtual ~KeystrokeSender() = default;
  // Types the script's characters; in the script a character in braces is
  // that literal character ("{^}" a caret). With wait false, returns without
  // waiting for the keystrokes to be processed.
  virtual void SendKeys(const std::string& script, bool wait) = 0;
  // True once for each markup found held back by the desktop (it asks the
  // player before a program may type, and has not been let); the player is
  // told (kKeysHeldBackText).
  virtual bool TakeHeldBack() { return false; }
  // The player has closed the box that told of it: markups are typed again
  // (the desktop asks the player again at the next one, and the one after
  // waits for it to come back). Until then none is.
  virtual void HeldBackTold() {}
};

// Told once when the desktop holds Velmora's keys back: GNOME and KDE
// Plasma ask the player before a program may type, and until it is allowed
// no colour reaches the game.
inline constexpr wchar_t kKeysHeldBackText[] =
    L"颜色代码没能送进游戏：桌面还没有允许 Velmora 模拟键盘输入。\n\n"
    L"GNOME 会弹出“远程桌面”窗口：打开“允许远程交互”，再点“分享”。\n"
    L"KDE Plasma 会弹出“远程控制”窗口：点“允许”。\n\n"
    L"如果刚才点了拒绝：关掉这个提示，下次按回车时桌面会再问一次，这次请允许。";

}  // namespace velmora
