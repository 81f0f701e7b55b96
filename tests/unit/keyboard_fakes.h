// Keyboards for the typing tests: maps of real layouts as XKB gives them,
// and a fake X server that plays typing steps on one and records what the
// focused client would read.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "keystroke_script.h"
#include "typing_plan.h"

namespace velmora {

// Keysyms as X defines them.
constexpr Keysym kShiftL = 0xffe1, kShiftR = 0xffe2, kControlL = 0xffe3, kAltL = 0xffe9,
                 kCapsLock = 0xffe5, kNumLock = 0xff7f, kSuperL = 0xffeb,
                 kLevel3Shift = 0xfe03, kReturn = 0xff0d, kDeadCircumflex = 0xfe52,
                 kDeadDiaeresis = 0xfe57, kDeadAcute = 0xfe51, kCcedilla = 0xe7,
                 kDegree = 0xb0, kPlusMinus = 0xb1;

// Keycodes of the evdev rules every desktop X server uses.
constexpr int kShiftKey = 50, kShiftRKey = 62, kControlKey = 37, kAltKey = 64,
              kCapsKey = 66, kNumLockKey = 77, kSuperKey = 133, kAltGrKey = 108;

struct Layout {
  const char* name;
  KeyboardMap map;
};

// A key's group as XKB's common types give it: Shift selects the second
// level where there is one, AltGr the third.
inline KeyGroup Group(std::vector<Keysym> levels) {
  const int type = levels.size() == 1 ? 0 : levels.size() == 2 ? 1 : 4;
  const int shift_level = levels.size() > 1 ? 1 : 0;
  return KeyGroup{type, shift_level, std::move(levels)};
}

inline void Put(KeyboardMap& map, int keycode, std::vector<Keysym> levels,
         std::vector<Keysym> second_group = {}) {
  Key key;
  key.groups.push_back(Group(std::move(levels)));
  if (!second_group.empty()) key.groups.push_back(Group(std::move(second_group)));
  map.Set(keycode, key);
}

inline KeyboardMap EmptyMap() {
  KeyboardMap map;
  map.min_keycode = 8;
  map.keys.assign(248, Key{});
  Put(map, kShiftKey, {kShiftL});
  Put(map, kShiftRKey, {kShiftR});
  Put(map, kControlKey, {kControlL});
  Put(map, kAltKey, {kAltL});
  Put(map, kCapsKey, {kCapsLock});
  Put(map, kNumLockKey, {kNumLock});
  Put(map, kSuperKey, {kSuperL});
  Put(map, kAltGrKey, {kLevel3Shift});
  Put(map, 36, {kReturn});
  Put(map, 65, {' '});
  map.modifiers[kShiftIndex] = {kShiftKey, kShiftRKey};
  map.modifiers[kLockIndex] = {kCapsKey};
  map.modifiers[kControlIndex] = {kControlKey};
  map.modifiers[kMod1Index] = {kAltKey};
  map.modifiers[kMod2Index] = {kNumLockKey};
  map.modifiers[kMod4Index] = {kSuperKey};
  map.modifiers[kMod5Index] = {kAltGrKey};
  map.level3_key = kAltGrKey;
  map.four_level_type = Group({0, 0, 0, 0}).type;
  return map;
}

// The three letter rows by keycode, top row from 24, home row from 38,
// bottom row from 52.
inline void PutLetters(KeyboardMap& map, const std::string& top, const std::string& home,
                const std::string& bottom) {
  auto row = [&map](int first, const std::string& letters) {
    for (std::size_t i = 0; i < letters.size(); ++i) {
      const auto lower = static_cast<Keysym>(letters[i]);
      Put(map, first + static_cast<int>(i), {lower, lower - 0x20});
    }
  };
  row(24, top);
  row(38, home);
  row(52, bottom);
}

inline KeyboardMap UsMap() {
  KeyboardMap map = EmptyMap();
  PutLetters(map, "qwertyuiop", "asdfghjkl", "zxcvbnm");
  Put(map, 15, {'6', '^'});
  Put(map, 47, {';', ':'});
  return map;
}

// US with Russian as the second group: there the letter keys give Cyrillic,
// the 6 key a comma with Shift, and the ; key Cyrillic zhe.
inline KeyboardMap UsRussianMap() {
  KeyboardMap map = UsMap();
  Put(map, 27, {'r', 'R'}, {0x6cb, 0x6eb});
  Put(map, 26, {'e', 'E'}, {0x6d5, 0x6f5});
  Put(map, 40, {'d', 'D'}, {0x6d7, 0x6f7});
  Put(map, 15, {'6', '^'}, {'6', ','});
  Put(map, 47, {';', ':'}, {0x6d6, 0x6f6});
  return map;
}

// AZERTY: the caret key gives dead_circumflex; a plain caret only with AltGr
// on the 9 key (third level).
inline KeyboardMap FrenchMap() {
  KeyboardMap map = EmptyMap();
  PutLetters(map, "azertyuiop", "qsdfghjklm", "wxcvbn");
  Put(map, 34, {kDeadCircumflex, kDeadDiaeresis});
  Put(map, 18, {kCcedilla, '9', '^', kPlusMinus});
  Put(map, 59, {';', '.'});
  return map;
}

// QWERTZ: the caret key left of 1 gives dead_circumflex; ; is Shift+comma.
inline KeyboardMap GermanMap() {
  KeyboardMap map = EmptyMap();
  PutLetters(map, "qwertzuiop", "asdfghjkl", "yxcvbnm");
  Put(map, 49, {kDeadCircumflex, kDegree});
  Put(map, 21, {kDeadAcute, 0xfe50});
  Put(map, 59, {',', ';'});
  return map;
}

// A map with only `spares` empty keycodes left.
inline KeyboardMap WithSpares(KeyboardMap map, int spares) {
  for (int keycode = map.max_keycode(); keycode >= 8; --keycode) {
    if (!map.At(keycode).Empty()) continue;
    if (spares > 0) {
      --spares;
    } else {
      Put(map, keycode, {0x20ac});
    }
  }
  return map;
}

inline std::vector<Layout> Layouts() {
  return {{"us", UsMap()}, {"fr", FrenchMap()}, {"de", GermanMap()}};
}

// Plays the steps as an X server would on the keyboard typed on, and types
// what the focused client would read. Everything a plan must never do is
// noted as a fault. With kCompositor, the keys are read as a compositor
// sends them back to the X server: with the compositor's own lock state,
// which the X server's lock requests never reach (its Caps Lock key toggles
// it, as on the X server).
enum class Road { kXServer, kCompositor };

class FakeServer {
 public:
  FakeServer(KeyboardMap map, KeyboardState state, Road road = Road::kXServer)
      : map_(std::move(map)), locked_(state.locked_modifiers), group_(state.group), road_(road) {
    core_down_.insert(state.keys_down.begin(), state.keys_down.end());
    typing_down_.insert(state.keys_down_on_typing_device.begin(),
                        state.keys_down_on_typing_device.end());
  }

  void Run(const std::vector<TypingStep>& steps) {
    for (const TypingStep& step : steps) {
      switch (step.kind) {
        case TypingStep::Kind::kBind: map_.Set(step.keycode, step.key); break;
        case TypingStep::Kind::kPress: Press(step.keycode); break;
        case TypingStep::Kind::kRelease: Release(step.keycode); break;
        case TypingStep::Kind::kLockModifiers:
          if (road_ == Road::kCompositor) break;
          locked_ = step.locked ? (locked_ | step.mask) : (locked_ & ~step.mask);
          break;
      }
    }
    // Wine has read these keys before the next typing, which waits for the
    // player's next key.
    read_at_level3_.clear();
  }

  KeyboardState State() const {
    KeyboardState state;
    state.keys_down.assign(core_down_.begin(), core_down_.end());
    state.keys_down_on_typing_device.assign(typing_down_.begin(), typing_down_.end());
    state.locked_modifiers = locked_;
    state.group = group_;
    return state;
  }

  const KeyboardMap& map() const { return map_; }

  // From now on the focused client is a program run by Wine on `layout`.
  // Wine makes its table of keys once, as the program starts: a spare
  // keycode of the layout's, bound after that, has no entry and types
  // nothing, and one bound before shares the entry of the layout's key for
  // the same character (the caret's dead key) or has none: nothing either.
  // A key of the layout's types what the map gives it now at the level
  // Shift selects, and at its third level with the third-level key held:
  // Wine applies the third-level state of the last key event it handled,
  // which may be any later one of the same typing, so a key read at its
  // third level is a fault when a later key event of the same typing comes
  // without that key held and the key would type otherwise without it. A dead key followed
  // by space types the accent itself (the program's input method composes
  // them).
  void StartWine(KeyboardMap layout) {
    wine_ = true;
    wine_map_ = std::move(layout);
  }

  // From now on the keys pass IBus with its Pinyin engine in Chinese mode
  // first: it takes every printable ASCII keysym (the letters as Pinyin,
  // ^ and ; as Chinese punctuation) and lets Unicode keysyms through.
  void StartIbusChinese() { ibus_chinese_ = true; }

  std::u32string taken_by_ibus;

  std::u32string typed;
  std::vector<std::string> faults;

 private:
  bool Held(int modifier) const {
    const std::vector<int>& keys = map_.modifiers[static_cast<std::size_t>(modifier)];
    return std::any_of(keys.begin(), keys.end(),
                       [this](int k) { return core_down_.count(k) != 0; });
  }

  bool IsModifier(int keycode) const {
    for (const auto& keys : map_.modifiers) {
      if (std::find(keys.begin(), keys.end(), keycode) != keys.end()) return true;
    }
    return false;
  }

  // A key event's state without the third level: Wine may read every key
  // read at the third level before it with that state.
  void WineReadsLevel3State() {
    if (wine_ && !Held(kMod5Index) && !read_at_level3_.empty()) {
      faults.push_back("a key read at its third level and a later key event without it");
    }
    if (!Held(kMod5Index)) read_at_level3_.clear();
  }

  static char32_t Character(Keysym keysym) {
    return keysym >= 0x01000000 ? static_cast<char32_t>(keysym & 0xffffff)
                                : static_cast<char32_t>(keysym);
  }

  void Press(int keycode) {
    if (typing_down_.count(keycode)) return;  // a press of a key the device holds does nothing
    WineReadsLevel3State();
    typing_down_.insert(keycode);
    core_down_.insert(keycode);
    const std::vector<int>& lock_keys = map_.modifiers[kLockIndex];
    if (std::find(lock_keys.begin(), lock_keys.end(), keycode) != lock_keys.end()) {
      locked_ ^= kLockMask;  // Caps Lock toggles on each press
    }
    if (IsModifier(keycode)) return;
    const Key& key = map_.At(keycode);
    const int shift_level = Held(kShiftIndex) ? key.ShiftLevel(group_) : 0;
    Keysym keysym = key.At(group_, shift_level);
    if (keysym == kNoSymbol) keysym = key.At(group_, 0);
    if ((locked_ & kLockMask) && keysym >= 'a' && keysym <= 'z') keysym -= 0x20;
    if (ibus_chinese_) {
      // IBus reads the key at the level the modifiers select, the third
      // level's key included.
      const Keysym read = Held(kMod5Index) && key.At(group_, 2 + shift_level) != kNoSymbol
                              ? key.At(group_, 2 + shift_level)
                              : keysym;
      if (read > 0x20 && read < 0x7f) {
        taken_by_ibus.push_back(static_cast<char32_t>(read));
        return;
      }
    }
    if (wine_) {
      if (wine_map_.At(keycode).Empty()) return;  // not in Wine's table: nothing
      const Keysym third = Held(kMod5Index) ? key.At(group_, 2 + shift_level) : kNoSymbol;
      if (third != kNoSymbol) {
        if (Character(third) != Character(keysym)) read_at_level3_.push_back(keycode);
        keysym = third;
      }
      if (IsDeadKeysym(keysym)) {
        dead_ = keysym;
        return;
      }
      const Keysym dead = dead_;
      dead_ = kNoSymbol;
      if (dead != kNoSymbol && keysym == ' ') keysym = Composed(dead);
    }
    if (keysym == kNoSymbol) faults.push_back("pressed a key with no symbol");
    if (IsDeadKeysym(keysym)) faults.push_back("pressed a dead key");
    if (keysym == kReturn) faults.push_back("pressed Return");
    if (Held(kControlIndex) || Held(kMod1Index) || Held(kMod4Index)) {
      faults.push_back("typed a character as a shortcut");
    }
    typed.push_back(Character(keysym));
  }

  void Release(int keycode) {
    // The server ignores the release of a key the device does not hold.
    if (!typing_down_.count(keycode)) return;
    WineReadsLevel3State();
    typing_down_.erase(keycode);
    core_down_.erase(keycode);
  }

  static Keysym Composed(Keysym dead) {
    switch (dead) {
      case kDeadCircumflex: return '^';
      case kDeadAcute: return '\'';
      case kDeadDiaeresis: return '"';
      default: return kNoSymbol;
    }
  }

  KeyboardMap map_;
  bool wine_ = false;
  bool ibus_chinese_ = false;
  KeyboardMap wine_map_;
  Keysym dead_ = kNoSymbol;
  std::vector<int> read_at_level3_;
  std::set<int> core_down_;
  std::set<int> typing_down_;
  unsigned locked_;
  int group_;
  Road road_;
};

inline std::u16string CharsOf(const std::string& script) {
  const KeystrokeChars chars = ReadKeystrokeScript(script);
  EXPECT_TRUE(chars.ok()) << script;
  return chars.chars;
}

inline std::u32string U32(const std::u16string& s) { return std::u32string(s.begin(), s.end()); }

}  // namespace velmora
