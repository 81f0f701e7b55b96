// UTF-8 <-> UTF-16 for the window's text storage.
#pragma once

#include <windows.h>

#include <string>

namespace velmora {

std::wstring Utf8ToWide(const std::string& text);
std::string WideToUtf8(const std::wstring& text);
std::wstring WindowText(HWND window);

}  // namespace velmora
