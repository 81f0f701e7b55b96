// Telling the typing roads apart and noticing a markup held back by the
// desktop: which key shows the road, and which releases must come back.
#include "typed_keys_return.h"

#include <gtest/gtest.h>

#include <chrono>
#include <vector>

namespace velmora {
namespace {

using Kind = TypingStep::Kind;
using Clock = TypedKeysReturn::Clock;

TypingStep Step(Kind kind, int keycode) {
  TypingStep step;
  step.kind = kind;
  step.keycode = keycode;
  return step;
}

// Alt held through the Enter (64) is let go, Shift (50) and the caret key
// (15) typed, a letter (27), then Alt pressed again.
const std::vector<TypingStep> kAltHeldMarkup = {
    Step(Kind::kRelease, 64), Step(Kind::kLockModifiers, 0), Step(Kind::kPress, 50),
    Step(Kind::kPress, 15),   Step(Kind::kRelease, 15),      Step(Kind::kRelease, 50),
    Step(Kind::kPress, 27),   Step(Kind::kRelease, 27),      Step(Kind::kPress, 64),
};

TEST(FirstFreshPress, IsTheFirstPressOfAKeyNotAlreadyDown) {
  struct Case {
    std::vector<int> held;
    int keycode;  // of the press found; 0: none
  } cases[] = {
      {{}, 50},          // nothing held: the first press
      {{64}, 50},        // the held key's release goes first and is no proof
      {{50, 64}, 15},    // Shift already down: its press would show nothing new
      {{50, 15, 27}, 64},
      {{50, 15, 27, 64}, 0},
  };
  for (const Case& c : cases) {
    const auto found = FirstFreshPress(kAltHeldMarkup, c.held);
    const int keycode = found == kAltHeldMarkup.end() ? 0 : found->keycode;
    EXPECT_EQ(keycode, c.keycode) << "held " << c.held.size() << " keys";
    if (found != kAltHeldMarkup.end()) {
      EXPECT_EQ(found->kind, Kind::kPress);
    }
  }
}

std::vector<int> Keycodes(const std::vector<TypingStep>& steps, Kind kind) {
  std::vector<int> keycodes;
  for (const TypingStep& step : steps) {
    if (step.kind == kind) keycodes.push_back(step.keycode);
  }
  return keycodes;
}

TEST(StepsThroughCompositor, LetGoOfAHeldModifierWithoutPressingItAgain) {
  // Alt (64) held: let go, and not pressed again after the markup.
  const auto alt = StepsThroughCompositor(kAltHeldMarkup, {64});
  EXPECT_EQ(Keycodes(alt, Kind::kPress), (std::vector<int>{50, 15, 27}));
  EXPECT_EQ(Keycodes(alt, Kind::kRelease), (std::vector<int>{64, 15, 50, 27}));
  EXPECT_EQ(alt.size(), kAltHeldMarkup.size() - 1);
  // Shift (50) held too: the markup's own Shift press for the caret stays.
  const auto shift = StepsThroughCompositor(kAltHeldMarkup, {50, 64});
  EXPECT_EQ(Keycodes(shift, Kind::kPress), (std::vector<int>{50, 15, 27}));
  // Nothing held: every step goes.
  EXPECT_EQ(StepsThroughCompositor(kAltHeldMarkup, {}).size(), kAltHeldMarkup.size());
}

TEST(TypedKeysReturn, AMarkupIsOverdueOnlyWhileItsOwnReleasesHaveNotAllComeBack) {
  const Clock::time_point t0{};
  const auto late = t0 + TypedKeysReturn::kDeadline;
  struct Case {
    const char* what;
    std::vector<int> releases;
    bool overdue;
  } cases[] = {
      {"nothing came back", {}, true},
      {"all came back in order", {15, 50, 27, 64}, false},
      // The held Alt's release is not awaited: the compositor has Alt down
      // from the player's own keyboard and may let the release pass.
      {"all but the held key's release", {15, 50, 27}, false},
      {"the player's keys among them", {40, 15, 26, 50, 27}, false},
      {"out of order", {50, 15, 27}, true},
      {"only part", {15, 50}, true},
  };
  for (const Case& c : cases) {
    TypedKeysReturn watch;
    watch.Expect(kAltHeldMarkup, t0);
    for (int keycode : c.releases) watch.IsOurs(keycode, t0);
    EXPECT_FALSE(watch.Overdue(late - std::chrono::milliseconds(1))) << c.what;
    EXPECT_EQ(watch.Overdue(late), c.overdue) << c.what;
  }
}

TEST(TypedKeysReturn, AMarkupThatComesBackLateIsNoLongerOverdueAndNothingWatchedNeverIs) {
  const Clock::time_point t0{};
  const auto late = t0 + TypedKeysReturn::kDeadline;
  TypedKeysReturn watch;
  EXPECT_FALSE(watch.Overdue(late));
  watch.Expect(kAltHeldMarkup, t0);
  ASSERT_TRUE(watch.Overdue(late));
  for (int keycode : {15, 50, 27}) watch.IsOurs(keycode, late);
  EXPECT_FALSE(watch.Overdue(late));
  // The next markup's watch starts afresh.
  watch.Expect(kAltHeldMarkup, late);
  EXPECT_TRUE(watch.Overdue(late + TypedKeysReturn::kDeadline));
}

// Velmora's own keys come back as key releases of the player's keyboard
// (or the seat's): only a release that is not one of them, and comes with
// none of them still on its way, is the player's.
TEST(TypedKeysReturn, TellsThePlayersKeysFromTheMarkups) {
  const Clock::time_point t0{};
  const auto late = t0 + TypedKeysReturn::kDeadline;
  struct Case {
    const char* what;
    std::vector<int> releases;
    Clock::time_point at;
    std::vector<bool> ours;
  } cases[] = {
      {"the markup's keys", {15, 50, 27}, t0, {true, true, true}},
      {"then the player's", {15, 50, 27, 40}, t0, {true, true, true, false}},
      {"the player's among them", {15, 40, 50, 27}, t0, {true, true, true, true}},
      {"a markup held back, past its deadline", {40}, late, {false}},
      {"and its keys coming back late", {15, 40}, late, {true, false}},
  };
  for (const Case& c : cases) {
    TypedKeysReturn watch;
    watch.Expect(kAltHeldMarkup, t0);
    std::vector<bool> ours;
    for (int keycode : c.releases) ours.push_back(watch.IsOurs(keycode, c.at));
    EXPECT_EQ(ours, c.ours) << c.what;
  }
  TypedKeysReturn nothing_typed;
  EXPECT_FALSE(nothing_typed.IsOurs(36, t0));
}

// The desktop holds a markup back, the player is told and closes the box,
// and the next markup is held too (a second refusal): the one after waits
// for it, so that the desktop never holds two, and the player is told
// again. On the ordinary road, and before any markup was held, nothing
// waits.
TEST(HeldBackRule, OnceAMarkupWasHeldBackEachWaitsForTheOneBeforeAndEachHeldIsTold) {
  const auto deadline = TypedKeysReturn::kDeadline;
  Clock::time_point now{};
  HeldBackRule rule;
  rule.Typed(kAltHeldMarkup, true, now);
  EXPECT_TRUE(rule.MayType()) << "a markup on its way back, none held before";
  EXPECT_FALSE(rule.FoundHeldBack(now + deadline - std::chrono::milliseconds(1)));

  for (int held = 1; held <= 2; ++held) {
    now += deadline;
    EXPECT_TRUE(rule.FoundHeldBack(now)) << "held " << held;
    EXPECT_FALSE(rule.FoundHeldBack(now)) << "found twice, held " << held;
    EXPECT_FALSE(rule.MayType()) << "before the player is told, held " << held;
    EXPECT_TRUE(rule.TakeHeldBack()) << "held " << held;
    EXPECT_FALSE(rule.TakeHeldBack()) << "told twice, held " << held;
    EXPECT_FALSE(rule.MayType()) << "while the box is up, held " << held;
    rule.HeldBackTold();
    EXPECT_TRUE(rule.MayType()) << "once the box is closed, held " << held;
    // The next markup asks again; until it comes back, no other goes.
    rule.Typed(kAltHeldMarkup, true, now);
    EXPECT_FALSE(rule.MayType()) << "a markup still out after one held, held " << held;
  }

  // Let through at last: it comes back, and the next may go.
  for (int keycode : {15, 50, 27}) rule.IsOurs(keycode, now);
  EXPECT_TRUE(rule.MayType());
  EXPECT_FALSE(rule.FoundHeldBack(now + deadline));
  // The ordinary road: nothing to hold, nothing waits.
  rule.Typed(kAltHeldMarkup, false, now);
  EXPECT_TRUE(rule.MayType());
  EXPECT_FALSE(rule.FoundHeldBack(now + deadline));
}

}  // namespace
}  // namespace velmora
