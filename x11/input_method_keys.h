// How the markup gets past the player's input method whole, whatever mode
// it is in and however late the game passes its keys on to it. The game
// hands every key to the input method in the order it reads them, so what
// is decided here travels with the keys themselves; nothing is switched
// beside them, which a game reading late would overtake.
#pragma once

#include <string_view>
#include <vector>

#include "typing_plan.h"

namespace velmora {

// What typing does for the input method that serves the game window now.
struct InputMethodTyping {
  // Keys tapped just before and just after the markup. fcitx5 turns itself
  // off and on again on its own keys (by default Hangul_Romaja and
  // Hangul_Hanja, on no Chinese keyboard), taken in turn with the markup's
  // keys; where it is off already nothing is tapped.
  std::vector<Keysym> before;
  std::vector<Keysym> after;
  // Every character on a key bound to its Unicode keysym (U+0072 for r):
  // IBus's Pinyin engines read only the plain keysyms as Pinyin letters and
  // punctuation, and let these through to the game untouched.
  bool unicode_keysyms = false;
};

// The fcitx5 keys of InputMethodTyping::before and after.
inline constexpr Keysym kFcitxDeactivateKey = 0xff36;  // Hangul_Romaja
inline constexpr Keysym kFcitxActivateKey = 0xff34;    // Hangul_Hanja

InputMethodTyping FcitxActiveTyping();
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
