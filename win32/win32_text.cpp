/*
 * Converts UTF-8 to UTF-16 and writes it into a control; MultiByteToWideChar is called twice,
 * first to measure, then to fill.
 */
#include "win32_text.h"

namespace velmora {

void Utf8ToWide(std::string_view text, std::wstring& wide) {
  wide.clear();
  if (text.empty()) return;
  const int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                         nullptr, 0);
  // Invalid or unconvertible input leaves `wide` empty.
  if (length <= 0) return;
  wide.resize(static_cast<std::size_t>(length));
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), &wide[0], length);
}

void Win32TextControl::SetText(std::string_view text) {
  if (!control_) return;
  Utf8ToWide(text, wide_);
  SetWindowTextW(control_, wide_.c_str());
}

}  // namespace velmora
