#include "tick_timer.h"

#include <gtest/gtest.h>

#include <string>

namespace velmora {
namespace {

class RecordingSwitch : public TimerSwitch {
 public:
  void SwitchOn() override { calls += "on "; }
  void SwitchOff() override { calls += "off "; }
  std::string calls;
};

struct TickTimerFixture : ::testing::Test {
  RecordingSwitch system_timer;
  TickTimer timer{system_timer};
  void SetUp() override { timer.Start(); }
};

TEST_F(TickTimerFixture, PlainTicksLeaveTheSystemTimerRunning) {
  for (int tick = 0; tick < 100; ++tick) {
    ASSERT_TRUE(timer.BeginTick());
    EXPECT_TRUE(timer.Ticking());
    timer.EndTick();
  }
  EXPECT_EQ(system_timer.calls, "on ");
}

// The failure message of the watch: while it is up the timer is off in the
// window system, no tick of its own runs, and it comes back on when the tick
// that opened it ends.
TEST_F(TickTimerFixture, AModalLoopInsideATickSwitchesTheTimerOffUntilTheTickEnds) {
  ASSERT_TRUE(timer.BeginTick());
  timer.BeforeModalLoop();
  EXPECT_EQ(system_timer.calls, "on off ");
  EXPECT_FALSE(timer.BeginTick());  // a tick that was already queued
  timer.BeforeModalLoop();          // a second box in the same tick
  timer.EndTick();
  EXPECT_EQ(system_timer.calls, "on off on ");

  ASSERT_TRUE(timer.BeginTick());
  timer.EndTick();
  EXPECT_EQ(system_timer.calls, "on off on ");
}

TEST_F(TickTimerFixture, AModalLoopOutsideATickLeavesTheTimerAlone) {
  timer.BeforeModalLoop();  // the help message
  ASSERT_TRUE(timer.BeginTick());
  timer.EndTick();
  EXPECT_EQ(system_timer.calls, "on ");
}

// The window closed while a tick's message box was up: the tick's end must
// not bring the timer back, and no tick runs any more.
TEST_F(TickTimerFixture, StoppedDuringATickStaysOff) {
  ASSERT_TRUE(timer.BeginTick());
  timer.BeforeModalLoop();
  timer.Stop();
  timer.EndTick();
  EXPECT_EQ(system_timer.calls, "on off off ");
  EXPECT_FALSE(timer.BeginTick());
}

}  // namespace
}  // namespace velmora
