#include "title_rules.h"

#include <algorithm>
#include <vector>

#include "utf8.h"

namespace velmora {
namespace {

// Deeper than any real window tree; stops a loop if a buggy source ever
// reports a cycle.
constexpr int kMaxTreeDepth = 64;

WindowId TopLevelOf(WindowPropertySource& source, WindowId focus) {
  const WindowId root = source.Root();
  std::vector<WindowId> path;  // focus first, the root's child last
  for (WindowId w = focus; w != 0 && w != root; ) {
    if (static_cast<int>(path.size()) == kMaxTreeDepth) return 0;
    path.push_back(w);
    const std::optional<WindowId> parent = source.Parent(w);
    if (!parent) return 0;  // gone while we looked
    w = *parent;
  }
  if (path.empty()) return 0;
  // Under a reparenting window manager the root's child is its frame; the
  // titled window is the client it manages, marked with WM_STATE.
  for (WindowId w : path) {
    if (source.HasWmState(w)) return w;
  }
  return path.back();
}

std::u16string TitleOf(WindowPropertySource& source, WindowId window) {
  if (std::optional<std::string> name = source.NetWmName(window)) return Utf8ToUtf16(*name);
  if (std::optional<WindowText> name = source.WmName(window)) {
    return name->encoding == WindowText::Encoding::kLatin1 ? Latin1ToUtf16(name->bytes)
                                                           : Utf8ToUtf16(name->bytes);
  }
  return {};
}

// The foreground window; `focus` is the raw input focus it came from, or
// nullopt when a window manager published the active window.
WindowId ForegroundAndFocus(WindowPropertySource& source, std::optional<WindowId>& focus) {
  focus.reset();
  if (const std::optional<WindowId> active = source.ActiveWindow()) return *active;
  focus = source.FocusedWindow();
  if (*focus == kFocusNone || *focus == kFocusPointerRoot) return 0;
  return TopLevelOf(source, *focus);
}

// A focus moving on quicker than this many lookups is looked up again on
// the next tick.
constexpr int kMaxFocusLookups = 4;

}  // namespace

WindowId ForegroundWindow(WindowPropertySource& source) {
  std::optional<WindowId> focus;
  return ForegroundAndFocus(source, focus);
}

int CopyWindowTitle(WindowPropertySource& source, WindowId window, char16_t* buffer,
                    int max_count) {
  if (buffer == nullptr || max_count <= 0) return 0;
  return FillTitleBuffer(window == 0 ? std::u16string() : TitleOf(source, window), buffer,
                         max_count);
}

int FillTitleBuffer(const std::u16string& title, char16_t* buffer, int max_count) {
  if (buffer == nullptr || max_count <= 0) return 0;
  const std::size_t copied = std::min(title.size(), static_cast<std::size_t>(max_count - 1));
  std::copy_n(title.begin(), copied, buffer);
  buffer[copied] = u'\0';
  return static_cast<int>(copied);
}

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
    title_ = foreground_ == 0 ? std::u16string() : TitleOf(source_, foreground_);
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

std::u16string Utf8ToUtf16(const std::string& text) {
  std::u16string out;
  out.reserve(text.size());
  std::size_t pos = 0;
  while (pos < text.size()) {
    char32_t c = 0;
    const std::size_t length = DecodeUtf8(text, pos, c);
    // A title is shown, not parsed: a bad byte costs one replacement
    // character, never the rest of the title.
    AppendUtf16(out, length == 0 ? U'\ufffd' : c);
    pos += length == 0 ? 1 : length;
  }
  return out;
}

std::u16string Latin1ToUtf16(const std::string& text) {
  std::u16string out;
  out.reserve(text.size());
  for (char c : text) out.push_back(static_cast<char16_t>(static_cast<unsigned char>(c)));
  return out;
}

}  // namespace velmora
