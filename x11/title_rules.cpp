#include "title_rules.h"

#include <algorithm>
#include <string_view>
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

}  // namespace

std::u16string WindowTitle(WindowPropertySource& source, WindowId window) {
  if (std::optional<std::string> name = source.NetWmName(window)) return Utf8ToUtf16(*name);
  if (std::optional<WindowText> name = source.WmName(window)) {
    return name->encoding == WindowText::Encoding::kLatin1 ? Latin1ToUtf16(name->bytes)
                                                           : Utf8ToUtf16(name->bytes);
  }
  return {};
}

WindowId ForegroundAndFocus(WindowPropertySource& source, std::optional<WindowId>& focus) {
  focus.reset();
  if (const std::optional<WindowId> active = source.ActiveWindow()) return *active;
  focus = source.FocusedWindow();
  if (*focus == kFocusNone || *focus == kFocusPointerRoot) return 0;
  return TopLevelOf(source, *focus);
}

WindowId ForegroundWindow(WindowPropertySource& source) {
  std::optional<WindowId> focus;
  return ForegroundAndFocus(source, focus);
}

int CopyWindowTitle(WindowPropertySource& source, WindowId window, char16_t* buffer,
                    int max_count) {
  if (buffer == nullptr || max_count <= 0) return 0;
  return FillTitleBuffer(window == 0 ? std::u16string() : WindowTitle(source, window), buffer,
                         max_count);
}

int FillTitleBuffer(const std::u16string& title, char16_t* buffer, int max_count) {
  if (buffer == nullptr || max_count <= 0) return 0;
  const std::size_t copied = std::min(title.size(), static_cast<std::size_t>(max_count - 1));
  std::copy_n(title.begin(), copied, buffer);
  buffer[copied] = u'\0';
  return static_cast<int>(copied);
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

bool RunsUnderWine(const std::string& instance, const std::string& wm_class) {
  auto lower = [](std::string text) {
    for (char& c : text) {
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
  };
  auto wine_name = [](const std::string& name) {
    constexpr std::string_view kExe = ".exe";
    constexpr std::string_view kSteamApp = "steam_app_";
    return (name.size() > kExe.size() &&
            name.compare(name.size() - kExe.size(), kExe.size(), kExe) == 0) ||
           name.compare(0, kSteamApp.size(), kSteamApp) == 0;
  };
  return wine_name(lower(instance)) || wine_name(lower(wm_class));
}

}  // namespace velmora
