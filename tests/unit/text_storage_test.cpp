// The picker's tick through TextControlStorage: the controls end each tick
// holding what the step-by-step tick leaves in them, and are written only
// when that differs from what they hold.
#include "text_storage.h"

#include <gtest/gtest.h>

#include <random>

#include "fakes.h"
#include "injector.h"
#include "text_control_fakes.h"

namespace velmora {
namespace {

using testing::CountingTextControl;

struct TextStorageFixture : ::testing::Test, testing::PickerOverTextControls {

  // The same checks and the same generator, ticked step by step.
  CountingTextControl reference_text1;
  CountingTextControl reference_label5;
  FixedSeedRandom reference_random;

  void TickBoth() {
    picker.Tick();
    testing::StepByStepTick(checks, reference_random, reference_text1, reference_label5);
  }
};

// Check values drawn from 0, 1 and the values that must count as unchecked,
// kept for several ticks at a time as a user's would be.
TEST_F(TextStorageFixture, EndsEveryTickAsTheStepByStepTickAndWritesOnlyChanges) {
  std::mt19937 rng(8);
  const int values[] = {kChecked, kChecked, kUnchecked, kUnchecked, 2, -1};
  int expected_text1_writes = 0;
  int expected_label5_writes = 0;
  for (int tick = 0; tick < 3000; ++tick) {
    if (tick % 7 == 0) {
      for (int& value : checks.values) value = values[rng() % std::size(values)];
    }
    const std::string list_before = text1.text;
    const std::string pick_before = label5.text;
    TickBoth();
    ASSERT_EQ(text1.text, reference_text1.text) << "tick " << tick;
    ASSERT_EQ(label5.text, reference_label5.text) << "tick " << tick;
    expected_text1_writes += text1.text != list_before;
    expected_label5_writes += label5.text != pick_before;
  }
  EXPECT_EQ(text1.writes, expected_text1_writes);
  EXPECT_EQ(label5.writes, expected_label5_writes);
  EXPECT_GT(label5.writes, 100);  // the pick did keep changing
}

TEST_F(TextStorageFixture, AllCheckedAndUnchangedWritesTheListOnceAndThePickWhenItChanges) {
  checks.values.fill(kChecked);
  int pick_changes = 0;
  for (int tick = 0; tick < 500; ++tick) {
    const std::string pick_before = label5.text;
    TickBoth();
    ASSERT_EQ(label5.text, reference_label5.text);
    pick_changes += label5.text != pick_before;
  }
  EXPECT_EQ(text1.text, reference_text1.text);
  EXPECT_EQ(text1.writes, 1);
  EXPECT_EQ(label5.writes, pick_changes);
  // The step-by-step tick writes the list 21 times and the pick twice a tick.
  EXPECT_EQ(reference_text1.writes, 500 * 21);
  EXPECT_EQ(reference_label5.writes, 500 * 2);
}

// The controls start out empty, so nothing checked writes nothing at all.
TEST_F(TextStorageFixture, NothingOrOneCheckedWritesNothingAfterTheFirstTick) {
  TickBoth();
  EXPECT_EQ(text1.writes + label5.writes, 0);
  checks.CheckOnly({13});
  for (int tick = 0; tick < 50; ++tick) TickBoth();
  EXPECT_EQ(text1.text, "cornflowerblue");
  EXPECT_EQ(label5.text, "cornflowerblue");
  EXPECT_EQ(text1.writes, 1);
  EXPECT_EQ(label5.writes, 1);
  checks.CheckOnly({});
  TickBoth();
  EXPECT_EQ(text1.text, "");
  EXPECT_EQ(label5.text, "");
  EXPECT_EQ(text1.writes, 2);
  EXPECT_EQ(label5.writes, 2);
}

TEST_F(TextStorageFixture, EnterTypesThePickTheLabelHolds) {
  checks.CheckOnly({2, 9});
  testing::RecordingSender sender;
  for (int tick = 0; tick < 20; ++tick) {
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
