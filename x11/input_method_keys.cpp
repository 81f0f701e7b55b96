#include "input_method_keys.h"

#include <iterator>

namespace velmora {

namespace {

// fcitx5's own defaults, for a list its settings file does not have.
constexpr std::string_view kDefaultDeactivateKeys[] = {"Hangul_Romaja"};
constexpr std::string_view kDefaultActivateKeys[] = {"Hangul_Hanja"};
constexpr std::string_view kDefaultTriggerKeys[] = {"Control+space", "Zenkaku_Hankaku", "Hangul"};

std::string_view Trimmed(std::string_view text) {
  const auto first = text.find_first_not_of(" \t\r");
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(" \t\r");
  return text.substr(first, last - first + 1);
}

// The first key alone among a list's entries (0=Key, 1=Key, ...): a key
// with a modifier ("Control+space") cannot be typed as one keysym.
std::string FirstKeyAlone(const std::vector<std::string_view>& keys) {
  for (const std::string_view key : keys) {
    if (!key.empty() && key.find('+') == std::string_view::npos) return std::string(key);
  }
  return {};
}

}  // namespace

FcitxSwitchKeys ReadFcitxSwitchKeys(std::string_view config) {
  // A list as the file has it, or absent: fcitx5's default then.
  struct List {
    std::string_view section;
    bool found = false;
    std::vector<std::string_view> keys;
  };
  List deactivate{"[Hotkey/DeactivateKeys]", false, {}};
  List activate{"[Hotkey/ActivateKeys]", false, {}};
  List trigger{"[Hotkey/TriggerKeys]", false, {}};
  List* in = nullptr;
  while (!config.empty()) {
    const auto end = config.find('\n');
    const std::string_view line = Trimmed(config.substr(0, end));
    config = end == std::string_view::npos ? std::string_view{} : config.substr(end + 1);
    if (line.empty() || line[0] == '#') continue;
    if (line[0] == '[') {
      in = nullptr;
      for (List* list : {&deactivate, &activate, &trigger}) {
        if (line == list->section) in = list;
      }
      if (in != nullptr) in->found = true;
      continue;
    }
    const auto equals = line.find('=');
    if (in != nullptr && equals != std::string_view::npos) {
      in->keys.push_back(Trimmed(line.substr(equals + 1)));
    }
  }
  const auto keys = [](const List& list, const auto& defaults) {
    return list.found ? list.keys : std::vector<std::string_view>(std::begin(defaults),
                                                                  std::end(defaults));
  };
  const std::string toggle = FirstKeyAlone(keys(trigger, kDefaultTriggerKeys));
  FcitxSwitchKeys found{FirstKeyAlone(keys(deactivate, kDefaultDeactivateKeys)),
                        FirstKeyAlone(keys(activate, kDefaultActivateKeys))};
  if (found.off.empty()) found.off = toggle;
  if (found.on.empty()) found.on = toggle;
  return found;
}

InputMethodTyping FcitxActiveTyping(Keysym off, Keysym on) {
  return InputMethodTyping{{off}, {on}, false};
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
