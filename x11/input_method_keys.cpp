#include "input_method_keys.h"

namespace velmora {

InputMethodTyping FcitxActiveTyping() {
  return InputMethodTyping{{kFcitxDeactivateKey}, {kFcitxActivateKey}, false};
}

InputMethodTyping IBusTyping() { return InputMethodTyping{{}, {}, true}; }

std::vector<Keysym> KeysymsToType(std::u16string_view chars, const InputMethodTyping& typing) {
  std::vector<Keysym> keysyms = typing.before;
  for (const Keysym keysym : KeysymsForCharacters(chars)) {
    // A Latin-1 keysym is its character's code point.
    const bool latin1 = keysym != kNoSymbol && keysym < kUnicodeKeysymBase;
    keysyms.push_back(typing.unicode_keysyms && latin1 ? kUnicodeKeysymBase | keysym : keysym);
  }
  keysyms.insert(keysyms.end(), typing.after.begin(), typing.after.end());
  return keysyms;
}

}  // namespace velmora
