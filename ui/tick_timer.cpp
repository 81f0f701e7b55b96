#include "tick_timer.h"

namespace velmora {

void TickTimer::Start() {
  running_ = true;
  timer_.SwitchOn();
}

void TickTimer::Stop() {
  running_ = false;
  timer_.SwitchOff();
}

bool TickTimer::BeginTick() {
  if (ticking_ || !running_) return false;
  ticking_ = true;
  return true;
}

void TickTimer::EndTick() {
  ticking_ = false;
  if (!switched_off_) return;
  switched_off_ = false;
  if (running_) timer_.SwitchOn();
}

void TickTimer::BeforeModalLoop() {
  if (!ticking_ || switched_off_) return;
  switched_off_ = true;
  timer_.SwitchOff();
}

}  // namespace velmora
