// The floor Velmora's idle cost, start-up and memory are measured against:
// a themed, DPI-aware window with Velmora's manifest, a 376 x 328 client area
// and two 100 ms timers whose ticks do nothing. Built like Velmora (one
// static exe); run side by side with it by bench/idle_bench.py.
//
// Built a second time as trivial_captions.exe (TRIVIAL_WITH_CAPTIONS), it
// also shows Velmora's visible texts at their places, each in a plain static
// window in the message font: the floor of showing that many child windows
// and those Chinese glyphs, with nothing behind them. The plain build links
// nothing of Velmora's, so its image stays as small as a trivial program's.
#include <windows.h>
#include <commctrl.h>

#ifdef TRIVIAL_WITH_CAPTIONS
#include "layout.h"
#endif

namespace {

constexpr wchar_t kClassName[] = L"VelmoraTrivialWindow";
#ifdef TRIVIAL_WITH_CAPTIONS
constexpr wchar_t kCaption[] = L"Trivial with captions";
#else
constexpr wchar_t kCaption[] = L"Trivial";
#endif
constexpr int kClientWidth = 376;
constexpr int kClientHeight = 328;
constexpr UINT kTickMs = 100;
constexpr DWORD kStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_TIMER:
      return 0;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

#ifdef TRIVIAL_WITH_CAPTIONS
void AddCaptions(HWND window, HINSTANCE instance) {
  NONCLIENTMETRICSW metrics{};
  metrics.cbSize = sizeof metrics;
  SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0);
  // Lives as long as the process, as the window does.
  const HFONT font = CreateFontIndirectW(&metrics.lfMessageFont);
  const int dpi = static_cast<int>(GetDpiForWindow(window));
  for (const velmora::ControlRow& row : velmora::FormControls()) {
    if (!row.visible) continue;
    const velmora::TwipsRect place = velmora::ClientRectTwips(row);
    HWND text = CreateWindowExW(
        0, L"STATIC", row.caption, WS_CHILD | WS_VISIBLE | SS_LEFT,
        velmora::TwipsToPixels(place.left, dpi), velmora::TwipsToPixels(place.top, dpi),
        velmora::TwipsToPixels(place.width, dpi), velmora::TwipsToPixels(place.height, dpi),
        window, nullptr, instance, nullptr);
    if (text) SendMessageW(text, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  }
}
#endif

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int show_command) {
  // Loads the version 6 common controls the manifest asks for, as any
  // themed program does.
  INITCOMMONCONTROLSEX controls{};
  controls.dwSize = sizeof controls;
  controls.dwICC = ICC_STANDARD_CLASSES;
  InitCommonControlsEx(&controls);

  WNDCLASSEXW window_class{};
  window_class.cbSize = sizeof window_class;
  window_class.lpfnWndProc = &WindowProc;
  window_class.hInstance = instance;
  window_class.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));  // IDC_ARROW
  window_class.hbrBackground = GetSysColorBrush(COLOR_ACTIVEBORDER);
  window_class.lpszClassName = kClassName;
  if (!RegisterClassExW(&window_class)) return 1;

  RECT frame{0, 0, kClientWidth, kClientHeight};
  AdjustWindowRectEx(&frame, kStyle, FALSE, 0);
  HWND window = CreateWindowExW(0, kClassName, kCaption, kStyle, CW_USEDEFAULT, CW_USEDEFAULT,
                                frame.right - frame.left, frame.bottom - frame.top, nullptr,
                                nullptr, instance, nullptr);
  if (!window) return 1;
#ifdef TRIVIAL_WITH_CAPTIONS
  AddCaptions(window, instance);
#endif
  SetTimer(window, 1, kTickMs, nullptr);
  SetTimer(window, 2, kTickMs, nullptr);
  ShowWindow(window, show_command);
  UpdateWindow(window);

  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  return static_cast<int>(message.wParam);
}
