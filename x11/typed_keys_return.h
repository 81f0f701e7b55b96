// Where the X server hands XTEST input to the compositor (Xwayland built
// with libei, in today's GNOME and KDE Plasma sessions), typed keys take a
// road through the compositor and come back to the X server as keys of the
// seat keyboard, or never, when the desktop has not let Velmora type (the
// player refused, or has not answered yet). These rules tell the roads apart
// and notice a markup that never came back; the X calls stay in the sender.
#pragma once

#include <chrono>
#include <cstddef>
#include <vector>

#include "typing_plan.h"

namespace velmora {

// The first key the steps press that was not already down on the keyboard
// typed on (`held`): once it has gone out, that keyboard shows it down, or
// the server dropped it. steps.end() when the steps press no such key.
std::vector<TypingStep>::const_iterator FirstFreshPress(const std::vector<TypingStep>& steps,
                                                        const std::vector<int>& held);

// The steps as they go through the compositor: a modifier the player holds
// is let go for the markup but not pressed again after it. The compositor
// keeps each device's keys apart, so a press made on the XTEST keyboard
// stays down there after the player has let go of the real key (Alt stuck
// on until pressed again, seen in mutter 50). Caps Lock on is also let go
// with its key and locked again with it: the keys come back read with the
// compositor's own lock state, which the X server's lock requests never
// reach (and the X server's lock, set at once, is back on before they come).
std::vector<TypingStep> StepsThroughCompositor(const std::vector<TypingStep>& steps,
                                               const std::vector<int>& held);

// Watches the raw key releases the server reports for the keys of the last
// markup: they come back in the order they were typed, the player's own
// keys perhaps among them. On every road they tell Velmora's keys from the
// player's; through the compositor they also show a markup held back.
class TypedKeysReturn {
 public:
  using Clock = std::chrono::steady_clock;
  // How long a markup may take to come back before the desktop is taken to
  // hold it back: a compositor hands keys on within milliseconds, and a
  // question to the player holds them until answered.
  static constexpr std::chrono::seconds kDeadline{5};

  // The keys the steps press and release themselves (a held modifier's
  // release is left out: the compositor may have it as still down), to
  // come back by now + kDeadline. Replaces a watch still running.
  void Expect(const std::vector<TypingStep>& steps, Clock::time_point now);
  // A raw key release of any keyboard: true when it is the markup's next
  // key, or comes while the markup's keys are still on their way back
  // (before the deadline), when it cannot be told for the player's.
  bool IsOurs(int keycode, Clock::time_point now);
  // Whether the markup watched has missed its deadline and is still out;
  // once it comes back, late or not, it no longer is.
  bool Overdue(Clock::time_point now) const;
  // Whether every key of the markup watched has come back (true with none
  // watched).
  bool Back() const { return seen_ >= keycodes_.size(); }

 private:
  std::vector<int> keycodes_;
  std::size_t seen_ = 0;
  Clock::time_point deadline_{};
};

// When a markup may be typed, given what became of those typed through the
// compositor. One that has not come back by its deadline is held back by
// the desktop (its question to the player is unanswered, or was refused):
// the player is told, and no markup is typed until the box that tells it
// is closed. After a refusal the desktop asks again at each markup, and once
// GNOME's question is refused XWayland types what it held itself, into
// whatever X window has the focus then. So from the first markup held back
// on, one goes through the compositor only once the one before it has come
// back, or the player has been told of it: the desktop never holds more
// than the markup of one Enter in the game, and each one it holds is told.
class HeldBackRule {
 public:
  using Clock = TypedKeysReturn::Clock;

  bool MayType() const;
  // A markup typed: its steps, and whether they went through the compositor.
  void Typed(const std::vector<TypingStep>& steps, bool through_compositor,
             Clock::time_point now);
  // A raw key release of any keyboard; see TypedKeysReturn::IsOurs.
  bool IsOurs(int keycode, Clock::time_point now) { return returns_.IsOurs(keycode, now); }
  // Each watch tick: true when the last markup is found held back just now.
  bool FoundHeldBack(Clock::time_point now);
  // True once for each markup found held back: the player is to be told.
  bool TakeHeldBack();
  // The player has closed the box that told of it: that markup is let be.
  void HeldBackTold();

 private:
  enum class Held { kNo, kFound, kTold };
  TypedKeysReturn returns_;
  bool through_compositor_ = false;  // the last markup's road
  bool held_before_ = false;         // a markup has been held back
  Held held_ = Held::kNo;
};

}  // namespace velmora
