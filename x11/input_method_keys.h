// How the markup gets past the player's input method whole, whatever mode
// it is in and however late the game passes its keys on to it. The game
// hands every key to the input method in the order it reads them, so what
// is decided here travels with the keys themselves; nothing is switched
// beside them, which a game reading late would overtake.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "typing_plan.h"

namespace velmora {

// What typing does for the input method that serves the game window now.
struct InputMethodTyping {
  // Keys tapped just before and just after the markup. fcitx5 turns itself
  // off and on again on its own keys (the player's settings, by default
  // Hangul_Romaja and Hangul_Hanja, on no Chinese keyboard), taken in turn
  // with the markup's keys; where it is off already nothing is tapped.
  std::vector<Keysym> before;
  std::vector<Keysym> after;
  // Every character on a key bound to its Unicode keysym (U+0072 for r):
  // IBus's Pinyin engines read only the plain keysyms as Pinyin letters and
  // punctuation, and let these through to the game untouched.
  bool unicode_keysyms = false;
};

// fcitx5's own keys that turn it off and on, by keysym name.
struct FcitxSwitchKeys {
  std::string off;
  std::string on;
};
// Read from the text of fcitx5's settings ($XDG_CONFIG_HOME/fcitx5/config):
// the first key alone (no modifier held with it) of [Hotkey/DeactivateKeys]
// and of [Hotkey/ActivateKeys], fcitx5's defaults for a list the file does
// not have. Where the player left a list without such a key, the first key
// alone of [Hotkey/TriggerKeys], which turns fcitx5 off when on and on when
// off, does for it. Empty where there is none.
FcitxSwitchKeys ReadFcitxSwitchKeys(std::string_view config);

// fcitx5 on: `off` before the markup and `on` after it.
InputMethodTyping FcitxActiveTyping(Keysym off, Keysym on);
InputMethodTyping IBusTyping();

// Asked at each Enter, just before its markup is typed: the input method
// can be started, stopped or switched at any time.
class InputMethodProbe {
 public:
  virtual ~InputMethodProbe() = default;
  virtual InputMethodTyping ForTyping() = 0;
};

// The keysyms that type `chars` for `typing`: the characters' keysyms (each
// kNoSymbol that has none) between the keys before and after.
std::vector<Keysym> KeysymsToType(std::u16string_view chars, const InputMethodTyping& typing);

}  // namespace velmora
