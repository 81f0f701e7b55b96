// The main window's behaviour against a fake view: what the buttons, links
// and ticks do, the tick guard, key_up and the close order.
#include "form1_behaviour.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "fakes.h"
#include "help_text.h"
#include "layout.h"
#include "palette.h"
#include "text_control_fakes.h"

namespace velmora {
namespace {

using testing::CountingTextControl;
using testing::RecordingSender;

// Everything the window's parts are asked to do, in order.
using Log = std::vector<std::string>;

class FakeView : public Form1View {
 public:
  FakeView() { values.fill(kChecked); }
  int CheckValue(int index) const override {
    if (on_check_value) on_check_value();
    return values.at(static_cast<std::size_t>(index));
  }
  void SetCheckValue(int index, int value) override {
    values.at(static_cast<std::size_t>(index)) = value;
    set_order.push_back(index);
  }
  void ShowMessage(const std::wstring& text, const wchar_t* title, MessageIcon icon) override {
    boxes.push_back({text, title, icon});
    if (on_message) on_message();
  }
  void OpenPage(const wchar_t* url) override { pages.push_back(url); }
  void AfterWatchTick(bool source_changed) override {
    changes.push_back(source_changed);
    if (on_after_watch) on_after_watch();
  }

  std::array<int, kColourCount> values;
  std::vector<int> set_order;
  struct Box {
    std::wstring text;
    std::wstring title;
    MessageIcon icon;
  };
  std::vector<Box> boxes;
  std::function<void()> on_message;  // while the box is up
  std::vector<std::wstring> pages;
  std::vector<bool> changes;
  std::function<void()> on_check_value;
  std::function<void()> on_after_watch;
};

class LoggingTimer : public TimerSwitch {
 public:
  LoggingTimer(Log& log, std::string name) : log_(log), name_(std::move(name)) {}
  void SwitchOn() override { log_.push_back(name_ + " on"); }
  void SwitchOff() override { log_.push_back(name_ + " off"); }

 private:
  Log& log_;
  std::string name_;
};

class FakeKeys : public KeySource {
 public:
  explicit FakeKeys(Log& log) : log_(log) {}
  void Start() override {
    log_.push_back("keys start");
    if (fail) {
      Failed();
      return;
    }
    started = true;
  }
  void Stop() override {
    log_.push_back("keys stop");
    if (fail) Failed();
    started = false;
  }
  bool Started() const override { return started; }
  void Abandon() override { started = false; }
  bool started = false;
  bool fail = false;  // every start and stop fails

 private:
  Log& log_;
};

class FakeForeground : public ForegroundPlatform {
 public:
  WindowId ForegroundWindow() override {
    ++asked;
    return title.empty() ? 0 : 7;
  }
  int ReadWindowTitle(WindowId, char16_t* buffer, int max_count) override {
    int n = 0;
    for (; n < max_count - 1 && n < static_cast<int>(title.size()); ++n) buffer[n] = title[n];
    buffer[n] = u'\0';
    return n;
  }
  bool RunsWithHigherRights(WindowId) override { return higher_rights; }
  std::u16string title;
  bool higher_rights = false;
  int asked = 0;
};

struct Form1Fixture : ::testing::Test {
  Log log;
  FakeView view;
  CountingTextControl text1;
  CountingTextControl label5;
  LoggingTimer timer1{log, "timer1"};
  LoggingTimer timer2{log, "timer2"};
  FakeForeground foreground;
  FakeKeys keys{log};
  RecordingSender sender;
  Form1Behaviour form{view, Form1Parts{text1, label5, timer1, timer2, foreground, keys, sender}};

  void SetUp() override {
    form.Load();
    form.StartTimers(true);
    log.clear();
  }
  // The boxes as the user left them: only these checked.
  void CheckOnly(std::initializer_list<int> indexes) {
    view.values.fill(kUnchecked);
    for (int i : indexes) view.values.at(static_cast<std::size_t>(i)) = kChecked;
  }
};

TEST_F(Form1Fixture, TheWatchLooksForStarboundInTheForegroundTitle) {
  EXPECT_EQ(form.Target(), u"Starbound");
  foreground.title = u"Starbound - Beta";
  form.OnTimer1Tick();
  EXPECT_TRUE(keys.started);
  foreground.title = u"starbound";  // compared exactly
  form.OnTimer1Tick();
  EXPECT_FALSE(keys.started);
}

// The platform's after-tick step learns whether the tick started or stopped
// the key source (on X, only then may key events wait unread).
TEST_F(Form1Fixture, AfterEachWatchTickThePlatformHearsWhetherTheSourceChanged) {
  const char16_t* titles[] = {u"Notepad", u"Starbound", u"Starbound", u"Notepad", u"Notepad"};
  for (const char16_t* title : titles) {
    foreground.title = title;
    form.OnTimer1Tick();
  }
  EXPECT_EQ(view.changes, (std::vector<bool>{false, true, false, true, false}));
}

TEST_F(Form1Fixture, CheckAllAndCheckNoneSetEveryBoxInIndexOrder) {
  std::vector<int> ascending;
  for (int i = 0; i < kColourCount; ++i) ascending.push_back(i);

  CheckOnly({3, 17});
  form.Click(kIdCommand1);
  EXPECT_EQ(view.set_order, ascending);
  for (int value : view.values) EXPECT_EQ(value, kChecked);
  form.OnTimer2Tick();
  EXPECT_EQ(text1.text.substr(0, 11), "red\r\norange");
  EXPECT_EQ(text1.text.substr(text1.text.size() - 6), "\r\npink");

  view.set_order.clear();
  form.Click(kIdCommand2);
  EXPECT_EQ(view.set_order, ascending);
  for (int value : view.values) EXPECT_EQ(value, kUnchecked);
  form.OnTimer2Tick();
  EXPECT_EQ(label5.text, "");
  form.key_up(13);
  EXPECT_TRUE(sender.scripts.empty()) << "nothing checked, nothing typed";
}

TEST_F(Form1Fixture, TheHelpButtonShowsTheInstructions) {
  form.Click(kIdCommand3);
  ASSERT_EQ(view.boxes.size(), 1u);
  EXPECT_EQ(view.boxes[0].title, L"使用说明");
  EXPECT_EQ(view.boxes[0].icon, MessageIcon::kInformation);
  EXPECT_EQ(view.boxes[0].text, HelpMessageText());  // its properties: ui_test
  EXPECT_TRUE(view.pages.empty());
}

TEST_F(Form1Fixture, EachLinkLabelOpensItsOwnPage) {
  const int labels[] = {kIdLabel1, kIdLabel2, kIdLabel3, kIdLabel4};
  for (int label : labels) form.Click(label);
  ASSERT_EQ(view.pages.size(), 4u);
  EXPECT_EQ(view.pages[0], L"https://tieba.baidu.com/f?kw=starbound");
  for (std::size_t i = 0; i < view.pages.size(); ++i) {
    EXPECT_EQ(view.pages[i].rfind(L"https://", 0), 0u);
    for (std::size_t j = i + 1; j < view.pages.size(); ++j) EXPECT_NE(view.pages[i], view.pages[j]);
  }
  EXPECT_TRUE(view.boxes.empty());
}

// Clicks on the boxes, the picture and the storage reach the dispatch on
// Windows (a box's own BN_CLICKED); they must leave everything as it is.
TEST_F(Form1Fixture, OtherControlsDoNothingWhenClicked) {
  const int others[] = {kIdCheck1, kIdCheck1 + 18, kIdImage1, kIdFrame1, kIdText1, kIdLabel5, 0};
  for (int id : others) form.Click(id);
  EXPECT_TRUE(view.set_order.empty());
  EXPECT_TRUE(view.boxes.empty());
  EXPECT_TRUE(view.pages.empty());
  EXPECT_TRUE(log.empty());
}

// Only the release of Enter (13) types, and only with a pick; the release
// comes through the key source as the platform reports it.
TEST_F(Form1Fixture, OnlyEnterWithAPickTypesTheMarkup) {
  CheckOnly({4});
  form.OnTimer2Tick();
  foreground.title = u"Starbound";
  ASSERT_EQ(label5.text, "blue");
  const std::int32_t others[] = {0, 12, 14, 10, 32, 13 + 256, -13, 0x0D0D};
  for (std::int32_t key : others) keys.KeyReleased(key);
  EXPECT_TRUE(sender.scripts.empty());
  keys.KeyReleased(13);
  EXPECT_EQ(sender.scripts, (std::vector<std::string>{"{^}blue{;}"}));
  EXPECT_EQ(sender.waits, (std::vector<bool>{false}));
}

// The key source stays started until the next watch tick, which comes late
// on a busy machine: at the release, the window in front must still be the
// game's, or the markup would be typed into another program.
TEST_F(Form1Fixture, AnEnterReleasedAfterAnotherWindowCameToTheFrontTypesOnlyInTheGame) {
  CheckOnly({4});
  form.OnTimer2Tick();
  foreground.title = u"Starbound";
  form.OnTimer1Tick();
  ASSERT_TRUE(keys.started);
  const struct {
    const char16_t* title;
    bool typed;
  } fronts[] = {{u"Chat", false}, {u"", false}, {u"starbound", false},
                {u"my Starbound server", true}, {u"Chat", false}, {u"Starbound", true}};
  for (const auto& front : fronts) {
    SCOPED_TRACE(&front - fronts);
    foreground.title = front.title;
    sender.scripts.clear();
    keys.KeyReleased(13);
    EXPECT_EQ(sender.scripts.size(), front.typed ? 1u : 0u);
  }
  EXPECT_TRUE(keys.started) << "no watch tick ran in between";
}

// The key source only reports that it failed; the window tells the user
// from inside the watch's tick. The box's own loop dispatches the timers'
// messages: the tick that is already running must not run again inside it
// (no second box stacks up), and the system timer is off only while the box
// is up.
TEST_F(Form1Fixture, AFailedStartIsToldOnceForEachTickAndNeverInsideItself) {
  foreground.title = u"Starbound";
  keys.fail = true;
  view.on_message = [&] {
    form.OnTimer1Tick();
    form.OnTimer2Tick();  // the other timer still runs
  };
  form.OnTimer1Tick();
  ASSERT_EQ(view.boxes.size(), 1u);
  EXPECT_EQ(view.boxes[0].text, L"处理失败，请重新开启或重启电脑！");
  EXPECT_EQ(view.boxes[0].title, L"Velmora");
  EXPECT_EQ(view.boxes[0].icon, MessageIcon::kNone);
  EXPECT_EQ(foreground.asked, 1) << "the watch ran inside its own tick";
  EXPECT_EQ(text1.writes, 1) << "the picker's tick did not run";
  EXPECT_EQ(log, (Log{"keys start", "timer1 off", "timer1 on"}));

  // Each tick after the box was closed tries again and tells again.
  view.on_message = nullptr;
  form.OnTimer1Tick();
  EXPECT_EQ(view.boxes.size(), 2u);
  keys.fail = false;
  log.clear();
  for (int tick = 0; tick < 5; ++tick) form.OnTimer1Tick();
  EXPECT_EQ(view.boxes.size(), 2u);
  EXPECT_TRUE(keys.started);
  for (const std::string& step : log) EXPECT_EQ(step.rfind("timer", 0), std::string::npos) << step;
}

TEST_F(Form1Fixture, APickerTickNeverRunsInsideItself) {
  int nested = 0;
  view.on_check_value = [&] {
    if (nested++ == 0) form.OnTimer2Tick();
  };
  form.OnTimer2Tick();
  EXPECT_EQ(text1.writes, 1);
  EXPECT_EQ(label5.writes, 1);
}

// Timers first, then the unload handler stops the key source: a watch tick
// inside the unload's failure message would start it again.
TEST_F(Form1Fixture, ClosingStopsTheTimersThenTheKeySourceAndNoTickRunsAfter) {
  foreground.title = u"Starbound";
  form.OnTimer1Tick();
  log.clear();
  form.Close();
  EXPECT_EQ(log, (Log{"timer1 off", "timer2 off", "keys stop"}));
  EXPECT_FALSE(keys.started);

  const int asked = foreground.asked;
  form.OnTimer1Tick();
  form.OnTimer2Tick();
  EXPECT_EQ(foreground.asked, asked);
  EXPECT_EQ(text1.writes, 0);
  EXPECT_FALSE(keys.started);
}

// A removal that fails at the close is told before the window goes.
TEST_F(Form1Fixture, AFailedStopAtTheCloseIsTold) {
  foreground.title = u"Starbound";
  form.OnTimer1Tick();
  keys.fail = true;
  form.Close();
  ASSERT_EQ(view.boxes.size(), 1u);
  EXPECT_EQ(view.boxes[0].text, L"处理失败，请重新开启或重启电脑！");
  EXPECT_FALSE(keys.started);
}

// Closed while a tick's message box is up: the tick's end must not bring
// its timer back.
TEST_F(Form1Fixture, ClosedDuringATickTheTimerStaysOff) {
  foreground.title = u"Starbound";
  keys.fail = true;
  view.on_message = [&] {
    keys.fail = false;
    form.Close();
  };
  form.OnTimer1Tick();
  EXPECT_EQ(log, (Log{"keys start", "timer1 off", "timer1 off", "timer2 off", "keys stop"}))
      << "a timer came back on after the close";
  form.OnTimer1Tick();
  EXPECT_EQ(foreground.asked, 1);
}

// A game started as administrator: the window tells the user once for each
// game window, with a warning icon, from inside the watch's tick.
TEST_F(Form1Fixture, AGameWithHigherRightsIsToldOfOnce) {
  foreground.higher_rights = true;
  foreground.title = u"Starbound";
  for (int tick = 0; tick < 3; ++tick) form.OnTimer1Tick();
  ASSERT_EQ(view.boxes.size(), 1u);
  EXPECT_EQ(view.boxes[0].text.rfind(L"游戏正以比本工具更高的权限运行", 0), 0u);
  EXPECT_EQ(view.boxes[0].icon, MessageIcon::kWarning);
  EXPECT_TRUE(keys.started);
}

// Every box the window shows comes from here, a tick's timer off while its
// box is up: what the session lacks, and a desktop that holds the keys back
// (told once, from the watch's tick).
TEST_F(Form1Fixture, WhatTheSessionCannotDoIsToldInABoxWithItsTimerOff) {
  struct Case {
    const char* what;
    std::function<void()> happen;
    std::wstring text_start;
    Log log;
  };
  const Case cases[] = {
      {"the desktop holds the keys back",
       [&] {
         foreground.title = u"Starbound";
         sender.held_back = true;
         form.OnTimer1Tick();
         form.OnTimer1Tick();
       },
       L"颜色代码没能送进游戏", Log{"keys start", "timer1 off", "timer1 on", "keys start"}},
      {"the X server lacks an extension", [&] { form.Tell(L"X 显示服务器没有 XTEST 扩展"); },
       L"X 显示服务器没有", Log{}},  // not from inside a tick: as the help box
  };
  for (const Case& c : cases) {
    view.boxes.clear();
    log.clear();
    c.happen();
    ASSERT_EQ(view.boxes.size(), 1u) << c.what;
    EXPECT_EQ(view.boxes[0].text.rfind(c.text_start, 0), 0u) << c.what;
    EXPECT_EQ(view.boxes[0].title, L"Velmora") << c.what;
    EXPECT_EQ(view.boxes[0].icon, MessageIcon::kWarning) << c.what;
    EXPECT_EQ(log, c.log) << c.what;
  }
}

// Markups are typed again only once the player has closed the box that told
// of keys held back.
TEST_F(Form1Fixture, HeldKeysAreToldOfBeforeTypingStartsAgain) {
  foreground.title = u"Starbound";
  sender.held_back = true;
  int told_while_up = -1;
  view.on_message = [&] { told_while_up = sender.held_back_told; };
  form.OnTimer1Tick();
  EXPECT_EQ(told_while_up, 0);
  EXPECT_EQ(sender.held_back_told, 1);
  form.OnTimer1Tick();
  EXPECT_EQ(sender.held_back_told, 1);
}

// Without what the watch needs (X extensions missing), only the picker runs.
TEST(Form1Behaviour, WithoutTheWatchOnlyThePickerTicks) {
  Log log;
  FakeView view;
  CountingTextControl text1, label5;
  LoggingTimer timer1{log, "timer1"}, timer2{log, "timer2"};
  FakeForeground foreground;
  foreground.title = u"Starbound";
  FakeKeys keys{log};
  RecordingSender sender;
  Form1Behaviour form{view, Form1Parts{text1, label5, timer1, timer2, foreground, keys, sender}};
  form.Load();
  form.StartTimers(false);
  form.OnTimer1Tick();
  form.OnTimer2Tick();
  EXPECT_EQ(log, (Log{"timer2 on"}));
  EXPECT_EQ(foreground.asked, 0);
  EXPECT_FALSE(keys.started);
  EXPECT_EQ(text1.writes, 1);
}

TEST(Form1Behaviour, TheKeySourceReportsNowhereOnceTheBehaviourIsGone) {
  Log log;
  FakeKeys keys{log};
  RecordingSender sender;
  {
    FakeView view;
    CountingTextControl text1, label5;
    LoggingTimer timer1{log, "timer1"}, timer2{log, "timer2"};
    FakeForeground foreground;
    Form1Behaviour form{view, Form1Parts{text1, label5, timer1, timer2, foreground, keys, sender}};
    form.StartTimers(false);
    form.OnTimer2Tick();
  }
  keys.KeyReleased(13);  // would reach a destroyed window
  EXPECT_TRUE(sender.scripts.empty());
}

}  // namespace
}  // namespace velmora
