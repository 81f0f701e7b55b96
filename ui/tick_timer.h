// A 100 ms timer of the main window that is off while its own tick runs.
#pragma once

namespace velmora {

// Timer1 and Timer2 each tick this often.
inline constexpr int kTickMs = 100;

// The window system's timer behind a TickTimer.
class TimerSwitch {
 public:
  virtual ~TimerSwitch() = default;
  virtual void SwitchOn() = 0;   // (re)starts the interval
  virtual void SwitchOff() = 0;
};

// Each tick switches its timer off at the start and on again at the end, so a
// tick never runs inside the previous one. The ticks never yield to the
// message loop except through a modal loop (a message box), so the timer is
// switched off in the window system only then: at any other time nobody
// could tell the switch happened, and each tick would call into the window
// system twice for it.
class TickTimer {
 public:
  explicit TickTimer(TimerSwitch& timer) : timer_(timer) {}

  void Start();
  // Off for good (the window closes); a tick still running does not restart it.
  void Stop();

  // False when a tick of this timer is already running: the timer is off for
  // it, so the tick must not run.
  bool BeginTick();
  void EndTick();

  // Called before a modal loop may dispatch messages. Inside a tick, this
  // timer is switched off for real until the tick ends.
  void BeforeModalLoop();

  bool Ticking() const { return ticking_; }

 private:
  TimerSwitch& timer_;
  bool running_ = false;
  bool ticking_ = false;
  bool switched_off_ = false;
};

// One tick of a window timer: does not run inside a tick of the same timer,
// and a step that fails is skipped (the window's handlers never let a
// failure out). A plain tick never yields to the message loop, so the
// system's timer stays running; only a modal box inside the tick switches it
// off (BeforeModalLoop).
template <typename Body>
void RunTick(TickTimer& timer, Body body) {
  if (!timer.BeginTick()) return;
  try {
    body();
  } catch (...) {
  }
  timer.EndTick();
}

}  // namespace velmora
