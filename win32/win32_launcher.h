#pragma once

#include "community_links.h"

namespace velmora {

// Starts explorer.exe from the Windows folder by its full path: an unqualified
// name would let the search order pick an explorer.exe planted in the
// program's or the current folder.
class Win32ProcessLauncher final : public ProcessLauncher {
 public:
  bool Launch(const std::wstring& command_line, int window_state) override;
};

}  // namespace velmora
