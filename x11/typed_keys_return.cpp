#include "typed_keys_return.h"

#include <algorithm>
#include <iterator>

namespace velmora {

std::vector<TypingStep>::const_iterator FirstFreshPress(const std::vector<TypingStep>& steps,
                                                        const std::vector<int>& held) {
  return std::find_if(steps.begin(), steps.end(), [&held](const TypingStep& step) {
    return step.kind == TypingStep::Kind::kPress &&
           std::find(held.begin(), held.end(), step.keycode) == held.end();
  });
}

namespace {

void AppendKeyTap(std::vector<TypingStep>& steps, int keycode) {
  for (const auto kind : {TypingStep::Kind::kPress, TypingStep::Kind::kRelease}) {
    TypingStep step;
    step.kind = kind;
    step.keycode = keycode;
    steps.push_back(step);
  }
}

}  // namespace

std::vector<TypingStep> StepsThroughCompositor(const std::vector<TypingStep>& steps,
                                               const std::vector<int>& held) {
  // The presses again come last, after the markup's last release.
  auto tail = steps.end();
  while (tail != steps.begin()) {
    const TypingStep& step = *(tail - 1);
    if (step.kind == TypingStep::Kind::kRelease) break;
    --tail;
  }
  std::vector<TypingStep> kept(steps.begin(), tail);
  std::copy_if(tail, steps.end(), std::back_inserter(kept), [&held](const TypingStep& step) {
    return step.kind != TypingStep::Kind::kPress ||
           std::find(held.begin(), held.end(), step.keycode) == held.end();
  });
  // Caps Lock toggled by its key, on the keyboard typed on: after it is let
  // go on the X server, and again before it is locked back there.
  std::vector<TypingStep> through;
  for (const TypingStep& step : kept) {
    const bool toggled = step.kind == TypingStep::Kind::kLockModifiers && step.keycode != 0;
    if (toggled && step.locked) AppendKeyTap(through, step.keycode);
    through.push_back(step);
    if (toggled && !step.locked) AppendKeyTap(through, step.keycode);
  }
  return through;
}

void TypedKeysReturn::Expect(const std::vector<TypingStep>& steps, Clock::time_point now) {
  keycodes_.clear();
  seen_ = 0;
  std::vector<int> pressed;
  for (const TypingStep& step : steps) {
    if (step.kind == TypingStep::Kind::kPress) pressed.push_back(step.keycode);
    if (step.kind == TypingStep::Kind::kRelease &&
        std::find(pressed.begin(), pressed.end(), step.keycode) != pressed.end()) {
      keycodes_.push_back(step.keycode);
    }
  }
  deadline_ = now + kDeadline;
}

bool TypedKeysReturn::IsOurs(int keycode, Clock::time_point now) {
  if (seen_ >= keycodes_.size()) return false;
  const bool next = keycodes_[seen_] == keycode;
  if (next) ++seen_;
  return next || now < deadline_;
}

bool TypedKeysReturn::Overdue(Clock::time_point now) const {
  return seen_ < keycodes_.size() && now >= deadline_;
}

bool HeldBackRule::MayType() const {
  return held_ == Held::kNo && !(held_before_ && through_compositor_ && !returns_.Back());
}

void HeldBackRule::Typed(const std::vector<TypingStep>& steps, bool through_compositor,
                         Clock::time_point now) {
  returns_.Expect(steps, now);
  through_compositor_ = through_compositor;
}

bool HeldBackRule::FoundHeldBack(Clock::time_point now) {
  // Only keys typed through the compositor can be held back.
  if (held_ != Held::kNo || !through_compositor_ || !returns_.Overdue(now)) return false;
  held_ = Held::kFound;
  held_before_ = true;
  return true;
}

bool HeldBackRule::TakeHeldBack() {
  if (held_ != Held::kFound) return false;
  held_ = Held::kTold;
  return true;
}

void HeldBackRule::HeldBackTold() {
  if (held_ != Held::kTold) return;
  held_ = Held::kNo;
  returns_ = TypedKeysReturn{};
}

}  // namespace velmora
