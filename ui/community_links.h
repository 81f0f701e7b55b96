// The four link labels and the pages they open in the user's browser.
#pragma once

#include <string>

namespace velmora {

struct CommunityLink {
  int label_id;
  const wchar_t* url;
};

extern const CommunityLink kCommunityLinks[4];

// The minimized-and-focused initial window state (SW_SHOWMINIMIZED).
inline constexpr int kShowMinimized = 2;

// Starts a command line as a new process without waiting for it.
class ProcessLauncher {
 public:
  virtual ~ProcessLauncher() = default;
  // false when the process could not be started.
  virtual bool Launch(const std::wstring& command_line, int window_state) = 0;
};

// The page of a link label; null for any other control.
const wchar_t* CommunityPageUrl(int label_id);

// "explorer.exe " and the address in double quotes.
std::wstring LinkCommandLine(const wchar_t* url);

// Opens the page of the link label; unknown labels and failed launches are
// silent.
void OpenCommunityPage(int label_id, ProcessLauncher& launcher);

}  // namespace velmora
