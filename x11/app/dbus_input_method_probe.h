// Which input method serves the game window, asked on the D-Bus session bus
// each time a markup is about to be typed.
#pragma once

#include <QString>

#include "input_method_keys.h"

namespace velmora {

class DBusInputMethodProbe final : public InputMethodProbe {
 public:
  // Finds the desktop's session bus (none: every answer is "as it is").
  DBusInputMethodProbe();

  // fcitx5 (its controller answers for the window in front: on, or off)
  // comes first, as it also takes IBus's name on the bus for IBus's
  // clients; then IBus; else nothing, and the markup is typed as it is.
  InputMethodTyping ForTyping() override;

 private:
  QString address_;
};

}  // namespace velmora
