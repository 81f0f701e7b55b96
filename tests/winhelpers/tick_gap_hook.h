// What tick_gap_hook.dll answers: the gaps between a window's timer ticks,
// as its own thread receives them.
#pragma once

#include <windows.h>

inline constexpr wchar_t kAskTickGapsMessage[] = L"VelmoraTestAskTickGaps";
inline constexpr wchar_t kTickGapsProperty[] = L"VelmoraTestTickGaps";
// The gaps taken per timer; the answer is their median.
inline constexpr int kTickGapsTaken = 3;

// The answer: each timer's median gap in ms (at most 0x7FFF), timer 1 in the
// low half, timer 2 in the high; 0 until both have ticked often enough.
inline constexpr INT_PTR TickGapsAnswer(unsigned timer1_ms, unsigned timer2_ms) {
  return static_cast<INT_PTR>((timer1_ms & 0x7FFF) | ((timer2_ms & 0x7FFF) << 16));
}
