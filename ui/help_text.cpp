#include "help_text.h"

namespace velmora {
namespace {

// The players' chat groups; the numbers are not public yet, so each slot
// says so until they are.
const wchar_t* const kChatGroups[] = {L"待公布", L"待公布", L"待公布"};

std::wstring ChatGroupLine() {
  std::wstring line = L"交流Q群：";
  bool first = true;
  for (const wchar_t* group : kChatGroups) {
    if (!first) line += L"、";
    line += group;
    first = false;
  }
  return line;
}

}  // namespace

std::wstring HelpMessageText() {
  struct Line { std::wstring text; int breaks; };
  const Line lines[] = {
      {L"选择一个或多个想要的颜色（全不选则为不使用）", 1},
      {L"聊天时会从选择的颜色中随机选一个调用", 2},
      {ChatGroupLine(), 2},
      {L"前置准备工作：", 1},
      {L"打开storage文件夹里的starbound.config文件，", 1},
      {L"Ctrl+F查找 \"ChatStop\" ，做如下修改：", 1},
      {L"将 \"value\" : \"Esc\" 改成 \"value\" : \"\"", 0},
  };
  std::wstring text;
  for (const Line& line : lines) {
    text += line.text;
    for (int i = 0; i < line.breaks; ++i) text += L"\r\n";
  }
  return text;
}

}  // namespace velmora
