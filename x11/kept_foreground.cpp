#include "kept_foreground.h"

#include <algorithm>
#include <optional>

namespace velmora {
namespace {

// A focus moving on quicker than this many lookups is looked up again on
// the next tick.
constexpr int kMaxFocusLookups = 4;

}  // namespace

void KeptForeground::TitleChanged(WindowId window) {
  if (window == foreground_) title_stale_ = true;
}

void KeptForeground::WindowGone(WindowId window) {
  const auto it = std::find_if(listened_.begin(), listened_.end(),
                               [window](const auto& l) { return l.first == window; });
  if (it == listened_.end()) return;
  // A destroyed window cannot be deselected, and its id may be handed out
  // again: forget it before anything asks about it.
  listened_.erase(it);
  stale_ = true;
  if (window == foreground_) title_stale_ = true;
}

void KeptForeground::WindowMoved(WindowId window) {
  const bool listened = std::any_of(listened_.begin(), listened_.end(),
                                    [window](const auto& l) { return l.first == window; });
  if (listened) stale_ = true;
}

WindowId KeptForeground::Foreground() {
  if (Stale()) Refresh();
  return foreground_;
}

int KeptForeground::CopyTitle(WindowId window, char16_t* buffer, int max_count) {
  if (window != 0 && window == Foreground() && !Stale()) {
    return FillTitleBuffer(title_, buffer, max_count);
  }
  return CopyWindowTitle(source_, window, buffer, max_count);
}

void KeptForeground::Refresh() {
  if (stale_) {
    // The focus can move on between its lookup and the listening that
    // would hear of that: once the new window is listened to, the focus is
    // looked up again, until it stands still. A published active window
    // needs no second look: the root's properties are always heard.
    bool settled = false;
    WindowId foreground = 0;
    for (int lookup = 0; lookup < kMaxFocusLookups && !settled; ++lookup) {
      std::optional<WindowId> focus;
      foreground = ForegroundAndFocus(source_, focus);
      ListenTo(foreground, focus.value_or(0));
      settled = !focus || source_.FocusedWindow() == *focus;
    }
    if (foreground != foreground_) title_stale_ = true;
    foreground_ = foreground;
    stale_ = !settled;
  }
  if (title_stale_) {
    // Listened to before it is read, so no change can fall between the two.
    title_ = foreground_ == 0 ? std::u16string() : WindowTitle(source_, foreground_);
    title_stale_ = false;
  }
}

void KeptForeground::ListenTo(WindowId foreground, WindowId focus) {
  std::vector<std::pair<WindowId, unsigned>> wanted;
  auto want = [&wanted](WindowId window, unsigned interests) {
    for (auto& w : wanted) {
      if (w.first == window) {
        w.second |= interests;
        return;
      }
    }
    wanted.emplace_back(window, interests);
  };
  if (foreground != 0) want(foreground, kTitle | kStructure);
  // The root's own focus events cover the sentinels and the root itself.
  if (focus != kFocusNone && focus != kFocusPointerRoot && focus != source_.Root()) {
    want(focus, kFocus | kStructure);
  }
  for (const auto& old : listened_) {
    const bool kept = std::any_of(wanted.begin(), wanted.end(),
                                  [&old](const auto& w) { return w.first == old.first; });
    if (!kept) listening_.Listen(old.first, kNothing);
  }
  for (const auto& w : wanted) {
    const auto old = std::find_if(listened_.begin(), listened_.end(),
                                  [&w](const auto& l) { return l.first == w.first; });
    if (old == listened_.end() || old->second != w.second) listening_.Listen(w.first, w.second);
  }
  listened_ = std::move(wanted);
}

}  // namespace velmora
