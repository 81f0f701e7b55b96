#include "picker.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <vector>

#include "fakes.h"

namespace velmora {
namespace {

using testing::FakeChecks;
using testing::FakeStorage;
using testing::ScriptedRandom;

const float kLargestBelowOne = std::nextafter(1.0f, 0.0f);

struct PickerFixture : ::testing::Test {
  FakeChecks checks;
  FakeStorage storage;
  ScriptedRandom random{{0.5f}};
  Picker picker{checks, storage, random};
};

TEST_F(PickerFixture, NothingCheckedEmptiesListAndPickWithoutDrawing) {
  picker.Tick();
  EXPECT_EQ(storage.joined, "");
  EXPECT_EQ(storage.pick, "");
  EXPECT_EQ(random.draws, 0);
}

TEST_F(PickerFixture, OneCheckedIsAlwaysThePickWhateverTheDraw) {
  checks.CheckOnly({5});
  random.values = {0.0f, 0.5f, kLargestBelowOne};
  for (int tick = 0; tick < 3; ++tick) {
    picker.Tick();
    EXPECT_EQ(storage.joined, "indigo");
    EXPECT_EQ(storage.pick, "indigo");
  }
  EXPECT_EQ(random.draws, 3);
}

TEST_F(PickerFixture, OnlyTheLastIndexGivesPinkWithoutTrailingSeparator) {
  checks.CheckOnly({18});
  picker.Tick();
  EXPECT_EQ(storage.joined, "pink");
  EXPECT_EQ(storage.pick, "pink");
  EXPECT_EQ(picker.PickList(), std::vector<std::string>{"pink"});
}

TEST_F(PickerFixture, ValuesOtherThanOneCountAsUnchecked) {
  checks.CheckOnly({0, 1, 2, 3});
  checks.values[1] = 2;   // e.g. a grayed three-state box
  checks.values[2] = -1;
  checks.values[3] = 255;
  picker.Tick();
  EXPECT_EQ(storage.joined, "red");
}

TEST_F(PickerFixture, ListIsInIndexOrderWhateverOrderBoxesWereChecked) {
  for (int i : {18, 3, 11, 0}) checks.values[static_cast<std::size_t>(i)] = kChecked;
  random.values = {0.0f, 0.3f, 0.6f, kLargestBelowOne};
  std::vector<std::string> picks;
  for (int tick = 0; tick < 4; ++tick) {
    picker.Tick();
    picks.push_back(storage.pick);
  }
  EXPECT_EQ(storage.joined, "red\r\ngreen\r\ncyan\r\npink");
  EXPECT_EQ(picker.PickList(), (std::vector<std::string>{"red", "green", "cyan", "pink"}));
  EXPECT_EQ(picks, (std::vector<std::string>{"red", "green", "cyan", "pink"}));
}

TEST_F(PickerFixture, LargestDrawBelowOnePicksTheLastNameNotPastTheEnd) {
  checks.values.fill(kChecked);
  random.values = {kLargestBelowOne};
  picker.Tick();
  EXPECT_EQ(storage.pick, "pink");
}

// A faulty source that returns 1.0 (as generate_canonical<float> can) must
// not index past the list: the step is skipped and the pick stays empty.
TEST_F(PickerFixture, DrawOfOneIsSkippedNotOutOfRange) {
  checks.values.fill(kChecked);
  random.values = {1.0f};
  picker.Tick();
  EXPECT_EQ(storage.pick, "");
  EXPECT_EQ(storage.joined.substr(0, 5), "red\r\n");
}

TEST_F(PickerFixture, UncheckingAllAfterAPickEmptiesItAtTheNextTick) {
  checks.values.fill(kChecked);
  picker.Tick();
  ASSERT_FALSE(storage.pick.empty());
  checks.values.fill(kUnchecked);
  picker.Tick();
  EXPECT_EQ(storage.pick, "");
  EXPECT_EQ(storage.joined, "");
}

// Tick after tick, the list and the pick follow the boxes as they are at
// that tick (a box checked, unchecked, or set back as it was), and a draw
// is made on every tick with a non-empty list, unchanged boxes or not.
TEST(PickerTicks, ListAndPickFollowTheBoxesAtEachTickAndEveryTickDraws) {
  struct Step {
    std::vector<int> checked;
    float draw;
    const char* joined;
    const char* pick;
    int draws_so_far;
  };
  const Step steps[] = {
      {{0, 3}, 0.0f, "red\r\ngreen", "red", 1},
      {{0, 3}, 0.75f, "red\r\ngreen", "green", 2},      // same boxes, a fresh draw
      {{0, 3, 18}, 0.9f, "red\r\ngreen\r\npink", "pink", 3},  // one box more
      {{0, 3, 18}, 0.4f, "red\r\ngreen\r\npink", "green", 4},
      {{3}, 0.9f, "green", "green", 5},                  // two boxes less
      {{}, 0.5f, "", "", 5},                             // none: no draw
      {{}, 0.5f, "", "", 5},
      {{0, 3}, 0.6f, "red\r\ngreen", "green", 6},       // back as before
  };
  FakeChecks checks;
  FakeStorage storage;
  ScriptedRandom random{{0.0f}};
  Picker picker(checks, storage, random);
  for (const Step& step : steps) {
    checks.values.fill(kUnchecked);
    for (int i : step.checked) checks.values.at(static_cast<std::size_t>(i)) = kChecked;
    random.values = {step.draw};
    picker.Tick();
    SCOPED_TRACE(step.joined);
    EXPECT_EQ(storage.joined, step.joined);
    EXPECT_EQ(storage.pick, step.pick);
    EXPECT_EQ(random.draws, step.draws_so_far);
  }
}

// With all 19 checked and the real generator, every name comes up and the
// counts pass a chi-square test (18 degrees of freedom, p = 0.001 -> 42.31).
TEST(PickerDistribution, AllCheckedPicksEveryNameUniformly) {
  FakeChecks checks;
  checks.values.fill(kChecked);
  FakeStorage storage;
  FixedSeedRandom random;
  Picker picker(checks, storage, random);

  constexpr int kTicks = 19 * 2000;
  std::map<std::string, int> counts;
  for (int i = 0; i < kTicks; ++i) {
    picker.Tick();
    ++counts[storage.pick];
  }
  ASSERT_EQ(counts.size(), 19u);
  const double expected = kTicks / 19.0;
  double chi_square = 0;
  for (const ColourEntry& e : kPalette) {
    const int seen = counts[e.markup];
    EXPECT_GT(seen, 0) << e.markup;
    chi_square += (seen - expected) * (seen - expected) / expected;
  }
  EXPECT_LT(chi_square, 42.31);
}

TEST(FixedSeedRandom, StaysInUnitIntervalAndStartsFromTheSameStateEveryRun) {
  FixedSeedRandom a, b;
  float lowest = 1, highest = 0;
  for (int i = 0; i < 100000; ++i) {
    const float r = a.Next();
    ASSERT_EQ(r, b.Next());
    ASSERT_GE(r, 0.0f);
    ASSERT_LT(r, 1.0f);
    lowest = std::min(lowest, r);
    highest = std::max(highest, r);
  }
  EXPECT_LT(lowest, 0.001f);
  EXPECT_GT(highest, 0.999f);
}

TEST(PickIndex, ScalesAndRejectsOutOfRangeDraws) {
  struct Case { float r; std::size_t count; int k; };
  const Case cases[] = {
      {0.0f, 19, 0},  {0.5f, 19, 9},   {kLargestBelowOne, 19, 18},
      {kLargestBelowOne, 1, 0}, {1.0f, 19, -1}, {-0.25f, 19, -1},
      {std::nanf(""), 19, -1},  {0.5f, 0, -1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PickIndex(c.r, c.count), c.k) << "r=" << c.r << " count=" << c.count;
  }
}

TEST(SplitAtLineSeparator, SplitsOnlyAtExactCrLf) {
  struct Case { std::string text; std::vector<std::string> parts; };
  const Case cases[] = {
      {"red\r\nblue", {"red", "blue"}},
      {"red", {"red"}},
      {"", {""}},
      {"red\nblue\rgreen", {"red\nblue\rgreen"}},
      {"red\r\n\r\nblue", {"red", "", "blue"}},
      {"red\r\n", {"red", ""}},
  };
  // One vector for all cases, as the picker reuses it: nothing of a longer
  // earlier split may survive a shorter one.
  std::vector<std::string> parts{"stale", "stale", "stale", "stale"};
  for (const Case& c : cases) {
    SplitAtLineSeparator(c.text, parts);
    EXPECT_EQ(parts, c.parts) << c.text;
  }
}

}  // namespace
}  // namespace velmora
