#pragma once

#include <string>

namespace velmora {

// The minimized-and-focused initial window state (SW_SHOWMINIMIZED).
inline constexpr int kShowMinimized = 2;

// "explorer.exe " and the address in double quotes.
std::wstring LinkCommandLine(const wchar_t* url);

// Opens a web page in the user's browser: the command line above, started
// minimized and focused, not waited for; false when it could not start.
// explorer.exe is started from the Windows folder by its full path: an
// unqualified name would let the search order pick an explorer.exe planted
// in the program's or the current folder.
bool OpenPageWithExplorer(const wchar_t* url);

}  // namespace velmora
