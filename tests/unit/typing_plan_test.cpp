#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "binding_keeper.h"
#include "injector.h"
#include "keystroke_script.h"
#include "palette.h"
#include "typing_plan.h"

namespace velmora {
namespace {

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
KeyGroup Group(std::vector<Keysym> levels) {
  const int type = levels.size() == 1 ? 0 : levels.size() == 2 ? 1 : 4;
  const int shift_level = levels.size() > 1 ? 1 : 0;
  return KeyGroup{type, shift_level, std::move(levels)};
}

void Put(KeyboardMap& map, int keycode, std::vector<Keysym> levels,
         std::vector<Keysym> second_group = {}) {
  Key key;
  key.groups.push_back(Group(std::move(levels)));
  if (!second_group.empty()) key.groups.push_back(Group(std::move(second_group)));
  map.Set(keycode, key);
}

KeyboardMap EmptyMap() {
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
  map.modifiers[kShiftIndex] = {kShiftKey, kShiftRKey};
  map.modifiers[kLockIndex] = {kCapsKey};
  map.modifiers[kControlIndex] = {kControlKey};
  map.modifiers[kMod1Index] = {kAltKey};
  map.modifiers[kMod2Index] = {kNumLockKey};
  map.modifiers[kMod4Index] = {kSuperKey};
  map.modifiers[kMod5Index] = {kAltGrKey};
  return map;
}

// The three letter rows by keycode, top row from 24, home row from 38,
// bottom row from 52.
void PutLetters(KeyboardMap& map, const std::string& top, const std::string& home,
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

KeyboardMap UsMap() {
  KeyboardMap map = EmptyMap();
  PutLetters(map, "qwertyuiop", "asdfghjkl", "zxcvbnm");
  Put(map, 15, {'6', '^'});
  Put(map, 47, {';', ':'});
  return map;
}

// US with Russian as the second group: there the letter keys give Cyrillic,
// the 6 key a comma with Shift, and the ; key Cyrillic zhe.
KeyboardMap UsRussianMap() {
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
KeyboardMap FrenchMap() {
  KeyboardMap map = EmptyMap();
  PutLetters(map, "azertyuiop", "qsdfghjklm", "wxcvbn");
  Put(map, 34, {kDeadCircumflex, kDeadDiaeresis});
  Put(map, 18, {kCcedilla, '9', '^', kPlusMinus});
  Put(map, 59, {';', '.'});
  return map;
}

// QWERTZ: the caret key left of 1 gives dead_circumflex; ; is Shift+comma.
KeyboardMap GermanMap() {
  KeyboardMap map = EmptyMap();
  PutLetters(map, "qwertzuiop", "asdfghjkl", "yxcvbnm");
  Put(map, 49, {kDeadCircumflex, kDegree});
  Put(map, 21, {kDeadAcute, 0xfe50});
  Put(map, 59, {',', ';'});
  return map;
}

std::vector<Layout> Layouts() {
  return {{"us", UsMap()}, {"fr", FrenchMap()}, {"de", GermanMap()}};
}

// Plays the steps as an X server would on the keyboard typed on, and types
// what the focused client would read. Everything a plan must never do is
// noted as a fault.
class FakeServer {
 public:
  FakeServer(KeyboardMap map, KeyboardState state)
      : map_(std::move(map)), locked_(state.locked_modifiers), group_(state.group) {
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
          locked_ = step.locked ? (locked_ | step.mask) : (locked_ & ~step.mask);
          break;
      }
    }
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

  void Press(int keycode) {
    if (typing_down_.count(keycode)) return;  // a press of a key the device holds does nothing
    typing_down_.insert(keycode);
    core_down_.insert(keycode);
    const std::vector<int>& lock_keys = map_.modifiers[kLockIndex];
    if (std::find(lock_keys.begin(), lock_keys.end(), keycode) != lock_keys.end()) {
      locked_ ^= kLockMask;  // Caps Lock toggles on each press
    }
    if (IsModifier(keycode)) return;
    const Key& key = map_.At(keycode);
    Keysym keysym = key.At(group_, Held(kShiftIndex) ? key.ShiftLevel(group_) : 0);
    if (keysym == kNoSymbol) keysym = key.At(group_, 0);
    if ((locked_ & kLockMask) && keysym >= 'a' && keysym <= 'z') keysym -= 0x20;
    if (keysym == kNoSymbol) faults.push_back("pressed a key with no symbol");
    if (IsDeadKeysym(keysym)) faults.push_back("pressed a dead key");
    if (keysym == kReturn) faults.push_back("pressed Return");
    if (Held(kControlIndex) || Held(kMod1Index) || Held(kMod4Index)) {
      faults.push_back("typed a character as a shortcut");
    }
    typed.push_back(keysym >= 0x01000000 ? static_cast<char32_t>(keysym & 0xffffff)
                                         : static_cast<char32_t>(keysym));
  }

  void Release(int keycode) {
    // The server ignores the release of a key the device does not hold.
    if (!typing_down_.count(keycode)) return;
    typing_down_.erase(keycode);
    core_down_.erase(keycode);
  }

  KeyboardMap map_;
  std::set<int> core_down_;
  std::set<int> typing_down_;
  unsigned locked_;
  int group_;
};

std::u16string CharsOf(const std::string& script) {
  const KeystrokeChars chars = ReadKeystrokeScript(script);
  EXPECT_TRUE(chars.ok()) << script;
  return chars.chars;
}

std::u32string U32(const std::u16string& s) { return std::u32string(s.begin(), s.end()); }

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
// through a dead key or as a shortcut, and the map ends as it was found.
TEST(TypingPlan, TypesTheMarkupExactlyOnEveryLayoutWhateverIsHeld) {
  for (const Layout& layout : Layouts()) {
    for (const HeldCase& held : HeldCases()) {
      const std::string where = std::string(layout.name) + ", " + held.what;
      FakeServer server(layout.map, held.state);
      const TypingPlan plan = PlanTyping(server.map(), held.state, CharsOf("{^}red{;}"), {});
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
  const Case cases[] = {
      {"no spare keycode for the caret", no_spares, u"^red;"},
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

// The keeper's keyboard over a FakeServer: binds land in the map when the
// keyboard accepts them, and it can be told to refuse binds or put-backs.
class FakeTypingKeyboard final : public TypingKeyboard {
 public:
  explicit FakeTypingKeyboard(const KeyboardMap& map) : server(map, {}) {}

  bool Read(KeyboardMap& map, KeyboardState& state) override {
    ++reads;
    map = server.map();
    state = server.State();
    return true;
  }
  bool BindAndAnnounce(const std::vector<TypingStep>& binds) override {
    for (const TypingStep& step : binds) {
      if (step.kind != TypingStep::Kind::kBind) faults.push_back("a key sent before announced");
      ++binds_tried;
    }
    if (refuse_binds) return false;
    for (const TypingStep& step : binds) bound.insert(step.keycode);
    server.Run(binds);
    return true;
  }
  void Type(const std::vector<TypingStep>& steps) override {
    for (const TypingStep& step : steps) {
      if (step.kind == TypingStep::Kind::kBind) faults.push_back("bound while typing");
    }
    server.Run(steps);
  }
  bool PutBack(const HeldBinding& binding) override {
    if (refused_put_backs > 0) {
      --refused_put_backs;
      return false;
    }
    if (bound.erase(binding.keycode) == 0) {
      faults.push_back("put back a key it never bound");
      return false;
    }
    TypingStep step;
    step.kind = TypingStep::Kind::kBind;
    step.keycode = binding.keycode;
    step.key = binding.original;
    server.Run({step});
    return true;
  }

  FakeServer server;
  std::set<int> bound;
  std::vector<std::string> faults;
  int reads = 0;
  int binds_tried = 0;
  bool refuse_binds = false;
  int refused_put_backs = 0;
};

using Clock = BindingKeeper::Clock;
using std::chrono::milliseconds;

// Ten chat lines, one for each of the first ten colours: what a player
// sends in a few minutes.
std::u32string TypeTenLines(BindingKeeper& keeper, Clock::time_point& now) {
  std::u32string expected;
  for (std::size_t i = 0; i < 10; ++i) {
    now += std::chrono::seconds(3);
    keeper.Tick(true, now);
    EXPECT_EQ(keeper.Type(CharsOf(MarkupScript(kPalette[i].markup)), now),
              BindingKeeper::Typed::kTyped)
        << i;
    expected += U"^" + U32(CharsOf(kPalette[i].markup)) + U";";
  }
  return expected;
}

TEST(BindingKeeper, BindsWhatTheLayoutLacksBeforeTheFirstLineAndPutsItBackAfter) {
  for (const Layout& layout : Layouts()) {
    FakeTypingKeyboard keyboard(layout.map);
    BindingKeeper keeper(keyboard);
    keeper.KeepReadyFor(CharsOf(EveryMarkupCharacterScript()));
    Clock::time_point now{};
    keeper.Tick(true, now);
    // The caret is a dead key on fr and de: one spare keycode, bound before
    // any Enter; on us nothing.
    const std::size_t lacking = std::string(layout.name) == "us" ? 0 : 1;
    EXPECT_EQ(keeper.bindings().size(), lacking) << layout.name;
    const int reads_after_first_tick = keyboard.reads;

    const std::u32string expected = TypeTenLines(keeper, now);
    EXPECT_EQ(keyboard.server.typed, expected) << layout.name;
    EXPECT_EQ(keyboard.binds_tried, static_cast<int>(lacking)) << layout.name;
    // Ticks in front cost no request once the keys are ready; each line
    // reads the map once.
    EXPECT_EQ(keyboard.reads, reads_after_first_tick + 10) << layout.name;

    keeper.Tick(false, now + milliseconds(600));
    EXPECT_TRUE(keeper.bindings().empty()) << layout.name;
    EXPECT_TRUE(keyboard.server.map().keys == layout.map.keys) << layout.name;
    EXPECT_EQ(keyboard.server.faults, std::vector<std::string>()) << layout.name;
    EXPECT_EQ(keyboard.faults, std::vector<std::string>()) << layout.name;
  }
}

TEST(BindingKeeper, KeepsBindingsWhileTheGameIsInFrontAndUntilSettledAfter) {
  FakeTypingKeyboard keyboard(GermanMap());
  BindingKeeper keeper(keyboard);
  keeper.KeepReadyFor(CharsOf(EveryMarkupCharacterScript()));
  const Clock::time_point start{};
  keeper.Tick(true, start);
  keeper.Tick(true, start + std::chrono::seconds(60));
  ASSERT_EQ(keeper.bindings().size(), 1u);
  // The game left the front: a key typed just before may still be on its
  // way to the game, which looks it up when it gets to it.
  const Clock::time_point left = start + std::chrono::seconds(60);
  keeper.Tick(false, left + milliseconds(100));
  keeper.Tick(false, left + milliseconds(400));
  EXPECT_EQ(keeper.bindings().size(), 1u);
  keeper.Tick(false, left + BindingKeeper::kSettleTime);
  EXPECT_TRUE(keeper.bindings().empty());
  EXPECT_TRUE(keyboard.server.map().keys == GermanMap().keys);

  // Back in front: bound again, ahead of the next line.
  keeper.Tick(true, left + std::chrono::seconds(5));
  EXPECT_EQ(keeper.bindings().size(), 1u);
}

TEST(BindingKeeper, TypesNothingOfAMarkupWhoseBindFails) {
  struct Case {
    const char* what;
    bool keep_ready;  // bound ahead (refused), then on the spot (refused)
  };
  for (const Case& c : {Case{"bound on the spot", false}, Case{"bound ahead", true}}) {
    FakeTypingKeyboard keyboard(GermanMap());
    BindingKeeper keeper(keyboard);
    if (c.keep_ready) keeper.KeepReadyFor(CharsOf(EveryMarkupCharacterScript()));
    keyboard.refuse_binds = true;
    Clock::time_point now{};
    keeper.Tick(true, now);
    EXPECT_EQ(keeper.Type(CharsOf("{^}red{;}"), now), BindingKeeper::Typed::kBindRefused)
        << c.what;
    EXPECT_EQ(keyboard.server.typed, U"") << c.what;  // not "red;"

    keyboard.refuse_binds = false;
    EXPECT_EQ(keeper.Type(CharsOf("{^}red{;}"), now), BindingKeeper::Typed::kTyped) << c.what;
    EXPECT_EQ(keyboard.server.typed, U"^red;") << c.what;
    keeper.Tick(false, now + std::chrono::seconds(1));
    EXPECT_TRUE(keyboard.server.map().keys == GermanMap().keys) << c.what;
    EXPECT_EQ(keyboard.faults, std::vector<std::string>()) << c.what;
  }
}

TEST(BindingKeeper, AFailedPutBackIsKeptAndTriedAgainUntilItWorks) {
  FakeTypingKeyboard keyboard(GermanMap());
  BindingKeeper keeper(keyboard);
  keeper.KeepReadyFor(CharsOf(EveryMarkupCharacterScript()));
  Clock::time_point now{};
  keeper.Tick(true, now);
  keyboard.refused_put_backs = 2;
  EXPECT_FALSE(keeper.PutBackAll());
  EXPECT_EQ(keeper.bindings().size(), 1u);
  now += std::chrono::seconds(1);
  keeper.Tick(false, now);  // refused again
  EXPECT_EQ(keeper.bindings().size(), 1u);
  EXPECT_FALSE(keyboard.server.map().keys == GermanMap().keys);
  keeper.Tick(false, now + milliseconds(100));
  EXPECT_TRUE(keeper.bindings().empty());
  EXPECT_TRUE(keyboard.server.map().keys == GermanMap().keys);
  EXPECT_EQ(keyboard.faults, std::vector<std::string>());
}

TEST(BindingKeeper, AKeySomeoneElseReboundIsLeftToThemAndTheCaretBoundAgain) {
  FakeTypingKeyboard keyboard(GermanMap());
  BindingKeeper keeper(keyboard);
  keeper.KeepReadyFor(CharsOf(EveryMarkupCharacterScript()));
  Clock::time_point now{};
  keeper.Tick(true, now);
  ASSERT_EQ(keeper.bindings().size(), 1u);
  const int first = keeper.bindings()[0].keycode;
  TypingStep euro;  // another tool binds the euro sign over it
  euro.kind = TypingStep::Kind::kBind;
  euro.keycode = first;
  euro.key = OneLevelKey(0x20ac);
  keyboard.server.Run({euro});
  keeper.MapChangedElsewhere();
  keeper.Tick(true, now);
  ASSERT_EQ(keeper.bindings().size(), 1u);
  EXPECT_NE(keeper.bindings()[0].keycode, first);
  EXPECT_EQ(keeper.Type(CharsOf("{^}red{;}"), now), BindingKeeper::Typed::kTyped);
  EXPECT_EQ(keyboard.server.typed, U"^red;");

  keeper.Tick(false, now + std::chrono::seconds(1));
  EXPECT_EQ(keyboard.server.map().At(first).At(0, 0), 0x20acu);
  KeyboardMap expected = GermanMap();
  expected.Set(first, OneLevelKey(0x20ac));
  EXPECT_TRUE(keyboard.server.map().keys == expected.keys);
}

}  // namespace
}  // namespace velmora
