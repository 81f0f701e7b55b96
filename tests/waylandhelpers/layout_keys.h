// What the test keyboards on a compositor's seat share: the keys a real
// layout's keymap (compiled by xkbcommon, rules evdev, model pc105) gives
// each keysym on, as a physical keyboard with that layout types them, and the
// command loop they run on stdin. Each keyboard says how one key goes to the
// compositor (Press) and how it knows the compositor has what was sent (Sync).
//
// Commands, one a line; each is answered "ok" once the compositor has its
// keys, or "error LINE":
//
//   type TEXT       each character by the key (and Shift / AltGr) that gives
//                   it in the layout; "\n" in TEXT is Return
//   key KEYSYM...   taps of keys by keysym name (Return, KP_Enter, dead_circumflex)
//   down KEYSYM     holds a key (a modifier, say) until
//   up KEYSYM       lets it go
//   pace MS         the time between one key event and the next (default 8)
#ifndef VELMORA_TESTS_WAYLANDHELPERS_LAYOUT_KEYS_H_
#define VELMORA_TESTS_WAYLANDHELPERS_LAYOUT_KEYS_H_

#include <xkbcommon/xkbcommon.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace layout_keys {

// A key of the keymap and the modifiers that select the level giving a keysym.
struct KeyChoice {
  xkb_keycode_t keycode = 0;
  xkb_mod_mask_t mods = 0;
};

// The keymap of a real layout, as a compositor compiles it for its keyboard.
inline xkb_keymap* CompileLayout(xkb_context* context, const char* layout, const char* variant) {
  const xkb_rule_names names{"evdev", "pc105", layout, variant, ""};
  return xkb_keymap_new_from_names(context, &names, XKB_KEYMAP_COMPILE_NO_FLAGS);
}

class LayoutKeyboard {
 public:
  explicit LayoutKeyboard(xkb_keymap* keymap) : keymap_(keymap) {}
  virtual ~LayoutKeyboard() = default;

  void set_pace(int ms) { pace_ms_ = ms; }

  bool Type(const std::string& utf8) {
    for (std::size_t i = 0; i < utf8.size();) {
      std::uint32_t ch = 0;
      const std::size_t length = DecodeUtf8(utf8, i, &ch);
      if (length == 0) return false;
      i += length;
      const xkb_keysym_t sym = ch == '\n' ? XKB_KEY_Return : xkb_utf32_to_keysym(ch);
      if (!Tap(sym)) return false;
    }
    return true;
  }

  // Presses the modifiers the keysym's level needs, taps its key, lets go.
  bool Tap(xkb_keysym_t sym) {
    const std::optional<KeyChoice> choice = Find(sym);
    if (!choice) return false;
    std::vector<xkb_keycode_t> held;
    for (xkb_keysym_t modifier : {XKB_KEY_Shift_L, XKB_KEY_ISO_Level3_Shift}) {
      const std::optional<KeyChoice> key = Find(modifier);
      if (!key) continue;
      const xkb_mod_mask_t gives = ModsOf(key->keycode);
      if ((choice->mods & gives) != 0 && gives != 0) {
        Send(key->keycode, true);
        held.push_back(key->keycode);
      }
    }
    Send(choice->keycode, true);
    Send(choice->keycode, false);
    for (auto it = held.rbegin(); it != held.rend(); ++it) Send(*it, false);
    return true;
  }

  bool Hold(xkb_keysym_t sym, bool down) {
    const std::optional<KeyChoice> key = Find(sym);
    if (!key) return false;
    Send(key->keycode, down);
    return true;
  }

  // Returns once the compositor has handled every key sent so far.
  virtual bool Sync() = 0;

 protected:
  // One key (an XKB keycode: evdev's plus 8) pressed or released.
  virtual void Press(xkb_keycode_t code, bool down) = 0;

  xkb_keymap* keymap() const { return keymap_; }

  static std::uint32_t Now() {
    return static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now().time_since_epoch()).count());
  }

 private:
  void Send(xkb_keycode_t code, bool down) {
    Press(code, down);
    std::this_thread::sleep_for(std::chrono::milliseconds(pace_ms_));
  }

  // The first key and lowest level of the first layout that give the keysym.
  std::optional<KeyChoice> Find(xkb_keysym_t sym) const {
    const xkb_keycode_t last = xkb_keymap_max_keycode(keymap_);
    for (xkb_level_index_t level = 0; level < 4; ++level) {
      for (xkb_keycode_t code = xkb_keymap_min_keycode(keymap_); code <= last; ++code) {
        if (level >= xkb_keymap_num_levels_for_key(keymap_, code, 0)) continue;
        const xkb_keysym_t* syms = nullptr;
        if (xkb_keymap_key_get_syms_by_level(keymap_, code, 0, level, &syms) != 1 ||
            syms[0] != sym) {
          continue;
        }
        xkb_mod_mask_t masks[8];
        const std::size_t count = xkb_keymap_key_get_mods_for_level(keymap_, code, 0, level,
                                                                    masks, 8);
        if (count == 0) continue;
        return KeyChoice{code, masks[0]};
      }
    }
    return std::nullopt;
  }

  // The modifiers a modifier key sets while it is held.
  xkb_mod_mask_t ModsOf(xkb_keycode_t code) const {
    xkb_state* probe = xkb_state_new(keymap_);
    xkb_state_update_key(probe, code, XKB_KEY_DOWN);
    const xkb_mod_mask_t mods = xkb_state_serialize_mods(probe, XKB_STATE_MODS_DEPRESSED);
    xkb_state_unref(probe);
    return mods;
  }

  static std::size_t DecodeUtf8(const std::string& s, std::size_t i, std::uint32_t* ch) {
    const auto lead = static_cast<unsigned char>(s[i]);
    const std::size_t length = lead < 0x80 ? 1 : lead >> 5 == 6 ? 2 : lead >> 4 == 14 ? 3
                             : lead >> 3 == 30 ? 4 : 0;
    if (length == 0 || i + length > s.size()) return 0;
    *ch = length == 1 ? lead : lead & (0x7F >> length);
    for (std::size_t k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(s[i + k]);
      if (next >> 6 != 2) return 0;
      *ch = (*ch << 6) | (next & 0x3F);
    }
    return length;
  }

  xkb_keymap* keymap_;
  int pace_ms_ = 8;
};

inline xkb_keysym_t KeysymNamed(const std::string& name) {
  return xkb_keysym_from_name(name.c_str(), XKB_KEYSYM_NO_FLAGS);
}

// One command line; false when it could not be carried out.
inline bool Run(LayoutKeyboard& keyboard, const std::string& line) {
  const std::size_t space = line.find(' ');
  const std::string verb = line.substr(0, space);
  const std::string rest = space == std::string::npos ? "" : line.substr(space + 1);
  bool ok = true;
  if (verb == "type") {
    std::string text;
    for (std::size_t i = 0; i < rest.size(); ++i) {
      if (rest[i] == '\\' && i + 1 < rest.size()) {
        ++i;
        text += rest[i] == 'n' ? '\n' : rest[i];
      } else {
        text += rest[i];
      }
    }
    ok = keyboard.Type(text);
  } else if (verb == "key") {
    std::istringstream names(rest);
    std::string name;
    while (ok && names >> name) ok = keyboard.Tap(KeysymNamed(name));
  } else if (verb == "down" || verb == "up") {
    ok = keyboard.Hold(KeysymNamed(rest), verb == "down");
  } else if (verb == "pace") {
    keyboard.set_pace(std::stoi(rest));
  } else {
    ok = false;
  }
  return keyboard.Sync() && ok;
}

// Prints "ready", then carries out the commands of stdin until it ends.
inline void RunCommands(LayoutKeyboard& keyboard) {
  std::printf("ready\n");
  std::fflush(stdout);
  std::string line;
  while (std::getline(std::cin, line)) {
    std::printf(Run(keyboard, line) ? "ok\n" : "error %s\n", line.c_str());
    std::fflush(stdout);
  }
}

}  // namespace layout_keys

#endif  // VELMORA_TESTS_WAYLANDHELPERS_LAYOUT_KEYS_H_
