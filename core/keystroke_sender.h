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
};

}  // namespace velmora
