// The instructions shown by the "?" button.
#pragma once

#include <string>

namespace velmora {

inline constexpr wchar_t kHelpTitle[] = L"使用说明";

// The seven lines joined with their CR LF breaks.
std::wstring HelpMessageText();

}  // namespace velmora
