#include "typing_plan.h"

#include <algorithm>
#include <optional>
#include <utility>

namespace velmora {
namespace {

bool Contains(const std::vector<int>& keycodes, int keycode) {
  return std::find(keycodes.begin(), keycodes.end(), keycode) != keycodes.end();
}

bool IsModifierKey(const KeyboardMap& map, int keycode) {
  return std::any_of(map.modifiers.begin(), map.modifiers.end(),
                     [keycode](const std::vector<int>& keys) { return Contains(keys, keycode); });
}

// Keys whose press toggles a lock: pressing and releasing one of them to
// let go of it would switch the lock instead.
bool IsLockKeysym(Keysym keysym) {
  constexpr Keysym kLockKeysyms[] = {
      0xffe5,  // Caps_Lock
      0xffe6,  // Shift_Lock
      0xff7f,  // Num_Lock
      0xff14,  // Scroll_Lock
      0xfe01,  // ISO_Lock
      0xfe04,  // ISO_Level3_Lock
      0xfe07,  // ISO_Group_Lock
      0xfe0f,  // ISO_Level5_Lock
  };
  return std::find(std::begin(kLockKeysyms), std::end(kLockKeysyms), keysym) !=
         std::end(kLockKeysyms);
}

constexpr Keysym kCapsLockKeysym = 0xffe5;

// The key whose press toggles Caps Lock: a key of the Lock modifier that
// gives Caps_Lock in the effective group. 0 when the player has none (Caps
// Lock made another key).
int CapsLockKey(const KeyboardMap& map, const KeyboardState& state) {
  for (int keycode : map.modifiers[kLockIndex]) {
    if (map.At(keycode).At(state.group, 0) == kCapsLockKeysym) return keycode;
  }
  return 0;
}

bool IsLockKey(const KeyboardMap& map, int keycode) {
  if (Contains(map.modifiers[kLockIndex], keycode)) return true;
  for (const KeyGroup& group : map.At(keycode).groups) {
    if (std::any_of(group.levels.begin(), group.levels.end(), IsLockKeysym)) return true;
  }
  return false;
}

bool IsKeypadKeysym(Keysym keysym) { return keysym >= 0xff80 && keysym <= 0xffbd; }

bool IsCharacterKeysym(Keysym keysym) {
  return (keysym >= 0x20 && keysym <= 0x7e) || (keysym >= 0xa0 && keysym <= 0xff) ||
         (keysym & 0xff000000) == kUnicodeKeysymBase;
}

bool IsSpare(const KeyboardMap& map, const KeyboardState& state, int keycode) {
  return map.At(keycode).Empty() && !IsModifierKey(map, keycode) &&
         !Contains(state.keys_down, keycode);
}

// A key that gives the keysym in the effective group, unshifted or with Shift.
struct KeyChoice {
  int keycode;
  bool shifted;
};

// `skipped`: keycodes not to be used (bound ones, where only the layout's own
// keys will do).
std::optional<KeyChoice> FindExistingKey(const KeyboardMap& map, const KeyboardState& state,
                                         Keysym keysym, bool have_shift,
                                         const std::vector<int>& skipped = {}) {
  auto usable = [&](int keycode) {
    return !IsModifierKey(map, keycode) && !Contains(state.keys_down, keycode) &&
           !Contains(skipped, keycode);
  };
  for (int keycode = map.min_keycode; keycode <= map.max_keycode(); ++keycode) {
    if (!usable(keycode)) continue;
    if (map.At(keycode).At(state.group, 0) == keysym) return KeyChoice{keycode, false};
  }
  if (!have_shift || IsKeypadKeysym(keysym)) return std::nullopt;
  for (int keycode = map.min_keycode; keycode <= map.max_keycode(); ++keycode) {
    if (!usable(keycode)) continue;
    const Key& key = map.At(keycode);
    const int shift_level = key.ShiftLevel(state.group);
    if (shift_level > 0 && key.At(state.group, shift_level) == keysym) {
      return KeyChoice{keycode, true};
    }
  }
  return std::nullopt;
}

TypingStep KeyStep(TypingStep::Kind kind, int keycode) {
  TypingStep step;
  step.kind = kind;
  step.keycode = keycode;
  return step;
}

TypingStep BindStep(int keycode, Key key) {
  TypingStep step = KeyStep(TypingStep::Kind::kBind, keycode);
  step.key = std::move(key);
  return step;
}

TypingStep LockStep(unsigned mask, bool locked, int caps_lock_key) {
  TypingStep step;
  step.kind = TypingStep::Kind::kLockModifiers;
  step.mask = mask;
  step.locked = locked;
  if (mask & kLockMask) step.keycode = caps_lock_key;
  return step;
}

Keysym UnicodeKeysym(Keysym keysym) {
  return keysym < 0x100 ? (kUnicodeKeysymBase | keysym) : keysym;
}

// What a key's level gives again at the level AltGr adds to it: its own
// character as a Unicode keysym, or for a dead key the character it makes
// with space (U+005E for dead_circumflex).
Keysym ThirdLevelKeysym(Keysym keysym) {
  if (IsDeadKeysym(keysym)) {
    for (const char c : {'^', '`', '~', '\'', '"'}) {
      if (DeadKeysymComposing(static_cast<Keysym>(c)) == keysym) return UnicodeKeysym(c);
    }
  }
  return UnicodeKeysym(keysym);
}

// Gives the layout's key at `keycode` its own two characters again at its
// third and fourth levels as Unicode keysyms (KeyRule::kLayoutKeysUnicodeThirdLevel),
// a dead key the character it makes: bound once, kept as a held binding with
// the key as found. False where the map has no third-level key or four-level
// type, or the key has more than one group.
bool ThirdLevelsBound(const KeyboardMap& map, const KeyboardState& state, int keycode,
                      TypingPlan& plan, std::vector<TypingStep>& binds) {
  if (map.level3_key == 0 || map.four_level_type < 0) return false;
  const bool bound_in_this_plan = std::any_of(
      binds.begin(), binds.end(), [keycode](const TypingStep& b) { return b.keycode == keycode; });
  if (bound_in_this_plan) return true;
  const Key& key = map.At(keycode);
  if (key.groups.size() != 1) return false;
  const Keysym plain = key.At(state.group, 0);
  const Keysym shifted = key.At(state.group, key.ShiftLevel(state.group));
  Key wanted;
  wanted.groups.push_back(KeyGroup{map.four_level_type, 1,
                                   {plain, shifted, ThirdLevelKeysym(plain),
                                    ThirdLevelKeysym(shifted)}});
  wanted.out_of_range = key.out_of_range;
  if (key == wanted) return true;  // bound earlier and still so
  plan.bindings.push_back({keycode, plain, shifted, key});
  binds.push_back(BindStep(keycode, std::move(wanted)));
  return true;
}

// Bindings from earlier typing that the map still shows; a binding someone
// else has overwritten since is no longer ours to use or put back. A key
// still the one-level key it was bound as, though a Shift level was planned
// for it, is ours without that level: the server refused the second bind.
std::vector<HeldBinding> StillHeld(const KeyboardMap& map, std::vector<HeldBinding> bindings) {
  std::vector<HeldBinding> held;
  for (HeldBinding& b : bindings) {
    const Key& key = map.At(b.keycode);
    if (key == OneLevelKey(b.keysym)) b.shifted = kNoSymbol;
    if (key.At(0, 0) == b.keysym && key.At(0, 1) == b.shifted) held.push_back(std::move(b));
  }
  return held;
}

struct HeldModifiers {
  std::vector<int> on_typing_device;  // released, then pressed again at the end
  std::vector<int> elsewhere;         // pressed and released on the typing keyboard
};

HeldModifiers FindHeldModifiers(const KeyboardMap& map, const KeyboardState& state) {
  HeldModifiers held;
  for (int keycode : state.keys_down) {
    if (!IsModifierKey(map, keycode) || IsLockKey(map, keycode)) continue;
    // Typing goes on the keyboard the player's keys came from, so what the
    // player holds is held there, and is pressed again after the markup. A
    // key held on yet another keyboard cannot be released from this one (the
    // server ignores the release of a key its device does not hold); a press
    // and release here lets go of it on the core keyboard.
    if (Contains(state.keys_down_on_typing_device, keycode)) {
      held.on_typing_device.push_back(keycode);
    } else {
      held.elsewhere.push_back(keycode);
    }
  }
  return held;
}

}  // namespace

Keysym Key::At(int group, int level) const {
  if (groups.empty() || group < 0 || level < 0) return kNoSymbol;
  const KeyGroup& g = groups[static_cast<std::size_t>(group) % groups.size()];
  return static_cast<std::size_t>(level) < g.levels.size()
             ? g.levels[static_cast<std::size_t>(level)]
             : kNoSymbol;
}

int Key::ShiftLevel(int group) const {
  if (groups.empty() || group < 0) return 0;
  return groups[static_cast<std::size_t>(group) % groups.size()].shift_level;
}

bool Key::Empty() const {
  return std::all_of(groups.begin(), groups.end(), [](const KeyGroup& g) {
    return std::all_of(g.levels.begin(), g.levels.end(),
                       [](Keysym k) { return k == kNoSymbol; });
  });
}

bool operator==(const KeyGroup& a, const KeyGroup& b) {
  return a.type == b.type && a.shift_level == b.shift_level && a.levels == b.levels;
}

bool operator==(const Key& a, const Key& b) {
  return a.groups == b.groups && a.out_of_range == b.out_of_range;
}

Key OneLevelKey(Keysym keysym) {
  Key key;
  key.groups.push_back(KeyGroup{kOneLevelType, 0, {keysym}});
  return key;
}

Key TwoLevelKey(Keysym keysym, Keysym shifted) {
  Key key;
  key.groups.push_back(KeyGroup{kTwoLevelType, 1, {keysym, shifted}});
  return key;
}

const Key& KeyboardMap::At(int keycode) const {
  static const Key kEmpty;
  if (keycode < min_keycode || keycode > max_keycode()) return kEmpty;
  return keys[static_cast<std::size_t>(keycode - min_keycode)];
}

void KeyboardMap::Set(int keycode, Key key) {
  if (keycode < min_keycode || keycode > max_keycode()) return;
  keys[static_cast<std::size_t>(keycode - min_keycode)] = std::move(key);
}

Keysym KeysymForCharacter(char16_t unit) {
  // Control characters would be keys such as Return, which the listener
  // would take for the user's Enter: they are never typed.
  if (unit < 0x20 || (unit >= 0x7f && unit < 0xa0)) return kNoSymbol;
  if (unit >= 0xd800 && unit <= 0xdfff) return kNoSymbol;
  if (unit <= 0xff) return unit;  // Latin-1 keysyms are the characters themselves
  return kUnicodeKeysymBase | unit;
}

bool IsDeadKeysym(Keysym keysym) { return keysym >= 0xfe50 && keysym <= 0xfe93; }

Keysym DeadKeysymComposing(Keysym keysym) {
  // What the compose tables make of each dead key followed by space.
  switch (keysym) {
    case '^': return 0xfe52;   // dead_circumflex
    case '`': return 0xfe50;   // dead_grave
    case '~': return 0xfe53;   // dead_tilde
    case '\'': return 0xfe51;  // dead_acute
    case '"': return 0xfe57;   // dead_diaeresis
    default: return kNoSymbol;
  }
}

std::vector<Keysym> KeysymsForCharacters(std::u16string_view chars) {
  std::vector<Keysym> keysyms;
  for (char16_t unit : chars) keysyms.push_back(KeysymForCharacter(unit));
  return keysyms;
}

TypingPlan PlanTyping(const KeyboardMap& map, const KeyboardState& state,
                      std::u16string_view chars, std::vector<HeldBinding> bindings) {
  return PlanTyping(map, state, KeysymsForCharacters(chars), std::move(bindings));
}

TypingPlan PlanTyping(const KeyboardMap& map, const KeyboardState& state,
                      const std::vector<Keysym>& keysyms, std::vector<HeldBinding> bindings,
                      KeyRule rule) {
  TypingPlan plan;
  plan.bindings = StillHeld(map, std::move(bindings));
  // What goes back when the plan fails: the bindings as they are, none of
  // this plan's.
  const TypingPlan failed{false, {}, plan.bindings};
  if (keysyms.empty()) {
    plan.ok = true;
    return plan;
  }

  const std::vector<int>& shift_keys = map.modifiers[kShiftIndex];
  const std::optional<int> shift_key =
      shift_keys.empty() ? std::nullopt : std::optional<int>(shift_keys.front());

  // Spare keycodes from the top down, where layouts leave the most room.
  // Keycode 8 is never one: it is evdev's code 0, no key at all, and a
  // compositor that reads XWayland's XTEST keys through libei drops it.
  std::vector<int> spares;
  for (int keycode = map.max_keycode(); keycode >= std::max(map.min_keycode, 9); --keycode) {
    if (IsSpare(map, state, keycode)) spares.push_back(keycode);
  }

  std::vector<TypingStep> binds;
  std::vector<TypingStep> keys;
  // The third-level key is held through a run of third-level characters,
  // not pressed for each: Wine reads each key at the third-level state of
  // the last key event it handled, which may be a later one, and a press of
  // that key is the only event without it.
  bool level3_held = false;
  auto hold_level3 = [&keys, &level3_held, &map](bool held) {
    if (held == level3_held) return;
    keys.push_back(KeyStep(held ? TypingStep::Kind::kPress : TypingStep::Kind::kRelease,
                           map.level3_key));
    level3_held = held;
  };
  auto tap = [&keys, &shift_key](const KeyChoice& choice) {
    if (choice.shifted) keys.push_back(KeyStep(TypingStep::Kind::kPress, *shift_key));
    keys.push_back(KeyStep(TypingStep::Kind::kPress, choice.keycode));
    keys.push_back(KeyStep(TypingStep::Kind::kRelease, choice.keycode));
    if (choice.shifted) keys.push_back(KeyStep(TypingStep::Kind::kRelease, *shift_key));
  };
  for (const Keysym keysym : keysyms) {
    if (keysym == kNoSymbol) return failed;

    if (rule != KeyRule::kAnyKey && IsCharacterKeysym(keysym)) {
      // Spare keycodes bound are no key of the layout's; a layout key
      // given third levels still is.
      std::vector<int> spare_bound;
      for (const HeldBinding& b : plan.bindings) {
        if (b.original.Empty()) spare_bound.push_back(b.keycode);
      }
      const bool have_shift = shift_key.has_value();
      const auto choice = FindExistingKey(map, state, keysym, have_shift, spare_bound);
      const Keysym dead = DeadKeysymComposing(keysym);
      const auto dead_key = choice || dead == kNoSymbol
                                ? std::nullopt
                                : FindExistingKey(map, state, dead, have_shift, spare_bound);
      if (rule == KeyRule::kLayoutKeysUnicodeThirdLevel) {
        // A character the layout has only as a dead key goes on that key,
        // whose third level gives the character.
        const auto key = choice ? choice : dead_key;
        if (!key || !ThirdLevelsBound(map, state, key->keycode, plan, binds)) return failed;
        hold_level3(true);
        tap(*key);
        continue;
      }
      if (choice) {
        tap(*choice);
        continue;
      }
      const auto space = FindExistingKey(map, state, ' ', have_shift, spare_bound);
      if (!dead_key || !space) return failed;
      tap(*dead_key);
      tap(*space);
      continue;
    }

    std::optional<KeyChoice> choice;
    for (const HeldBinding& b : plan.bindings) {
      if (b.keysym == keysym) choice = KeyChoice{b.keycode, false};
      // A bound Shift level needs a Shift key to reach it.
      if (b.shifted == keysym && shift_key) choice = KeyChoice{b.keycode, true};
    }
    if (!choice) choice = FindExistingKey(map, state, keysym, shift_key.has_value());
    if (!choice && !spares.empty()) {
      const int keycode = spares.front();
      spares.erase(spares.begin());
      plan.bindings.push_back({keycode, keysym, kNoSymbol, map.At(keycode)});
      binds.push_back(BindStep(keycode, OneLevelKey(keysym)));
      choice = KeyChoice{keycode, false};
    }
    if (!choice && shift_key) {
      const auto level_free = std::find_if(
          plan.bindings.begin(), plan.bindings.end(),
          [](const HeldBinding& b) { return b.shifted == kNoSymbol; });
      if (level_free != plan.bindings.end()) {
        level_free->shifted = keysym;
        // One bind per keycode: a keycode bound earlier in this plan is
        // bound once, with both levels.
        const int keycode = level_free->keycode;
        binds.erase(std::remove_if(binds.begin(), binds.end(),
                                   [keycode](const TypingStep& b) { return b.keycode == keycode; }),
                    binds.end());
        binds.push_back(BindStep(keycode, TwoLevelKey(level_free->keysym, keysym)));
        choice = KeyChoice{keycode, true};
      }
    }
    if (!choice) return failed;
    hold_level3(false);
    tap(*choice);
  }
  hold_level3(false);

  const HeldModifiers held = FindHeldModifiers(map, state);
  std::vector<TypingStep>& steps = plan.steps;
  steps = binds;
  const int caps_lock_key = CapsLockKey(map, state);
  if (state.locked_modifiers != 0) {
    steps.push_back(LockStep(state.locked_modifiers, false, caps_lock_key));
  }
  for (int keycode : held.on_typing_device) {
    steps.push_back(KeyStep(TypingStep::Kind::kRelease, keycode));
  }
  for (int keycode : held.elsewhere) {
    steps.push_back(KeyStep(TypingStep::Kind::kPress, keycode));
    steps.push_back(KeyStep(TypingStep::Kind::kRelease, keycode));
  }
  steps.insert(steps.end(), keys.begin(), keys.end());
  for (int keycode : held.on_typing_device) {
    steps.push_back(KeyStep(TypingStep::Kind::kPress, keycode));
  }
  if (state.locked_modifiers != 0) {
    steps.push_back(LockStep(state.locked_modifiers, true, caps_lock_key));
  }
  plan.ok = true;
  return plan;
}

std::vector<TypingStep> PlanRestore(const KeyboardMap& map,
                                    const std::vector<HeldBinding>& bindings) {
  std::vector<TypingStep> steps;
  for (const HeldBinding& b : StillHeld(map, bindings)) {
    steps.push_back(BindStep(b.keycode, b.original));
  }
  return steps;
}

}  // namespace velmora
