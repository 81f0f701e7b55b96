// What the probe and its message box hook (msgbox_icon_hook.dll) share.
#pragma once

#include <windows.h>

inline constexpr wchar_t kAskIconMessage[] = L"VelmoraTestAskMsgBoxIcon";
inline constexpr wchar_t kIconProperty[] = L"VelmoraTestMsgBoxIcon";

inline const LPCWSTR kMsgBoxIcons[] = {IDI_INFORMATION, IDI_WARNING, IDI_ERROR, IDI_QUESTION};
inline const char* const kMsgBoxIconNames[] = {"information", "warning", "error", "question"};
inline constexpr int kMsgBoxIconCount = 4;
inline constexpr INT_PTR kIconNone = 100;
inline constexpr INT_PTR kIconOther = 101;
