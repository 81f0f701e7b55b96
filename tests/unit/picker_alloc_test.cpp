// The picker ticks ten times a second for as long as the tool runs, so after
// its first tick it must not touch the heap, whatever the checks do.
#include <gtest/gtest.h>

#include "alloc_counter.h"
#include "text_control_fakes.h"

namespace velmora {
namespace {

TEST(PickerAllocation, TicksAfterTheFirstAllocateNothing) {
  testing::PickerOverTextControls wired;
  auto& [checks, text1, label5, storage, random, picker] = wired;
  checks.values.fill(kChecked);
  picker.Tick();

  // Every pattern of checks, all of them, none, and back: the list grows and
  // shrinks, the pick changes and empties.
  const long before = testing::AllocationCount();
  for (int tick = 0; tick < 2000; ++tick) {
    for (int i = 0; i < kColourCount; ++i) {
      checks.values[static_cast<std::size_t>(i)] = (tick >> (i % 11)) & 1;
    }
    if (tick % 50 == 0) checks.values.fill(tick % 100 == 0 ? kChecked : kUnchecked);
    picker.Tick();
  }
  EXPECT_EQ(testing::AllocationCount() - before, 0);
  EXPECT_GT(text1.writes, 1000);
  EXPECT_GT(label5.writes, 1000);

  // The counter itself works: a new picker over its controls reserves its
  // room on the heap.
  const long at_end = testing::AllocationCount();
  testing::PickerOverTextControls another;
  EXPECT_GT(testing::AllocationCount() - at_end, 0);
}

}  // namespace
}  // namespace velmora
