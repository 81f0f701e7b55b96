#include "typing_plan.h"

#include <algorithm>
#include <optional>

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

bool IsLockKey(const KeyboardMap& map, int keycode) {
  if (Contains(map.modifiers[kLockIndex], keycode)) return true;
  const std::vector<Keysym> row = map.Row(keycode);
  return std::any_of(row.begin(), row.end(), IsLockKeysym);
}

bool IsKeypadKeysym(Keysym keysym) { return keysym >= 0xff80 && keysym <= 0xffbd; }

bool IsSpare(const KeyboardMap& map, const KeyboardState& state, int keycode) {
  const std::vector<Keysym> row = map.Row(keycode);
  return std::all_of(row.begin(), row.end(), [](Keysym k) { return k == kNoSymbol; }) &&
         !IsModifierKey(map, keycode) && !Contains(state.keys_down, keycode);
}

// A key of the first group that gives the keysym unshifted or with Shift.
struct KeyChoice {
  int keycode;
  bool shifted;
};

std::optional<KeyChoice> FindExistingKey(const KeyboardMap& map, const KeyboardState& state,
                                         Keysym keysym, bool have_shift) {
  // In another group the first group's keysyms are not what a key gives.
  if (state.group != 0) return std::nullopt;
  for (int keycode = map.min_keycode; keycode <= map.max_keycode(); ++keycode) {
    if (IsModifierKey(map, keycode) || Contains(state.keys_down, keycode)) continue;
    if (map.At(keycode, 0) == keysym) return KeyChoice{keycode, false};
  }
  if (!have_shift || IsKeypadKeysym(keysym)) return std::nullopt;
  for (int keycode = map.min_keycode; keycode <= map.max_keycode(); ++keycode) {
    if (IsModifierKey(map, keycode) || Contains(state.keys_down, keycode)) continue;
    if (map.At(keycode, 1) == keysym) return KeyChoice{keycode, true};
  }
  return std::nullopt;
}

TypingStep KeyStep(TypingStep::Kind kind, int keycode) {
  TypingStep step;
  step.kind = kind;
  step.keycode = keycode;
  return step;
}

TypingStep BindStep(int keycode, std::vector<Keysym> row) {
  TypingStep step = KeyStep(TypingStep::Kind::kBind, keycode);
  step.row = std::move(row);
  return step;
}

TypingStep LockStep(unsigned mask, bool locked) {
  TypingStep step;
  step.kind = TypingStep::Kind::kLockModifiers;
  step.mask = mask;
  step.locked = locked;
  return step;
}

// Bindings from earlier typing that the map still shows; a binding someone
// else has overwritten since is no longer ours to use or put back.
std::vector<HeldBinding> StillHeld(const KeyboardMap& map, std::vector<HeldBinding> bindings) {
  bindings.erase(std::remove_if(bindings.begin(), bindings.end(),
                                [&map](const HeldBinding& b) {
                                  return map.At(b.keycode, 0) != b.keysym;
                                }),
                 bindings.end());
  return bindings;
}

struct HeldModifiers {
  std::vector<int> on_typing_device;  // released, then pressed again at the end
  std::vector<int> elsewhere;         // pressed and released through XTEST
};

HeldModifiers FindHeldModifiers(const KeyboardMap& map, const KeyboardState& state) {
  HeldModifiers held;
  for (int keycode : state.keys_down) {
    if (!IsModifierKey(map, keycode) || IsLockKey(map, keycode)) continue;
    // A key held on another keyboard cannot be released through XTEST (the
    // server ignores the release of a key its device does not hold); a
    // press and release through XTEST lets go of it on the core keyboard.
    if (Contains(state.keys_down_on_typing_device, keycode)) {
      held.on_typing_device.push_back(keycode);
    } else {
      held.elsewhere.push_back(keycode);
    }
  }
  return held;
}

}  // namespace

int KeyboardMap::max_keycode() const {
  if (keysyms_per_keycode <= 0) return min_keycode - 1;
  return min_keycode + static_cast<int>(keysyms.size()) / keysyms_per_keycode - 1;
}

Keysym KeyboardMap::At(int keycode, int column) const {
  if (keycode < min_keycode || keycode > max_keycode() || column < 0 ||
      column >= keysyms_per_keycode) {
    return kNoSymbol;
  }
  return keysyms[static_cast<std::size_t>((keycode - min_keycode) * keysyms_per_keycode + column)];
}

std::vector<Keysym> KeyboardMap::Row(int keycode) const {
  std::vector<Keysym> row;
  for (int column = 0; column < keysyms_per_keycode; ++column) row.push_back(At(keycode, column));
  return row;
}

void KeyboardMap::SetRow(int keycode, const std::vector<Keysym>& row) {
  if (keycode < min_keycode || keycode > max_keycode()) return;
  for (int column = 0; column < keysyms_per_keycode; ++column) {
    const auto c = static_cast<std::size_t>(column);
    keysyms[static_cast<std::size_t>((keycode - min_keycode) * keysyms_per_keycode) + c] =
        c < row.size() ? row[c] : kNoSymbol;
  }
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
                      const std::vector<Keysym>& keysyms, std::vector<HeldBinding> bindings) {
  TypingPlan plan;
  plan.bindings = StillHeld(map, std::move(bindings));
  if (keysyms.empty()) {
    plan.ok = true;
    return plan;
  }

  const std::vector<int>& shift_keys = map.modifiers[kShiftIndex];
  const std::optional<int> shift_key =
      shift_keys.empty() ? std::nullopt : std::optional<int>(shift_keys.front());

  // Spare keycodes from the top down, where layouts leave the most room.
  std::vector<int> spares;
  for (int keycode = map.max_keycode(); keycode >= std::max(map.min_keycode, 8); --keycode) {
    if (IsSpare(map, state, keycode)) spares.push_back(keycode);
  }

  std::vector<TypingStep> binds;
  std::vector<TypingStep> keys;
  for (const Keysym keysym : keysyms) {
    if (keysym == kNoSymbol) return TypingPlan{false, {}, plan.bindings};

    std::optional<KeyChoice> choice;
    for (const HeldBinding& b : plan.bindings) {
      if (b.keysym == keysym) choice = KeyChoice{b.keycode, false};
    }
    if (!choice) choice = FindExistingKey(map, state, keysym, shift_key.has_value());
    if (!choice) {
      if (spares.empty()) return TypingPlan{false, {}, plan.bindings};
      const int keycode = spares.front();
      spares.erase(spares.begin());
      plan.bindings.push_back({keycode, keysym, map.Row(keycode)});
      binds.push_back(BindStep(keycode, {keysym}));
      choice = KeyChoice{keycode, false};
    }

    if (choice->shifted) keys.push_back(KeyStep(TypingStep::Kind::kPress, *shift_key));
    keys.push_back(KeyStep(TypingStep::Kind::kPress, choice->keycode));
    keys.push_back(KeyStep(TypingStep::Kind::kRelease, choice->keycode));
    if (choice->shifted) keys.push_back(KeyStep(TypingStep::Kind::kRelease, *shift_key));
  }

  const HeldModifiers held = FindHeldModifiers(map, state);
  std::vector<TypingStep>& steps = plan.steps;
  steps = binds;
  if (state.locked_modifiers != 0) steps.push_back(LockStep(state.locked_modifiers, false));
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
  if (state.locked_modifiers != 0) steps.push_back(LockStep(state.locked_modifiers, true));
  plan.ok = true;
  return plan;
}

std::vector<TypingStep> PlanRestore(const KeyboardMap& map,
                                    const std::vector<HeldBinding>& bindings) {
  std::vector<TypingStep> steps;
  for (const HeldBinding& b : StillHeld(map, bindings)) {
    steps.push_back(BindStep(b.keycode, b.original_row));
  }
  return steps;
}

}  // namespace velmora
