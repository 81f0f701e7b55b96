#include "key_source.h"

namespace velmora {
namespace {

// Slack between the source's view and the system's: one watch tick. Both see
// the same events with the same time stamps, so a live source is never
// behind by more than the events still on their way.
constexpr std::int32_t kLostSourceSlackMs = 100;

}  // namespace

bool KeySource::LooksLost() {
  if (!Started() || !seen_any_) return false;
  const std::uint32_t system_time = LastKeyboardInputTime();
  // No second view of the keyboard (or none yet): nothing to compare with.
  if (system_time == 0) return false;
  // Signed difference: the millisecond clock wraps after 49.7 days.
  return static_cast<std::int32_t>(system_time - seen_time_) > kLostSourceSlackMs;
}

bool KeySource::TakeFailure() {
  const bool failed = failed_;
  failed_ = false;
  return failed;
}

void KeySource::JustStarted() {
  // Keys typed before the source existed are not the source's to have seen.
  seen_time_ = LastKeyboardInputTime();
  seen_any_ = false;
  pressed_.reset();
}

void KeySource::KeySeen(std::uint32_t time) {
  seen_time_ = time;
  seen_any_ = true;
}

void KeySource::KeyPressed(std::int32_t virtual_key) {
  if (virtual_key >= 0 && static_cast<std::size_t>(virtual_key) < pressed_.size()) {
    pressed_.set(static_cast<std::size_t>(virtual_key));
  }
}

void KeySource::KeyReleased(std::int32_t virtual_key) {
  if (releases_ == Releases::kAfterTheirPress) {
    if (virtual_key < 0 || static_cast<std::size_t>(virtual_key) >= pressed_.size()) return;
    const auto key = static_cast<std::size_t>(virtual_key);
    if (!pressed_.test(key)) return;
    pressed_.reset(key);
  }
  if (target_ != nullptr) target_->key_up(virtual_key);
}

}  // namespace velmora
