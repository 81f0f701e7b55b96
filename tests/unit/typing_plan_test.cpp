#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "injector.h"
#include "input_method_keys.h"
#include "keyboard_fakes.h"
#include "keystroke_script.h"
#include "palette.h"
#include "typed_keys_return.h"
#include "typing_plan.h"

namespace velmora {
namespace {

struct HeldCase {
  const char* what;
  KeyboardState state;
  KeyboardState expected_after;
};

std::vector<HeldCase> HeldCases() {
  KeyboardState none;
  // The player's own Shift, still down after Shift+Enter on the keyboard
  // the markup is typed on.
  KeyboardState shift_held;
  shift_held.keys_down = {kShiftKey};
  shift_held.keys_down_on_typing_device = {kShiftKey};
  KeyboardState alt_held;
  alt_held.keys_down = {kAltKey};
  alt_held.keys_down_on_typing_device = {kAltKey};
  KeyboardState alt_elsewhere;  // on a second keyboard
  alt_elsewhere.keys_down = {kAltKey};
  KeyboardState ctrl_shift_elsewhere;
  ctrl_shift_elsewhere.keys_down = {kControlKey, kShiftKey};
  KeyboardState caps_locked;
  caps_locked.locked_modifiers = kLockMask;
  KeyboardState caps_key_down_and_locked;
  caps_key_down_and_locked.keys_down = {kCapsKey};
  caps_key_down_and_locked.locked_modifiers = kLockMask;
  KeyboardState super_and_altgr_held;
  super_and_altgr_held.keys_down = {kSuperKey, kAltGrKey};
  super_and_altgr_held.keys_down_on_typing_device = {kSuperKey, kAltGrKey};
  return {
      {"nothing held", none, none},
      {"Shift held", shift_held, shift_held},
      {"Alt held", alt_held, alt_held},
      // Let go on the core keyboard: the keyboard typed on cannot hold it
      // for the other one.
      {"Alt held on another keyboard", alt_elsewhere, none},
      {"Control and Shift held on another keyboard", ctrl_shift_elsewhere, none},
      {"Caps Lock on", caps_locked, caps_locked},
      // Pressing Caps Lock to let go of it would switch the lock off.
      {"Caps Lock key down and locked", caps_key_down_and_locked, caps_key_down_and_locked},
      {"Super and AltGr held", super_and_altgr_held, super_and_altgr_held},
  };
}

std::vector<int> Sorted(std::vector<int> keys) {
  std::sort(keys.begin(), keys.end());
  return keys;
}

void ExpectSameState(const KeyboardState& actual, const KeyboardState& expected,
                     const std::string& where) {
  EXPECT_EQ(Sorted(actual.keys_down), Sorted(expected.keys_down)) << where;
  EXPECT_EQ(Sorted(actual.keys_down_on_typing_device),
            Sorted(expected.keys_down_on_typing_device))
      << where;
  EXPECT_EQ(actual.locked_modifiers, expected.locked_modifiers) << where;
}

// The markup arrives exactly on every layout, whatever is held, never
// through a dead key (but in a program run by Wine, as the dead key and a
// space) or as a shortcut, and the map ends as it was found.
TEST(TypingPlan, TypesTheMarkupExactlyOnEveryLayoutWhateverIsHeld) {
  for (const Layout& layout : Layouts()) {
    for (const HeldCase& held : HeldCases()) {
      for (const bool wine : {false, true}) {
        const std::string where =
            std::string(layout.name) + ", " + held.what + (wine ? ", under Wine" : "");
        FakeServer server(layout.map, held.state);
        if (wine) server.StartWine(layout.map);
        const TypingPlan plan = PlanTyping(server.map(), held.state,
                                           KeysymsForCharacters(CharsOf("{^}red{;}")), {},
                                           wine ? KeyRule::kLayoutKeys : KeyRule::kAnyKey);
        ASSERT_TRUE(plan.ok) << where;
        server.Run(plan.steps);
        EXPECT_EQ(server.typed, U"^red;") << where;
        EXPECT_EQ(server.faults, std::vector<std::string>()) << where;
        ExpectSameState(server.State(), held.expected_after, where);

        server.Run(PlanRestore(server.map(), plan.bindings));
        EXPECT_TRUE(server.map().keys == layout.map.keys) << where;
      }
    }
  }
}

// Where the keys go through the compositor (an XWayland built with libei),
// the compositor reads them with its own locks: Caps Lock is let go and
// locked again with its key, so every markup is as the palette spells it
// and the player's locks are on again after it.
TEST(TypingPlan, ThroughTheCompositorTheMarkupIsExactWithTheLocksOnAndTheyStayOn) {
  const unsigned kNumLockMask = 1u << kMod2Index;
  for (const Layout& layout : Layouts()) {
    for (const unsigned locked : {kLockMask, kNumLockMask, kLockMask | kNumLockMask}) {
      const std::string where = std::string(layout.name) + ", locked " + std::to_string(locked);
      KeyboardState state;
      state.locked_modifiers = locked;
      FakeServer server(layout.map, state, Road::kCompositor);
      const TypingPlan plan = PlanTyping(server.map(), state, CharsOf("{^}darkmagenta{;}"), {});
      ASSERT_TRUE(plan.ok) << where;
      server.Run(StepsThroughCompositor(plan.steps, state.keys_down_on_typing_device));
      EXPECT_EQ(server.typed, U"^darkmagenta;") << where;
      EXPECT_EQ(server.faults, std::vector<std::string>()) << where;
      EXPECT_EQ(server.State().locked_modifiers, locked) << where;
    }
  }
}

TEST(TypingPlan, EveryPaletteColourArrivesOnEveryLayout) {
  for (const Layout& layout : Layouts()) {
    for (const ColourEntry& colour : kPalette) {
      const std::string where = std::string(layout.name) + ", " + colour.markup;
      const std::string script = MarkupScript(colour.markup);
      FakeServer server(layout.map, {});
      const TypingPlan plan = PlanTyping(server.map(), {}, CharsOf(script), {});
      ASSERT_TRUE(plan.ok) << where;
      server.Run(plan.steps);
      EXPECT_EQ(server.typed, U"^" + U32(CharsOf(colour.markup)) + U";") << where;
      EXPECT_EQ(server.faults, std::vector<std::string>()) << where;
      server.Run(PlanRestore(server.map(), plan.bindings));
      EXPECT_TRUE(server.map().keys == layout.map.keys) << where;
    }
  }
}

// Where the layout has the caret only as a dead key, it is typed through a
// spare keycode bound to the plain caret: on the US layout nothing is bound.
TEST(TypingPlan, BindsASpareKeycodeOnlyForCharactersTheLayoutLacks) {
  for (const Layout& layout : Layouts()) {
    const TypingPlan plan = PlanTyping(layout.map, {}, CharsOf("{^}red{;}"), {});
    ASSERT_TRUE(plan.ok) << layout.name;
    std::vector<Keysym> bound;
    for (const TypingStep& step : plan.steps) {
      if (step.kind != TypingStep::Kind::kBind) continue;
      EXPECT_TRUE(layout.map.At(step.keycode).Empty())
          << layout.name << ": bound a keycode that was in use";
      bound.push_back(step.key.At(0, 0));
    }
    const std::vector<Keysym> expected =
        std::string(layout.name) == "us" ? std::vector<Keysym>{} : std::vector<Keysym>{'^'};
    EXPECT_EQ(bound, expected) << layout.name;
    ASSERT_EQ(plan.bindings.size(), expected.size()) << layout.name;
  }
}

// A binding stays until the client has read the keys; typing again before
// it is put back reuses it instead of changing the map again. In a second
// group that lacks them the characters are bound, and reused just the same.
TEST(TypingPlan, HeldBindingsAreReusedAndPutBackOnce) {
  KeyboardState second_group;
  second_group.group = 1;
  struct Case {
    const char* what;
    KeyboardMap map;
    KeyboardState state;
    std::size_t bound;
  };
  const Case cases[] = {
      {"fr", FrenchMap(), {}, 1},
      {"us,ru in the Russian group", UsRussianMap(), second_group, 5},  // ^ r e d ;
  };
  for (const Case& c : cases) {
    FakeServer server(c.map, c.state);
    const TypingPlan first = PlanTyping(server.map(), c.state, CharsOf("{^}red{;}"), {});
    server.Run(first.steps);
    const TypingPlan second =
        PlanTyping(server.map(), c.state, CharsOf("{^}{;}red"), first.bindings);
    ASSERT_TRUE(second.ok) << c.what;
    EXPECT_TRUE(std::none_of(second.steps.begin(), second.steps.end(), [](const TypingStep& s) {
      return s.kind == TypingStep::Kind::kBind;
    })) << c.what;
    server.Run(second.steps);
    EXPECT_EQ(server.typed, U"^red;^;red") << c.what;
    EXPECT_EQ(second.bindings.size(), c.bound) << c.what;
    server.Run(PlanRestore(server.map(), second.bindings));
    EXPECT_TRUE(server.map().keys == c.map.keys) << c.what;
  }
}

// A program run by Wine reads keys from a table it made as it started: a
// keycode bound, before it started or after, types nothing or a dead key
// there. Every markup arrives on the layout's own keys, the caret of French
// and German as their dead caret and a space, whether the characters were
// bound ahead for the game before the program started or not.
TEST(TypingPlan, InAProgramRunByWineEveryMarkupArrivesOnTheLayoutsOwnKeys) {
  const std::u16string every_character = CharsOf(EveryMarkupCharacterScript());
  for (const Layout& layout : Layouts()) {
    for (const bool bound_ahead : {false, true}) {
      const std::string where =
          std::string(layout.name) + (bound_ahead ? ", bound ahead" : ", nothing bound");
      FakeServer server(layout.map, {});
      std::vector<HeldBinding> held;
      if (bound_ahead) {
        const TypingPlan ahead = PlanTyping(server.map(), {}, every_character, {});
        std::vector<TypingStep> binds;
        std::copy_if(ahead.steps.begin(), ahead.steps.end(), std::back_inserter(binds),
                     [](const TypingStep& step) { return step.kind == TypingStep::Kind::kBind; });
        server.Run(binds);
        held = ahead.bindings;
      }
      server.StartWine(layout.map);
      std::u32string expected;
      for (const ColourEntry& colour : kPalette) {
        const TypingPlan plan = PlanTyping(server.map(), {},
                                           KeysymsForCharacters(CharsOf(MarkupScript(colour.markup))),
                                           held, KeyRule::kLayoutKeys);
        ASSERT_TRUE(plan.ok) << where << ", " << colour.markup;
        server.Run(plan.steps);
        held = plan.bindings;
        expected += U"^" + U32(CharsOf(colour.markup)) + U";";
      }
      EXPECT_EQ(server.typed, expected) << where;
      EXPECT_EQ(server.faults, std::vector<std::string>()) << where;
    }
  }
}

// The input method's own switch keys are no characters: they are still bound
// where the layout lacks them (the input method takes them before the
// program), while the markup between them stays on the layout's own keys.
TEST(TypingPlan, InAProgramRunByWineOnlyTheInputMethodsKeysAreBound) {
  const InputMethodTyping fcitx5 = FcitxActiveTyping(0xff36, 0xff34);
  const TypingPlan plan =
      PlanTyping(FrenchMap(), {}, KeysymsToType(CharsOf("{^}red{;}"), fcitx5), {},
                 KeyRule::kLayoutKeys);
  ASSERT_TRUE(plan.ok);
  std::vector<Keysym> bound;
  for (const TypingStep& step : plan.steps) {
    if (step.kind == TypingStep::Kind::kBind) bound.push_back(step.key.At(0, 0));
  }
  EXPECT_EQ(bound, (std::vector<Keysym>{0xff36, 0xff34}));
}

// Under IBus in Chinese mode, which takes the layout's own keysyms as Pinyin
// and punctuation, a program run by Wine still gets every markup: each on
// the layout's own key, with the key's characters again at its third level
// as Unicode keysyms, which IBus lets through, and the caret French and
// German have only as a dead key on that dead key, with the caret at its
// third level; each key is bound once for every markup, and the map goes
// back as it was found.
TEST(TypingPlan, InAProgramRunByWineUnderIBusInChineseModeEveryMarkupPassesIBus) {
  for (const Layout& layout : Layouts()) {
    FakeServer server(layout.map, {});
    server.StartWine(layout.map);
    server.StartIbusChinese();
    std::vector<HeldBinding> held;
    std::u32string expected;
    for (const ColourEntry& colour : kPalette) {
      const TypingPlan plan =
          PlanTyping(server.map(), {}, KeysymsForCharacters(CharsOf(MarkupScript(colour.markup))),
                     held, KeyRule::kLayoutKeysUnicodeThirdLevel);
      ASSERT_TRUE(plan.ok) << layout.name << ", " << colour.markup;
      server.Run(plan.steps);
      held = plan.bindings;
      expected += U"^" + U32(CharsOf(colour.markup)) + U";";
    }
    EXPECT_EQ(server.typed, expected) << layout.name;
    EXPECT_EQ(server.taken_by_ibus, U"") << layout.name;
    EXPECT_EQ(server.faults, std::vector<std::string>()) << layout.name;
    std::set<int> keycodes;
    for (const HeldBinding& b : held) keycodes.insert(b.keycode);
    EXPECT_EQ(keycodes.size(), held.size()) << layout.name << ": a key bound twice";
    for (const HeldBinding& b : held) {
      EXPECT_FALSE(layout.map.At(b.keycode).Empty()) << layout.name << ": a spare keycode";
    }
    server.Run(PlanRestore(server.map(), held));
    EXPECT_TRUE(server.map().keys == layout.map.keys) << layout.name;
  }
}

TEST(TypingPlan, ABindingOverwrittenBySomeoneElseIsNeitherUsedNorPutBack) {
  FakeServer server(FrenchMap(), {});
  const TypingPlan first = PlanTyping(server.map(), {}, CharsOf("{^}"), {});
  server.Run(first.steps);
  ASSERT_EQ(first.bindings.size(), 1u);
  KeyboardMap changed = server.map();
  changed.Set(first.bindings[0].keycode, OneLevelKey(0x20ac));  // another tool's euro sign
  EXPECT_TRUE(PlanRestore(changed, first.bindings).empty());

  FakeServer again(changed, {});
  const TypingPlan second = PlanTyping(changed, {}, CharsOf("{^}"), first.bindings);
  ASSERT_TRUE(second.ok);
  again.Run(second.steps);
  EXPECT_EQ(again.typed, U"^");
  ASSERT_EQ(second.bindings.size(), 1u);
  EXPECT_NE(second.bindings[0].keycode, first.bindings[0].keycode);
}

// In a second layout group the keys type that group's characters (a Russian
// group gives Cyrillic letters): what it lacks goes through spares, and keys
// of one group only (Shift, the digits' row here) still count as they are.
TEST(TypingPlan, InAnotherGroupWhatThatGroupLacksGoesThroughASpareKeycode) {
  KeyboardMap map = UsRussianMap();
  KeyboardState state;
  state.group = 1;
  FakeServer server(map, state);
  const TypingPlan plan = PlanTyping(map, state, CharsOf("{^}red{;}"), {});
  ASSERT_TRUE(plan.ok);
  server.Run(plan.steps);
  EXPECT_EQ(server.typed, U"^red;");
  EXPECT_EQ(server.faults, std::vector<std::string>());
  EXPECT_EQ(plan.bindings.size(), 5u);  // ^ r e d ;
  server.Run(PlanRestore(server.map(), plan.bindings));
  EXPECT_TRUE(server.map().keys == map.keys);
}

// Every colour typed in turn with each character on a key of its own
// Unicode keysym (as for IBus), the bindings held from one markup to the
// next: the palette's characters outnumber the spare keycodes, and a bound
// keycode then takes a second character at its Shift level. What a keycode
// gave stays as it was for a markup sent earlier and read late; each markup
// is whole or not typed at all, and the map ends as it was found.
TEST(TypingPlan, WhenSpareKeycodesRunOutBoundOnesTakeASecondCharacterWithShift) {
  struct Case {
    const char* what;
    int spares;
    bool every_markup;
  };
  const Case cases[] = {
      {"half as many spares as characters", 12, true},
      {"too few spares even so", 6, false},
  };
  for (const Case& c : cases) {
    const KeyboardMap found = WithSpares(UsMap(), c.spares);
    KeyboardState shift_held;  // the player's own Shift, still down
    shift_held.keys_down = {kShiftKey};
    shift_held.keys_down_on_typing_device = {kShiftKey};
    FakeServer server(found, shift_held);
    std::vector<HeldBinding> bindings;
    bool all_typed = true;
    for (const ColourEntry& colour : kPalette) {
      const std::string where = std::string(c.what) + ", " + colour.markup;
      const std::u16string chars = CharsOf(MarkupScript(colour.markup));
      const TypingPlan plan =
          PlanTyping(server.map(), server.State(), KeysymsToType(chars, IBusTyping()), bindings);
      const KeyboardMap before = server.map();
      server.typed.clear();
      server.Run(plan.steps);
      if (plan.ok) {
        EXPECT_EQ(server.typed, U32(chars)) << where;
      } else {
        all_typed = false;
        EXPECT_TRUE(plan.steps.empty()) << where;
        EXPECT_EQ(plan.bindings.size(), bindings.size()) << where;
      }
      EXPECT_EQ(server.faults, std::vector<std::string>()) << where;
      ExpectSameState(server.State(), shift_held, where);
      for (const HeldBinding& b : bindings) {
        EXPECT_EQ(server.map().At(b.keycode).At(0, 0), before.At(b.keycode).At(0, 0)) << where;
      }
      bindings = plan.bindings;
    }
    EXPECT_EQ(all_typed, c.every_markup) << c.what;
    server.Run(PlanRestore(server.map(), bindings));
    EXPECT_TRUE(server.map().keys == found.keys) << c.what;
  }
}

TEST(TypingPlan, TypesNothingRatherThanPartOfTheText) {
  struct Case {
    const char* what;
    KeyboardMap map;
    std::u16string chars;
  };
  KeyboardMap no_spares = FrenchMap();
  for (int keycode = 8; keycode <= no_spares.max_keycode(); ++keycode) {
    if (no_spares.At(keycode).Empty()) Put(no_spares, keycode, {0x20ac});
  }
  // Keycode 8 is evdev's "no key": typed through a compositor it is lost.
  KeyboardMap only_keycode_8 = no_spares;
  only_keycode_8.keys[0] = Key{};
  ASSERT_TRUE(only_keycode_8.At(8).Empty());
  const Case cases[] = {
      {"no spare keycode for the caret", no_spares, u"^red;"},
      {"keycode 8 the only one empty", only_keycode_8, u"^red;"},
      // Return would be taken for the user's Enter and type the markup again.
      {"a line break", UsMap(), u"red\r"},
      {"a line feed", UsMap(), u"red\n"},
      {"a lone surrogate", UsMap(), std::u16string(u"a") + char16_t(0xd800)},
  };
  for (const Case& c : cases) {
    const TypingPlan plan = PlanTyping(c.map, {}, c.chars, {});
    EXPECT_FALSE(plan.ok) << c.what;
    EXPECT_TRUE(plan.steps.empty()) << c.what;
  }
}

TEST(TypingPlan, CharactersBeyondTheLayoutUseUnicodeKeysyms) {
  FakeServer server(UsMap(), {});
  const TypingPlan plan = PlanTyping(server.map(), {}, u"\u00e9\u20ac\u661f", {});
  ASSERT_TRUE(plan.ok);
  server.Run(plan.steps);
  EXPECT_EQ(server.typed, U"\u00e9\u20ac\u661f");
  EXPECT_EQ(KeysymForCharacter(u'\u00e9'), 0xe9u);
  EXPECT_EQ(KeysymForCharacter(u'\u20ac'), 0x010020acu);
}

}  // namespace
}  // namespace velmora

namespace velmora {
namespace {

// A map with no Shift key (a layout changed since the bindings were made)
// gives no way to reach a bound key's Shift level: the character goes on a
// key of its own, and nothing presses a Shift that is not there.
TEST(TypingPlan, WithNoShiftKeyABindingsShiftLevelIsNotUsed) {
  KeyboardMap map = WithSpares(UsMap(), 4);
  map.modifiers[kShiftIndex].clear();
  map.Set(kShiftKey, Key{});
  map.Set(kShiftRKey, Key{});
  int bound = 0;
  for (int keycode = map.max_keycode(); keycode >= map.min_keycode; --keycode) {
    if (map.At(keycode).Empty() && keycode != kShiftKey && keycode != kShiftRKey) {
      bound = keycode;
      break;
    }
  }
  ASSERT_NE(bound, 0);
  map.Set(bound, TwoLevelKey(0x20ac, 0xa3));  // € and, with Shift, £
  const std::vector<HeldBinding> held = {{bound, 0x20ac, 0xa3, Key{}}};
  FakeServer server(map, {});
  const TypingPlan plan = PlanTyping(map, {}, u"\u00a3", held);
  ASSERT_TRUE(plan.ok);
  server.Run(plan.steps);
  EXPECT_EQ(server.typed, U"\u00a3");
  EXPECT_EQ(server.faults, std::vector<std::string>());
}

}  // namespace
}  // namespace velmora
