/*
 * Opens a web page by starting explorer.exe from the Windows folder with the quoted address as its
 * argument, shown minimized and not waited for. SystemExplorerPath gives the full path,
 * LinkCommandLine the command line, and OpenPageWithExplorer joins them in one CreateProcessW
 * call.
 */
#include "win32_launcher.h"

#include <windows.h>

#include <vector>

namespace velmora {
namespace {

std::wstring SystemExplorerPath() {
  wchar_t folder[MAX_PATH];
  const UINT length = GetSystemWindowsDirectoryW(folder, MAX_PATH);
  // Zero means the call failed, and MAX_PATH or more means the folder did not fit; either way the
  // path is empty and no process starts.
  if (length == 0 || length >= MAX_PATH) return std::wstring();
  std::wstring path(folder, length);
  if (path.back() != L'\\') path += L'\\';
  return path + L"explorer.exe";
}

}  // namespace

std::wstring LinkCommandLine(const wchar_t* url) {
  std::wstring line = L"explorer.exe ";
  line += L'"';
  line += url;
  line += L'"';
  return line;
}

bool OpenPageWithExplorer(const wchar_t* url) {
  const std::wstring command_line = LinkCommandLine(url);
  const std::wstring application = SystemExplorerPath();
  if (application.empty()) return false;

  // CreateProcessW may write into the command line, so it gets a copy.
  std::vector<wchar_t> writable(command_line.begin(), command_line.end());
  // The copy from the string has no terminator until this one is added.
  writable.push_back(L'\0');

  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESHOWWINDOW;
  startup.wShowWindow = static_cast<WORD>(kShowMinimized);
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(application.c_str(), writable.data(), nullptr, nullptr, FALSE, 0, nullptr,
                      nullptr, &startup, &process)) {
    return false;
  }
  // Not waited for: the browser lives on its own.
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return true;
}

}  // namespace velmora
