// Per-monitor DPI helpers that also run where the per-monitor functions are
// missing (before Windows 10 1607): they fall back to the system DPI.
#pragma once

#include <windows.h>

namespace velmora {

int WindowDpi(HWND window);
RECT WindowRectForClient(int client_width, int client_height, DWORD style, DWORD ex_style, int dpi);
// The system's message font at the given DPI.
LOGFONTW MessageFontForDpi(int dpi);

}  // namespace velmora
