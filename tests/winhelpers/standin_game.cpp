// Stand-in for the game in the end-to-end tests.
//
// Usage: standin_game.exe TITLE LOGFILE [TIMESFILE]
//
// With TIMESFILE, each WM_CHAR and each release of Enter also add a line
// there: the performance counter in microseconds and what came
// ("release-enter", or the UTF-16 unit as a number).
//
// The tests need to know exactly which characters reached the game's focused
// control, in order, including the ones Velmora injects. The edit control is
// subclassed so every WM_CHAR it gets is appended to LOGFILE as UTF-8 the
// moment it arrives; a test reading the file therefore never races a buffer.
// Nothing is translated: a carriage return is logged as '\r'.

#include <windows.h>
#include <shellapi.h>

#include <string>

namespace {

constexpr int kEditId = 100;
constexpr wchar_t kWindowClass[] = L"StandinGameWindow";

HANDLE g_log = INVALID_HANDLE_VALUE;
HANDLE g_times = INVALID_HANDLE_VALUE;
HWND g_edit = nullptr;
WNDPROC g_editDefaultProc = nullptr;
// A character outside the BMP arrives as two WM_CHARs; the halves are joined
// so the log holds valid UTF-8 rather than two replacement characters.
wchar_t g_pendingHighSurrogate = 0;

void WriteUtf8(const wchar_t* text, int length) {
  char buffer[16];
  const int bytes = WideCharToMultiByte(CP_UTF8, 0, text, length, buffer,
                                        static_cast<int>(sizeof buffer), nullptr, nullptr);
  if (bytes <= 0 || g_log == INVALID_HANDLE_VALUE) {
    return;
  }
  DWORD written = 0;
  WriteFile(g_log, buffer, static_cast<DWORD>(bytes), &written, nullptr);
  // The test reads the file from another process while the game keeps running.
  FlushFileBuffers(g_log);
}

void LogCodeUnit(wchar_t unit) {
  if (g_pendingHighSurrogate != 0) {
    const wchar_t high = g_pendingHighSurrogate;
    g_pendingHighSurrogate = 0;
    if (IS_LOW_SURROGATE(unit)) {
      const wchar_t pair[2] = {high, unit};
      WriteUtf8(pair, 2);
      return;
    }
    WriteUtf8(&high, 1);
  }
  if (IS_HIGH_SURROGATE(unit)) {
    g_pendingHighSurrogate = unit;
    return;
  }
  WriteUtf8(&unit, 1);
}

void LogTime(const std::string& what) {
  if (g_times == INVALID_HANDLE_VALUE) {
    return;
  }
  LARGE_INTEGER count = {}, frequency = {};
  QueryPerformanceCounter(&count);
  QueryPerformanceFrequency(&frequency);
  const long long micros = count.QuadPart / (frequency.QuadPart / 1000000);
  const std::string line = std::to_string(micros) + " " + what + "\n";
  DWORD written = 0;
  WriteFile(g_times, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
  FlushFileBuffers(g_times);
}

LRESULT CALLBACK EditProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_CHAR) {
    LogCodeUnit(static_cast<wchar_t>(wParam));
    LogTime(std::to_string(static_cast<unsigned>(wParam)));
  } else if (msg == WM_KEYUP && wParam == VK_RETURN) {
    LogTime("release-enter");
  }
  return CallWindowProcW(g_editDefaultProc, hwnd, msg, wParam, lParam);
}

LRESULT CALLBACK MainProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_CREATE: {
      const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
      g_edit = CreateWindowExW(
          WS_EX_CLIENTEDGE, L"EDIT", L"",
          WS_CHILD | WS_VISIBLE | WS_VSCROLL | ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN,
          0, 0, 0, 0, hwnd, reinterpret_cast<HMENU>(static_cast<INT_PTR>(kEditId)),
          create->hInstance, nullptr);
      if (g_edit == nullptr) {
        return -1;
      }
      g_editDefaultProc = reinterpret_cast<WNDPROC>(
          SetWindowLongPtrW(g_edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&EditProc)));
      return 0;
    }
    case WM_SIZE:
      MoveWindow(g_edit, 0, 0, LOWORD(lParam), HIWORD(lParam), TRUE);
      return 0;
    case WM_SETFOCUS:
      // Activation gives the focus to the frame; the game's input is the edit.
      SetFocus(g_edit);
      return 0;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
    default:
      return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int showCommand) {
  int argc = 0;
  LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  if (argv == nullptr || argc < 3) {
    return 2;
  }
  const std::wstring title = argv[1];
  const std::wstring logPath = argv[2];
  const std::wstring timesPath = argc >= 4 ? argv[3] : L"";
  LocalFree(argv);
  if (!timesPath.empty()) {
    g_times = CreateFileW(timesPath.c_str(), GENERIC_WRITE,
                          FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                          CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  }

  g_log = CreateFileW(logPath.c_str(), GENERIC_WRITE,
                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                      CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (g_log == INVALID_HANDLE_VALUE) {
    return 3;
  }

  WNDCLASSEXW wc = {};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = &MainProc;
  wc.hInstance = instance;
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
  wc.lpszClassName = kWindowClass;
  if (RegisterClassExW(&wc) == 0) {
    return 4;
  }

  HWND window = CreateWindowExW(0, kWindowClass, title.c_str(), WS_OVERLAPPEDWINDOW,
                                200, 150, 640, 400, nullptr, nullptr, instance, nullptr);
  if (window == nullptr) {
    return 5;
  }
  ShowWindow(window, showCommand == SW_HIDE ? SW_SHOW : showCommand);
  UpdateWindow(window);
  SetFocus(g_edit);

  MSG msg;
  int result = 0;
  for (;;) {
    const BOOL got = GetMessageW(&msg, nullptr, 0, 0);
    if (got == 0) {
      result = static_cast<int>(msg.wParam);
      break;
    }
    if (got == -1) {
      result = 6;
      break;
    }
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  CloseHandle(g_log);
  return result;
}
