#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "binding_keeper.h"
#include "injector.h"
#include "keyboard_fakes.h"
#include "keystroke_script.h"
#include "palette.h"

namespace velmora {
namespace {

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
  bool Bind(const std::vector<TypingStep>& binds) override {
    for (const TypingStep& step : binds) {
      if (step.kind != TypingStep::Kind::kBind) faults.push_back("a key sent before announced");
      ++binds_tried;
    }
    if (refuse_binds) return false;
    for (const TypingStep& step : binds) {
      bound.insert(step.keycode);
      if (announce) notices.push_back({step.keycode, 1});
    }
    server.Run(binds);
    if (layout_change_with_next_bind) {
      // Someone else loads a layout meanwhile: every key as it was, the
      // bound ones too, and one notice for the whole map.
      layout_change_with_next_bind = false;
      server = FakeServer(layout_after_change, {});
      bound.clear();
      notices.push_back({8, 248});
    }
    return true;
  }
  std::vector<MapNotice> TakeMapNotices() override {
    std::vector<MapNotice> taken;
    taken.swap(notices);
    return taken;
  }
  void Type(const std::vector<TypingStep>& steps) {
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
    notices.push_back({binding.keycode, 1});
    return true;
  }
  bool PutBackOn(int device, const std::vector<HeldBinding>& bindings) override {
    const auto other = others.find(device);
    if (other == others.end()) return true;  // gone
    other->second.Run(PlanRestore(other->second.map(), bindings));
    return true;
  }

  // Typing moves to keyboard `device` (a fresh one of `map` unless typed on
  // before); the one typed on so far stays among `others`.
  void SwitchTo(int device, const KeyboardMap& map) {
    others.insert_or_assign(current, server);
    const auto before = others.find(device);
    server = before != others.end() ? before->second : FakeServer(map, {});
    if (before != others.end()) others.erase(before);
    current = device;
  }

  FakeServer server;
  int current = 1;
  std::map<int, FakeServer> others;  // keyboards not typed on now, by device
  std::set<int> bound;
  std::vector<std::string> faults;
  int reads = 0;
  int binds_tried = 0;
  bool refuse_binds = false;
  bool announce = true;
  bool layout_change_with_next_bind = false;
  KeyboardMap layout_after_change;
  std::vector<MapNotice> notices;
  int refused_put_backs = 0;
};

using Clock = BindingKeeper::Clock;
using std::chrono::milliseconds;

// One markup as the sender types it: the keyboard read, the keys planned
// and bound by the keeper, then typed.
BindingKeeper::Typed TypeOn(FakeTypingKeyboard& keyboard, BindingKeeper& keeper,
                            std::u16string_view chars, Clock::time_point now) {
  KeyboardMap map;
  KeyboardState state;
  if (!keyboard.Read(map, state)) return BindingKeeper::Typed::kNoKeyboard;
  std::vector<TypingStep> keys;
  const BindingKeeper::Typed typed =
      keeper.Plan(map, state, KeysymsForCharacters(chars), now, keys);
  if (typed == BindingKeeper::Typed::kReady) keyboard.Type(keys);
  return typed;
}

// Ten chat lines, one for each of the first ten colours: what a player
// sends in a few minutes.
std::u32string TypeTenLines(FakeTypingKeyboard& keyboard, BindingKeeper& keeper,
                            Clock::time_point& now) {
  std::u32string expected;
  for (std::size_t i = 0; i < 10; ++i) {
    now += std::chrono::seconds(3);
    keeper.Tick(true, now);
    EXPECT_EQ(TypeOn(keyboard, keeper, CharsOf(MarkupScript(kPalette[i].markup)), now),
              BindingKeeper::Typed::kReady)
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

    const std::u32string expected = TypeTenLines(keyboard, keeper, now);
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

TEST(BindingKeeper, AKeyboardTypedOnBeforeKeepsItsBindingsUntilSettled) {
  struct Case {
    const char* what;
    bool back_at_once;  // the player's next key comes from the first keyboard again
  };
  for (const Case& c : {Case{"another keyboard", false}, Case{"and back at once", true}}) {
    FakeTypingKeyboard keyboard(FrenchMap());
    BindingKeeper keeper(keyboard);
    keeper.KeepReadyFor(CharsOf(EveryMarkupCharacterScript()));
    const Clock::time_point start{};
    keeper.Tick(true, start);
    ASSERT_EQ(TypeOn(keyboard, keeper, CharsOf("{^}red{;}"), start), BindingKeeper::Typed::kReady) << c.what;
    // A key from a second keyboard right after the markup: the game may not
    // have read the caret typed on the first yet.
    keyboard.SwitchTo(2, FrenchMap());
    keeper.SwitchKeyboard(1, 2, start);
    keeper.Tick(true, start + milliseconds(100));
    EXPECT_EQ(keeper.left_behind(), 1u) << c.what;
    EXPECT_FALSE(keyboard.others.at(1).map().keys == FrenchMap().keys)
        << c.what << ": the caret was unbound on the first keyboard before it settled";
    EXPECT_EQ(keeper.bindings().size(), 1u) << c.what;  // ready on the second
    if (c.back_at_once) {
      keyboard.SwitchTo(1, FrenchMap());
      keeper.SwitchKeyboard(2, 1, start + milliseconds(100));
      EXPECT_EQ(TypeOn(keyboard, keeper, CharsOf("{^}red{;}"), start + milliseconds(100)),
                BindingKeeper::Typed::kReady) << c.what;
      EXPECT_EQ(keyboard.server.typed, U"^red;^red;") << c.what;
    }
    keeper.Tick(true, start + milliseconds(100) + BindingKeeper::kSettleTime);
    EXPECT_EQ(keeper.left_behind(), 0u) << c.what;
    const int left = c.back_at_once ? 2 : 1;
    EXPECT_TRUE(keyboard.others.at(left).map().keys == FrenchMap().keys) << c.what;
    EXPECT_EQ(keeper.bindings().size(), 1u) << c.what;
    // On the way out, the keyboard typed on is put back too.
    EXPECT_TRUE(keeper.PutBackAll()) << c.what;
    EXPECT_TRUE(keyboard.server.map().keys == FrenchMap().keys) << c.what;
    EXPECT_EQ(keyboard.faults, std::vector<std::string>()) << c.what;
  }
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
    EXPECT_EQ(TypeOn(keyboard, keeper, CharsOf("{^}red{;}"), now), BindingKeeper::Typed::kBindRefused)
        << c.what;
    EXPECT_EQ(keyboard.server.typed, U"") << c.what;  // not "red;"

    keyboard.refuse_binds = false;
    EXPECT_EQ(TypeOn(keyboard, keeper, CharsOf("{^}red{;}"), now), BindingKeeper::Typed::kReady) << c.what;
    EXPECT_EQ(keyboard.server.typed, U"^red;") << c.what;
    keeper.Tick(false, now + std::chrono::seconds(1));
    EXPECT_TRUE(keyboard.server.map().keys == GermanMap().keys) << c.what;
    EXPECT_EQ(keyboard.faults, std::vector<std::string>()) << c.what;
  }
}

// The last spare keycode holds the caret; a character the layout lacks
// then needs the caret key's Shift level, and the server refuses that bind.
// The key stays the one-level caret it was: still the keeper's, typed with
// and put back when the game has left.
TEST(BindingKeeper, ARefusedShiftLevelLeavesTheFirstLevelHeldAndPutBack) {
  const KeyboardMap found = WithSpares(GermanMap(), 1);
  FakeTypingKeyboard keyboard(found);
  BindingKeeper keeper(keyboard);
  keeper.KeepReadyFor(CharsOf(EveryMarkupCharacterScript()));
  Clock::time_point now{};
  keeper.Tick(true, now);
  ASSERT_EQ(keeper.bindings().size(), 1u);
  const int caret_key = keeper.bindings()[0].keycode;

  keyboard.refuse_binds = true;
  EXPECT_EQ(TypeOn(keyboard, keeper, u"^\u00e9", now), BindingKeeper::Typed::kBindRefused);
  EXPECT_TRUE(keyboard.server.map().At(caret_key) == OneLevelKey('^'));
  keyboard.refuse_binds = false;

  EXPECT_EQ(TypeOn(keyboard, keeper, CharsOf("{^}red{;}"), now), BindingKeeper::Typed::kReady);
  EXPECT_EQ(keyboard.server.typed, U"^red;");
  EXPECT_EQ(keeper.bindings().size(), 1u) << "the caret's binding was dropped";
  keeper.Tick(false, now + std::chrono::seconds(1));
  EXPECT_TRUE(keeper.bindings().empty());
  EXPECT_TRUE(keyboard.server.map().keys == found.keys) << "a keycode left bound";
  EXPECT_EQ(keyboard.faults, std::vector<std::string>());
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
  EXPECT_EQ(TypeOn(keyboard, keeper, CharsOf("{^}red{;}"), now), BindingKeeper::Typed::kReady);
  EXPECT_EQ(keyboard.server.typed, U"^red;");

  keeper.Tick(false, now + std::chrono::seconds(1));
  EXPECT_EQ(keyboard.server.map().At(first).At(0, 0), 0x20acu);
  KeyboardMap expected = GermanMap();
  expected.Set(first, OneLevelKey(0x20ac));
  EXPECT_TRUE(keyboard.server.map().keys == expected.keys);
}

// A bind that went through but that the server told its clients nothing of
// types nothing, and is said as such, not as a refusal.
TEST(BindingKeeper, ABindTheServerDidNotAnnounceTypesNothingAndIsSaidAsSuch) {
  FakeTypingKeyboard keyboard(GermanMap());
  BindingKeeper keeper(keyboard);
  keyboard.announce = false;
  EXPECT_EQ(TypeOn(keyboard, keeper, CharsOf("{^}red{;}"), Clock::time_point{}),
            BindingKeeper::Typed::kNotAnnounced);
  EXPECT_EQ(keyboard.server.typed, U"");
}

// A layout loaded by someone else while a key is being bound comes with
// that bind's notices: the ready keys are looked at again on the next tick
// in front, and the caret the new layout wiped is bound again.
TEST(BindingKeeper, ALayoutChangeThatComesWithABindHasTheReadyKeysLookedAtAgain) {
  FakeTypingKeyboard keyboard(GermanMap());
  BindingKeeper keeper(keyboard);
  keeper.KeepReadyFor(CharsOf(EveryMarkupCharacterScript()));
  keyboard.layout_change_with_next_bind = true;
  keyboard.layout_after_change = FrenchMap();
  Clock::time_point now{};
  keeper.Tick(true, now);
  EXPECT_TRUE(keyboard.server.map().keys == FrenchMap().keys);
  keeper.Tick(true, now + milliseconds(100));
  const KeyboardMap& map = keyboard.server.map();
  bool caret_bound = false;
  for (int keycode = map.min_keycode; keycode <= map.max_keycode(); ++keycode) {
    if (map.At(keycode).At(0, 0) == '^') caret_bound = true;
  }
  EXPECT_TRUE(caret_bound) << "the caret is not bound on the new layout";
  EXPECT_EQ(keyboard.faults, std::vector<std::string>());
}

}  // namespace
}  // namespace velmora
