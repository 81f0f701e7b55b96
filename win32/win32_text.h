// The window's controls as text controls, written with SetWindowTextW.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

#include "text_storage.h"

namespace velmora {

// Converts UTF-8 into `wide`, reusing its room.
void Utf8ToWide(std::string_view text, std::wstring& wide);

// A control of the window as a TextControl. The control is given once it
// exists; until then writes go nowhere.
class Win32TextControl final : public TextControl {
 public:
  void Attach(HWND control) { control_ = control; }
  void SetText(std::string_view text) override;

 private:
  HWND control_ = nullptr;
  std::wstring wide_;
};

}  // namespace velmora
