// Loaded by the probe into the program whose window it asks, through a
// WH_GETMESSAGE hook on the window's thread: notes when each WM_TIMER of
// timers 1 and 2 comes (the message's own time) and answers each timer's
// median gap between ticks. Another process cannot read a timer's interval,
// and the median of a few gaps tells 100 ms from 1 s on a busy machine too:
// a late tick lengthens one gap and may shorten the next, never all.

#include <windows.h>

#include <algorithm>
#include <array>

#include "tick_gap_hook.h"
#include "window_thread_hook.h"

namespace {

struct TimerTicks {
  DWORD last = 0;
  bool seen = false;
  std::array<DWORD, kTickGapsTaken> gaps{};
  int taken = 0;

  void Tick(DWORD time) {
    if (seen && taken < kTickGapsTaken) gaps[static_cast<std::size_t>(taken++)] = time - last;
    last = time;
    seen = true;
  }
  unsigned Median() const {
    std::array<DWORD, kTickGapsTaken> sorted = gaps;
    std::sort(sorted.begin(), sorted.end());
    return static_cast<unsigned>(std::min<DWORD>(sorted[kTickGapsTaken / 2], 0x7FFF));
  }
};

std::array<TimerTicks, 2> g_timers;

}  // namespace

extern "C" __declspec(dllexport) LRESULT CALLBACK TickGapHook(int code, WPARAM wparam,
                                                              LPARAM lparam) {
  const auto* msg = reinterpret_cast<const MSG*>(lparam);
  if (code == HC_ACTION && msg != nullptr && msg->message == WM_TIMER &&
      (msg->wParam == 1 || msg->wParam == 2)) {
    g_timers[msg->wParam - 1].Tick(msg->time);
  }
  return AnswerInWindowThread(code, wparam, lparam, kAskTickGapsMessage, kTickGapsProperty,
                              [](HWND) -> INT_PTR {
                                for (const TimerTicks& timer : g_timers) {
                                  if (timer.taken < kTickGapsTaken) return 0;
                                }
                                return TickGapsAnswer(g_timers[0].Median(),
                                                      g_timers[1].Median());
                              });
}
