// The picker's tick through TextControlStorage: the controls end each tick
// holding the checked names joined in palette order and the name the random
// value points at, are written only when that changes, and never show a
// reader a half-made list or an empty pick while a box is checked.
#include "text_storage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "fakes.h"
#include "injector.h"
#include "text_control_fakes.h"

namespace velmora {
namespace {

using testing::CountingTextControl;

// Keeps every text it was given, as a reader polling the control would see
// them one after another.
class HistoryTextControl : public CountingTextControl {
 public:
  void SetText(std::string_view t) override {
    CountingTextControl::SetText(t);
    seen.push_back(text);
  }
  std::vector<std::string> seen;
};

struct TextStorageFixture : ::testing::Test {
  testing::FakeChecks checks;
  HistoryTextControl text1;
  HistoryTextControl label5;
  TextControlStorage storage{text1, label5};
  testing::ScriptedRandom random{{0.0f}};
  Picker picker{checks, storage, random};

  // The names of the checked boxes, in palette order.
  std::vector<std::string> CheckedNames() const {
    std::vector<std::string> names;
    for (int i = 0; i < kColourCount; ++i) {
      if (checks.values[static_cast<std::size_t>(i)] == kChecked) names.push_back(kPalette[static_cast<std::size_t>(i)].markup);
    }
    return names;
  }

  static std::string Joined(const std::vector<std::string>& names) {
    std::string joined;
    for (const std::string& name : names) joined += (joined.empty() ? "" : "\r\n") + name;
    return joined;
  }

  // The random value in the middle of the k-th of `count` equal slices.
  static float MiddleOfSlice(std::size_t k, std::size_t count) {
    return (static_cast<float>(k) + 0.5f) / static_cast<float>(count);
  }
};

// Which pick a fixed random value gives, from the checked boxes in palette
// order (the order the boxes were ticked in does not count).
TEST_F(TextStorageFixture, TheRandomValuePicksItsSliceOfTheCheckedNames) {
  struct Case {
    float r;
    const char* pick;
  };
  // Boxes 13, 2 and 9: cornflowerblue, then the two before it in the palette.
  checks.CheckOnly({13, 2, 9});
  const std::string list = Joined({kPalette[2].markup, kPalette[9].markup, kPalette[13].markup});
  const Case cases[] = {
      {0.0f, kPalette[2].markup},         {0.3333f, kPalette[2].markup},
      {0.3334f, kPalette[9].markup},      {0.6666f, kPalette[9].markup},
      {0.6667f, kPalette[13].markup},     {0.99999994f, kPalette[13].markup},
  };
  for (const Case& c : cases) {
    random.values = {c.r};
    picker.Tick();
    EXPECT_EQ(text1.text, list) << c.r;
    EXPECT_EQ(label5.text, c.pick) << c.r;
    EXPECT_EQ(storage.Pick(), c.pick) << c.r;
  }
}

// Check values drawn from 0, 1 and the values that must count as unchecked,
// kept for several ticks at a time as a user's would be.
TEST_F(TextStorageFixture, EndsEveryTickWithTheListAndPickAndWritesOnlyChanges) {
  std::mt19937 rng(8);
  const int values[] = {kChecked, kChecked, kUnchecked, kUnchecked, 2, -1};
  int expected_text1_writes = 0;
  int expected_label5_writes = 0;
  for (int tick = 0; tick < 3000; ++tick) {
    if (tick % 7 == 0) {
      for (int& value : checks.values) value = values[rng() % std::size(values)];
    }
    const std::vector<std::string> names = CheckedNames();
    const std::size_t k = names.empty() ? 0 : rng() % names.size();
    random.values = {names.empty() ? 0.5f : MiddleOfSlice(k, names.size())};
    const std::string list_before = text1.text;
    const std::string pick_before = label5.text;
    picker.Tick();
    ASSERT_EQ(text1.text, Joined(names)) << "tick " << tick;
    ASSERT_EQ(label5.text, names.empty() ? std::string() : names[k]) << "tick " << tick;
    expected_text1_writes += text1.text != list_before;
    expected_label5_writes += label5.text != pick_before;
  }
  EXPECT_EQ(text1.writes, expected_text1_writes);
  EXPECT_EQ(label5.writes, expected_label5_writes);
  EXPECT_GT(label5.writes, 100);  // the pick did keep changing
}

// A reader sees only whole lists and real picks: with a box checked, the
// pick is never written empty on its way to the next name, nor the list
// written part-made.
TEST_F(TextStorageFixture, NoReaderSeesAnEmptyPickOrAHalfMadeList) {
  std::mt19937 rng(3);
  std::vector<std::string> lists_made;
  for (int tick = 0; tick < 1000; ++tick) {
    if (tick % 5 == 0) {
      for (int& value : checks.values) value = rng() % 3 == 0 ? kChecked : kUnchecked;
      checks.values[static_cast<std::size_t>(rng() % kColourCount)] = kChecked;
      lists_made.push_back(Joined(CheckedNames()));
    }
    random.values = {static_cast<float>(rng() % 1000) / 1000.0f};
    picker.Tick();
  }
  for (const std::string& pick : label5.seen) EXPECT_NE(pick, "");
  for (const std::string& list : text1.seen) {
    EXPECT_NE(std::find(lists_made.begin(), lists_made.end(), list), lists_made.end()) << list;
  }
  EXPECT_GT(label5.seen.size(), 100u);
}

TEST_F(TextStorageFixture, AllCheckedAndUnchangedWritesTheListOnceAndThePickWhenItChanges) {
  checks.values.fill(kChecked);
  std::mt19937 rng(5);
  int pick_changes = 0;
  for (int tick = 0; tick < 500; ++tick) {
    const std::size_t k = rng() % kPalette.size();
    random.values = {MiddleOfSlice(k, kPalette.size())};
    const std::string pick_before = label5.text;
    picker.Tick();
    ASSERT_EQ(label5.text, kPalette[k].markup);
    pick_changes += label5.text != pick_before;
  }
  EXPECT_EQ(text1.text, Joined(CheckedNames()));
  EXPECT_EQ(text1.writes, 1);
  EXPECT_EQ(label5.writes, pick_changes);
  EXPECT_GT(pick_changes, 400);
}

// The controls start out empty, so nothing checked writes nothing at all.
TEST_F(TextStorageFixture, NothingOrOneCheckedWritesNothingAfterTheFirstTick) {
  picker.Tick();
  EXPECT_EQ(text1.writes + label5.writes, 0);
  checks.CheckOnly({13});
  for (int tick = 0; tick < 50; ++tick) {
    random.values = {static_cast<float>(tick) / 50.0f};
    picker.Tick();
  }
  EXPECT_EQ(text1.text, "cornflowerblue");
  EXPECT_EQ(label5.text, "cornflowerblue");
  EXPECT_EQ(text1.writes, 1);
  EXPECT_EQ(label5.writes, 1);
  checks.CheckOnly({});
  picker.Tick();
  EXPECT_EQ(text1.text, "");
  EXPECT_EQ(label5.text, "");
  EXPECT_EQ(text1.writes, 2);
  EXPECT_EQ(label5.writes, 2);
}

TEST_F(TextStorageFixture, EnterTypesThePickTheLabelHolds) {
  checks.CheckOnly({2, 9});
  testing::RecordingSender sender;
  for (int tick = 0; tick < 20; ++tick) {
    random.values = {tick % 3 == 0 ? 0.25f : 0.75f};
    picker.Tick();
    EXPECT_EQ(storage.Pick(), label5.text);
    key_up(kVkReturn, storage, sender);
    EXPECT_EQ(sender.scripts.back(), "{^}" + label5.text + "{;}");
  }
}

// A control that fails to take its text is written again on the next tick
// rather than being taken to hold it.
TEST(TextControlStorage, AWriteThatFailsIsTriedAgain) {
  struct FailingOnce : CountingTextControl {
    void SetText(std::string_view t) override {
      if (fail) {
        fail = false;
        throw std::runtime_error("no room");
      }
      CountingTextControl::SetText(t);
    }
    bool fail = true;
  } text1;
  CountingTextControl label5;
  TextControlStorage storage(text1, label5);
  EXPECT_THROW(storage.SetJoinedList("red\r\nblue"), std::runtime_error);
  storage.SetJoinedList("red\r\nblue");
  EXPECT_EQ(text1.text, "red\r\nblue");
  EXPECT_EQ(text1.writes, 1);
}

}  // namespace
}  // namespace velmora
