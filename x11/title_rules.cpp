#include "title_rules.h"

#include <algorithm>
#include <vector>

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

void AppendUtf16(char32_t code_point, std::u16string& out) {
  if (code_point < 0x10000) {
    out.push_back(static_cast<char16_t>(code_point));
  } else {
    code_point -= 0x10000;
    out.push_back(static_cast<char16_t>(0xd800 + (code_point >> 10)));
    out.push_back(static_cast<char16_t>(0xdc00 + (code_point & 0x3ff)));
  }
}

// Length of the sequence a lead byte starts and the smallest code point it
// may encode (to refuse overlong forms); 0 for a byte that cannot lead.
struct Utf8Lead {
  int length;
  char32_t min_code_point;
  char32_t initial_bits;
};

Utf8Lead ReadLead(unsigned char byte) {
  if (byte < 0x80) return {1, 0, byte};
  if ((byte & 0xe0) == 0xc0) return {2, 0x80, static_cast<char32_t>(byte & 0x1f)};
  if ((byte & 0xf0) == 0xe0) return {3, 0x800, static_cast<char32_t>(byte & 0x0f)};
  if ((byte & 0xf8) == 0xf0) return {4, 0x10000, static_cast<char32_t>(byte & 0x07)};
  return {0, 0, 0};
}

}  // namespace

WindowId ForegroundWindow(WindowPropertySource& source) {
  if (const std::optional<WindowId> active = source.ActiveWindow()) return *active;
  const WindowId focus = source.FocusedWindow();
  if (focus == kFocusNone || focus == kFocusPointerRoot) return 0;
  return TopLevelOf(source, focus);
}

int CopyWindowTitle(WindowPropertySource& source, WindowId window, char16_t* buffer,
                    int max_count) {
  if (buffer == nullptr || max_count <= 0) return 0;
  const std::u16string title = window == 0 ? std::u16string() : TitleOf(source, window);
  const std::size_t copied = std::min(title.size(), static_cast<std::size_t>(max_count - 1));
  std::copy_n(title.begin(), copied, buffer);
  buffer[copied] = u'\0';
  return static_cast<int>(copied);
}

std::u16string Utf8ToUtf16(const std::string& text) {
  std::u16string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    const Utf8Lead lead = ReadLead(static_cast<unsigned char>(text[i]));
    char32_t code_point = lead.initial_bits;
    bool valid = lead.length > 0 && i + static_cast<std::size_t>(lead.length) <= text.size();
    for (int k = 1; valid && k < lead.length; ++k) {
      const auto byte = static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]);
      valid = (byte & 0xc0) == 0x80;
      code_point = (code_point << 6) | (byte & 0x3f);
    }
    valid = valid && code_point >= lead.min_code_point && code_point <= 0x10ffff &&
            !(code_point >= 0xd800 && code_point <= 0xdfff);
    if (valid) {
      AppendUtf16(code_point, out);
      i += static_cast<std::size_t>(lead.length);
    } else {
      out.push_back(u'\xfffd');
      ++i;
    }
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
