// What the main window Form1 does, written once: its load handler, the two
// ticks, key_up, the buttons and links, every message box the window shows
// and the close. Each platform's window draws the controls and implements Form1View
// over them.
#pragma once

#include <cstdint>
#include <string>

#include "game_watch.h"
#include "injector.h"
#include "key_source.h"
#include "picker.h"
#include "random_source.h"
#include "text_storage.h"
#include "tick_timer.h"

namespace velmora {

enum class MessageIcon { kNone, kInformation, kWarning };

// The window's controls and services as its behaviour reaches them.
class Form1View : public CheckStates {
 public:
  // Sets the value of Check1(index) (kChecked or kUnchecked).
  virtual void SetCheckValue(int index, int value) = 0;
  // A modal message box with an OK button, owned by the window; returns
  // when it is closed.
  virtual void ShowMessage(const std::wstring& text, const wchar_t* title, MessageIcon icon) = 0;
  // Opens the page in the user's browser without waiting; a failure is silent.
  virtual void OpenPage(const wchar_t* url) = 0;
  // After each watch tick, inside it: source_changed tells whether the tick
  // started or stopped the key source.
  virtual void AfterWatchTick(bool /*source_changed*/) {}
};

// What the behaviour runs on besides the view: the picker's hidden storage
// (Text1, Label5), the window system's timers (Timer1, Timer2) and the
// platform's ends of the watch and of typing.
struct Form1Parts {
  TextControl& text1;
  TextControl& label5;
  TimerSwitch& timer1;
  TimerSwitch& timer2;
  ForegroundPlatform& foreground;
  KeySource& keys;
  KeystrokeSender& sender;
};

class Form1Behaviour final : public KeyUpTarget {
 public:
  // The key source reports its releases here from now on.
  Form1Behaviour(Form1View& view, const Form1Parts& parts);
  ~Form1Behaviour() override;
  Form1Behaviour(const Form1Behaviour&) = delete;
  Form1Behaviour& operator=(const Form1Behaviour&) = delete;

  // The load handler: sets TargetTitle.
  void Load();
  // Starts Timer2 (the picker) and, unless the platform cannot watch,
  // Timer1 (the watch).
  void StartTimers(bool with_watch);

  void OnTimer1Tick();
  void OnTimer2Tick();

  // A click on a button or link label, by control id; other ids do nothing.
  void Click(int control_id);
  void CheckAll();
  void CheckNone();
  void ShowHelp();
  // Tells the player what Velmora cannot do in this session, in a warning
  // box over the window.
  void Tell(const std::wstring& text);

  // The window closes, its one way out: the timers first, then the unload
  // handler stops the key source (and says so when that fails). No tick
  // runs afterwards.
  void Close();

  // A released key, from the key source. An Enter types the markup only
  // while the window in front still has TargetTitle in its title.
  void key_up(std::int32_t key) override;

  const std::u16string& Target() const { return TargetTitle; }

 private:
  void SetAllChecks(int value);
  // A box shown from inside a tick keeps that tick's timer off while it is
  // up, so no second tick can open another behind it.
  void ShowMessage(const std::wstring& text, const wchar_t* title, MessageIcon icon);

  Form1View& view_;
  KeySource& keys_;
  KeystrokeSender& sender_;
  std::u16string TargetTitle;
  TextControlStorage storage_;
  FixedSeedRandom random_;
  Picker picker_;
  GameWindowWatch watch_;
  TickTimer timer1_;
  TickTimer timer2_;
};

}  // namespace velmora
