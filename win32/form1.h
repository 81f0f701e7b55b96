// Form1: the tool's only window, drawn with Win32 controls. What it does is
// the shared Form1Behaviour; SystemHook is its key source.
#pragma once

#include <windows.h>

#include <string>

#include "control_map.h"
#include "form1_behaviour.h"
#include "layout.h"
#include "palette.h"
#include "system_hook.h"
#include "tick_timer.h"
#include "win32_hook_platform.h"
#include "win32_keystroke_sender.h"
#include "win32_launcher.h"
#include "win32_text.h"

namespace velmora {

inline constexpr wchar_t kForm1ClassName[] = L"VelmoraForm1";

// A window timer as a TimerSwitch.
class Win32Timer final : public TimerSwitch {
 public:
  Win32Timer(UINT_PTR id, UINT interval_ms) : id_(id), interval_ms_(interval_ms) {}
  void Attach(HWND window) { window_ = window; }
  void SwitchOn() override { SetTimer(window_, id_, interval_ms_, nullptr); }
  void SwitchOff() override { KillTimer(window_, id_); }

 private:
  HWND window_ = nullptr;
  UINT_PTR id_;
  UINT interval_ms_;
};

class Form1 final : private Form1View {
 public:
  explicit Form1(HINSTANCE instance);
  ~Form1() override;
  Form1(const Form1&) = delete;
  Form1& operator=(const Form1&) = delete;

  // Creates and shows the window, then dispatches messages until it closes.
  int Run(int show_command);

 private:
  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  LRESULT HandleMessage(UINT message, WPARAM wparam, LPARAM lparam);

  bool OnCreate();
  void OnCommand(int id, int code);
  void OnTimer(UINT_PTR timer);
  HBRUSH OnCtlColorStatic(HDC dc, HWND control);
  void OnDrawItem(const DRAWITEMSTRUCT& item);
  bool OnSetCursor(HWND under_cursor);
  void OnActivate(bool active);
  void OnDpiChanged(int dpi, const RECT& suggested);
  void OnInput();
  void OnClose();

  void CreateControls();
  void CreateFonts();
  void DeleteFonts();
  void LayoutControls();
  HFONT FontFor(const ControlRow& row) const;
  RECT PlaceOf(const ControlRow& row, HFONT font) const;
  // The window's outer size for its fixed client area at a DPI.
  static SIZE FrameSize(int dpi);
  static RECT CentredFrame(HMONITOR monitor, int dpi);
  static HMONITOR StartingMonitor();
  void PlaceWindowCentred();
  HWND Control(int id) const;

  // Form1View
  int CheckValue(int index) const override;
  void SetCheckValue(int index, int value) override;
  void ShowMessage(const std::wstring& text, const wchar_t* title, MessageIcon icon) override;
  void OpenPage(const wchar_t* url) override;

  HINSTANCE instance_;
  HWND window_ = nullptr;
  ControlMap<HWND> controls_;
  HWND saved_focus_ = nullptr;
  int dpi_ = 96;
  HFONT font_ = nullptr;
  HFONT link_font_ = nullptr;
  HBITMAP banner_ = nullptr;

  // The picker's storage: the hidden Text1 and Label5.
  Win32TextControl text1_;
  Win32TextControl label5_;
  // Timer1 (the watch) and Timer2 (the picker).
  Win32Timer timer1_switch_;
  Win32Timer timer2_switch_;

  Win32HookPlatform hook_platform_;
  SystemHookSource key_source_;
  Win32KeystrokeSender sender_;
  Form1Behaviour behaviour_;
};

}  // namespace velmora
