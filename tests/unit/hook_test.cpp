#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "game_watch.h"
#include "system_hook.h"

namespace velmora {
namespace {

struct NextHookCall {
  HookId hook;
  int nCode;
  std::uintptr_t wParam;
  std::intptr_t lParam;

  bool operator==(const NextHookCall& o) const {
    return hook == o.hook && nCode == o.nCode && wParam == o.wParam && lParam == o.lParam;
  }
};

// Records every call and fails on request, standing in for the window system.
class FakePlatform : public HookPlatform, public ForegroundPlatform {
 public:
  HookId InstallKeyboardHook() override {
    ++installs;
    return fail_install ? 0 : next_hook_id++;
  }
  RemoveResult RemoveHook(HookId hook) override {
    removed.push_back(hook);
    return remove_result;
  }
  std::uint32_t LastKeyboardInputTime() override { return system_input_time; }
  std::intptr_t CallNextHook(HookId hook, int nCode, std::uintptr_t wParam,
                             std::intptr_t lParam) override {
    next_calls.push_back({hook, nCode, wParam, lParam});
    return next_hook_result;
  }
  bool RunsWithHigherRights(WindowId window) override {
    rights_asked.push_back(window);
    return std::find(higher_rights.begin(), higher_rights.end(), window) != higher_rights.end();
  }

  WindowId ForegroundWindow() override { return foreground; }
  // GetWindowTextW's contract: at most max_count - 1 units and a NUL, nothing
  // written past them.
  int ReadWindowTitle(WindowId window, char16_t* buffer, int max_count) override {
    text_reads.push_back(window);
    text_max_counts.push_back(max_count);
    if (max_count <= 0) return 0;
    const std::size_t n =
        std::min(title.size(), static_cast<std::size_t>(max_count - 1));
    std::copy_n(title.begin(), n, buffer);
    buffer[n] = u'\0';
    return static_cast<int>(n);
  }

  bool fail_install = false;
  RemoveResult remove_result = RemoveResult::kRemoved;
  std::uint32_t system_input_time = 0;
  HookId next_hook_id = 0x5000;
  std::intptr_t next_hook_result = 42;
  WindowId foreground = 0;
  std::u16string title;

  int installs = 0;
  std::vector<HookId> removed;
  std::vector<NextHookCall> next_calls;
  std::vector<WindowId> text_reads;
  std::vector<int> text_max_counts;
  std::vector<WindowId> higher_rights;  // windows of processes above ours
  std::vector<WindowId> rights_asked;
};

class RecordingTarget : public KeyUpTarget {
 public:
  void key_up(std::int32_t key) override { keys.push_back(key); }
  std::vector<std::int32_t> keys;
};

constexpr std::u16string_view kGame = u"Starbound";

class HookTest : public ::testing::Test {
 protected:
  void SetUp() override { Reset(); }
  void TearDown() override {
    SystemHook::Attach(nullptr, nullptr);
    SystemHook::HookHandle = 0;
  }
  void Reset() {
    platform = FakePlatform{};
    target = RecordingTarget{};
    source = SystemHookSource{};
    source.ReportTo(&target);
    SystemHook::Attach(&platform, &source);
    SystemHook::HookHandle = 0;
    failures = 0;
  }
  // How many failures the source has reported so far, each of which the
  // window tells the user.
  int Failures() {
    if (source.TakeFailure()) ++failures;
    return failures;
  }
  void ShowWindow(WindowId window, std::u16string title) {
    platform.foreground = window;
    platform.title = std::move(title);
  }

  FakePlatform platform;
  RecordingTarget target;
  SystemHookSource source;
  GameWindowWatch watch{platform, source};
  int failures = 0;
};

TEST_F(HookTest, StartingTwiceInstallsOnce) {
  SystemHook::StartKeyHook();
  SystemHook::StartKeyHook();
  EXPECT_EQ(platform.installs, 1);
  EXPECT_EQ(SystemHook::HookHandle, HookId{0x5000});
  EXPECT_EQ(Failures(), 0);
}

TEST_F(HookTest, StoppingTwiceRemovesOnceAndReportsNothing) {
  SystemHook::StartKeyHook();
  SystemHook::StopKeyHook();
  SystemHook::StopKeyHook();
  EXPECT_EQ(platform.removed, std::vector<HookId>{0x5000});
  EXPECT_EQ(SystemHook::HookHandle, HookId{0});
  EXPECT_EQ(Failures(), 0);
}

TEST_F(HookTest, FailedInstallIsReportedEachTickAndRetried) {
  ShowWindow(7, std::u16string(kGame));
  platform.fail_install = true;
  watch.Tick(kGame);
  EXPECT_EQ(Failures(), 1);
  EXPECT_EQ(SystemHook::HookHandle, HookId{0});
  watch.Tick(kGame);
  EXPECT_EQ(platform.installs, 2);
  EXPECT_EQ(Failures(), 2);
  EXPECT_EQ(SystemHook::HookHandle, HookId{0});

  platform.fail_install = false;
  watch.Tick(kGame);
  EXPECT_EQ(platform.installs, 3);
  EXPECT_EQ(Failures(), 2);
  EXPECT_NE(SystemHook::HookHandle, HookId{0});
  EXPECT_TRUE(platform.removed.empty());
}

TEST_F(HookTest, FailedRemovalIsReportedOnceAndTheHandleForgotten) {
  SystemHook::StartKeyHook();
  platform.remove_result = RemoveResult::kFailed;
  SystemHook::StopKeyHook();
  EXPECT_EQ(Failures(), 1);
  EXPECT_EQ(SystemHook::HookHandle, HookId{0});
  SystemHook::StopKeyHook();
  EXPECT_EQ(platform.removed, std::vector<HookId>{0x5000});
  EXPECT_EQ(Failures(), 1);
}

TEST_F(HookTest, RemovingAHookTheSystemAlreadyDroppedIsSilent) {
  SystemHook::StartKeyHook();
  platform.remove_result = RemoveResult::kAlreadyGone;
  SystemHook::StopKeyHook();
  EXPECT_EQ(platform.removed, std::vector<HookId>{0x5000});
  EXPECT_EQ(SystemHook::HookHandle, HookId{0});
  EXPECT_EQ(Failures(), 0);
}

TEST_F(HookTest, WithoutPlatformNothingHappens) {
  SystemHook::Attach(nullptr, &source);
  SystemHook::StartKeyHook();
  EXPECT_EQ(SystemHook::HookHandle, HookId{0});
  SystemHook::HookHandle = 0x77;
  SystemHook::StopKeyHook();
  EXPECT_EQ(SystemHook::HookHandle, HookId{0x77});
  EXPECT_EQ(platform.installs, 0);
  EXPECT_TRUE(platform.removed.empty());
}

// A title of `length` filler characters with the game's name starting at `at`.
std::u16string LongTitle(std::size_t length, std::size_t at) {
  std::u16string title(length, u'x');
  title.replace(at, kGame.size(), kGame);
  return title;
}

TEST_F(HookTest, HookFollowsTheForegroundTitle) {
  const std::size_t last_fit = (kTitleBufferLength - 1) - kGame.size();  // ends at unit 253
  struct Case {
    const char* name;
    WindowId window;
    std::u16string title;
    bool hooked;
  };
  const Case cases[] = {
      {"exact", 7, u"Starbound", true},
      {"lower case", 7, u"starbound", false},
      {"inside a browser title", 7, u"Starbound - Wiki - Browser", true},
      {"at the end", 7, u"Playing Starbound", true},
      {"other game", 7, u"Terraria", false},
      {"empty title", 7, u"", false},
      // The fake would answer "Starbound" if asked; with no window it must not be.
      {"no foreground window", 0, u"Starbound", false},
      {"long, inside first 254", 7, LongTitle(300, last_fit), true},
      {"long, crossing 254", 7, LongTitle(300, last_fit + 1), false},
      {"long, beyond 254", 7, LongTitle(300, 260), false},
  };
  for (const Case& c : cases) {
    for (const bool hooked_before : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (hooked_before ? ", hooked before" : ", unhooked before"));
      Reset();
      if (hooked_before) SystemHook::StartKeyHook();
      ShowWindow(c.window, c.title);
      watch.Tick(kGame);

      EXPECT_EQ(SystemHook::HookHandle != 0, c.hooked);
      EXPECT_EQ(watch.ForegroundWnd, c.window);
      EXPECT_EQ(Failures(), 0);
      if (c.window == 0) {
        EXPECT_TRUE(platform.text_reads.empty());
      } else {
        EXPECT_EQ(platform.text_reads, std::vector<WindowId>{c.window});
        EXPECT_EQ(platform.text_max_counts, std::vector<int>{kTitleBufferLength});
      }
    }
  }
}

TEST_F(HookTest, NothingOfALongerEarlierTitleIsMatched) {
  ShowWindow(7, LongTitle(200, 100));
  watch.Tick(kGame);
  ASSERT_NE(SystemHook::HookHandle, HookId{0});

  // The fake leaves everything past the short title's NUL as it was.
  ShowWindow(8, u"Notepad");
  watch.Tick(kGame);
  EXPECT_EQ(SystemHook::HookHandle, HookId{0});
  EXPECT_EQ(std::u16string(watch.ForegroundTitle.data()), u"Notepad");
}

TEST_F(HookTest, ATitleThatIsTheStartOfTheLastOneIsSearchedAgain) {
  // The whole buffer is searched, past a NUL inside the title too; a title
  // equal to the last one only as far as its own NUL is another title.
  const std::u16string with_nul(u"Star\0bound", 10);
  ShowWindow(7, with_nul);
  watch.Tick(u"bound");
  ASSERT_NE(SystemHook::HookHandle, HookId{0});

  ShowWindow(7, u"Star");
  watch.Tick(u"bound");
  EXPECT_EQ(SystemHook::HookHandle, HookId{0});
}

TEST_F(HookTest, ReleasesGoToKeyUpAndEveryEventIsPassedOn) {
  const std::int32_t keys[] = {13, 65, 0, 255};
  const std::uintptr_t messages[] = {kWmKeyDown, kWmKeyUp, kWmSysKeyDown, kWmSysKeyUp};
  for (const std::int32_t key : keys) {
    for (const std::uintptr_t message : messages) {
      SCOPED_TRACE("key " + std::to_string(key) + ", message " + std::to_string(message));
      Reset();
      SystemHook::StartKeyHook();
      KeyEventRecord event{static_cast<std::uint32_t>(key), 0x1C, 0x80, 1234, 0};
      const auto lParam = reinterpret_cast<std::intptr_t>(&event);

      EXPECT_EQ(SystemHook::KeyEventProc(0, message, lParam), platform.next_hook_result);

      const bool release = message == kWmKeyUp || message == kWmSysKeyUp;
      EXPECT_EQ(target.keys, release ? std::vector<std::int32_t>{key} : std::vector<std::int32_t>{});
      EXPECT_EQ(platform.next_calls,
                (std::vector<NextHookCall>{{SystemHook::HookHandle, 0, message, lParam}}));
    }
  }
}

// Velmora's hook is usually the first one called (it is installed anew
// each time the game comes to the front). A later hook that blocks a key
// (a remapper that replaces it, a hotkey tool) answers non-zero; answering 0
// over it would let the key through after all.
TEST_F(HookTest, EveryEventGetsTheAnswerOfTheRestOfTheChain) {
  struct Chain {
    const char* what;
    std::intptr_t answer;
  };
  const Chain chains[] = {{"a chain that passes the key", 0}, {"a chain that blocks it", 1}};
  const std::uint32_t keys[] = {13, 66};
  for (const Chain& chain : chains) {
    for (const std::uint32_t key : keys) {
      for (const std::uintptr_t message : {kWmKeyDown, kWmKeyUp, kWmSysKeyDown, kWmSysKeyUp}) {
        SCOPED_TRACE(std::string(chain.what) + ", key " + std::to_string(key) + ", message " +
                     std::to_string(message));
        Reset();
        platform.next_hook_result = chain.answer;
        SystemHook::StartKeyHook();
        KeyEventRecord event{key, 0x1C, 0, 1234, 0};
        EXPECT_EQ(SystemHook::KeyEventProc(0, message, reinterpret_cast<std::intptr_t>(&event)),
                  chain.answer);
        EXPECT_EQ(platform.next_calls.size(), 1u);
        // Blocked or not further on, every release reaches key_up first, so
        // Enter's still types the markup.
        const bool release = message == kWmKeyUp || message == kWmSysKeyUp;
        EXPECT_EQ(target.keys, release ? std::vector<std::int32_t>{static_cast<std::int32_t>(key)}
                                       : std::vector<std::int32_t>{});
      }
    }
  }
}

TEST_F(HookTest, NegativeCodesArePassedOnWithTheChainsResult) {
  SystemHook::StartKeyHook();
  platform.next_hook_result = -9;
  KeyEventRecord event{13, 0x1C, 0x80, 1234, 0};
  const auto lParam = reinterpret_cast<std::intptr_t>(&event);

  EXPECT_EQ(SystemHook::KeyEventProc(-1, kWmKeyUp, lParam), -9);

  EXPECT_TRUE(target.keys.empty());
  EXPECT_EQ(platform.next_calls,
            (std::vector<NextHookCall>{{SystemHook::HookHandle, -1, kWmKeyUp, lParam}}));
}

// A game started as administrator gets no keys from a tool that is not,
// and its keys never reach the tool's hook: the player is told once per
// game window, and the hook is still installed (it costs nothing, and
// serves as soon as both run alike).
TEST_F(HookTest, AGameWithHigherRightsIsToldOfOncePerWindow) {
  platform.higher_rights = {7, 9};
  struct Step {
    WindowId window;
    std::u16string title;
  };
  const Step steps[] = {
      {7, u"Starbound"}, {7, u"Starbound"}, {3, u"Notes"},       {7, u"Starbound"},
      {8, u"Starbound"}, {9, u"Admin"},     {9, u"Starbound"},   {9, u"Starbound"},
      {7, u"Starbound"}, {8, u"Starbound"},
  };
  std::vector<WindowId> told;  // the window in front at each
  for (const Step& step : steps) {
    ShowWindow(step.window, step.title);
    watch.Tick(kGame);
    EXPECT_EQ(SystemHook::HookHandle != 0, step.title == kGame) << step.window;
    if (watch.TakeHigherRights()) told.push_back(step.window);
  }
  EXPECT_EQ(told, (std::vector<WindowId>{7, 9}));
  // Asked once per game window, not ten times a second, and never about
  // windows of other titles.
  EXPECT_EQ(platform.rights_asked, (std::vector<WindowId>{7, 8, 9}));
  EXPECT_EQ(Failures(), 0);
}

// The watchdog: the hook's view of the keyboard against the system's.
class LostHookTest : public HookTest {
 protected:
  void SetUp() override {
    HookTest::SetUp();
    ShowWindow(7, std::u16string(kGame));
    platform.system_input_time = 1000;  // keys typed before the game came to front
    watch.Tick(kGame);
    ASSERT_EQ(SystemHook::HookHandle, HookId{0x5000});
  }
  // A key press and release at `time`, as the system and, if `hooked`, the
  // hook see it.
  void Key(std::uint32_t time, bool hooked) {
    platform.system_input_time = time;
    if (!hooked) return;
    KeyEventRecord event{65, 0x1E, 0, time, 0};
    for (const std::uintptr_t message : {kWmKeyDown, kWmKeyUp}) {
      SystemHook::KeyEventProc(0, message, reinterpret_cast<std::intptr_t>(&event));
    }
  }
};

TEST_F(LostHookTest, ADroppedHookIsReinstalledWithinOneTickAfterTheNextKey) {
  Key(2000, true);
  watch.Tick(kGame);
  // The system drops the hook: the next key reaches the system only.
  Key(5000, false);
  watch.Tick(kGame);

  EXPECT_EQ(platform.installs, 2);
  EXPECT_EQ(SystemHook::HookHandle, HookId{0x5001});
  EXPECT_EQ(platform.removed, std::vector<HookId>{0x5000});
  EXPECT_EQ(Failures(), 0);

  // The new hook sees the next Enter.
  KeyEventRecord enter{13, 0x1C, 0, 5200, 0};
  SystemHook::KeyEventProc(0, kWmKeyUp, reinterpret_cast<std::intptr_t>(&enter));
  EXPECT_EQ(target.keys.back(), 13);
}

TEST_F(LostHookTest, ALiveHookIsLeftAlone) {
  struct Case {
    const char* name;
    bool keys_flowing;
  };
  for (const Case c : {Case{"keys flowing", true}, Case{"quiet keyboard", false}}) {
    SCOPED_TRACE(c.name);
    for (std::uint32_t t = 2000; t < 4000; t += 40) {
      if (c.keys_flowing) Key(t, true);
      watch.Tick(kGame);
    }
    EXPECT_EQ(platform.installs, 1);
    EXPECT_TRUE(platform.removed.empty());
    EXPECT_EQ(SystemHook::HookHandle, HookId{0x5000});
  }
}

TEST_F(LostHookTest, AHookThatHasSeenNothingIsNeverReinstalled) {
  // Keys the system gets but the hook never sees (a game running with higher
  // rights than the tool, say) must not make the hook flap.
  for (std::uint32_t t = 2000; t < 4000; t += 300) {
    Key(t, false);
    watch.Tick(kGame);
  }
  EXPECT_EQ(platform.installs, 1);
  EXPECT_TRUE(platform.removed.empty());

  // Nor does a reinstalled hook that then sees nothing.
  Key(4100, true);
  Key(6000, false);
  watch.Tick(kGame);
  ASSERT_EQ(platform.installs, 2);
  Key(8000, false);
  watch.Tick(kGame);
  Key(9000, false);
  watch.Tick(kGame);
  EXPECT_EQ(platform.installs, 2);
}

TEST_F(LostHookTest, WithoutASecondViewOfTheKeyboardNothingIsLost) {
  // A platform with no such view answers 0, whatever the key clock says:
  // 24.8 days after boot the key times pass 2^31.
  for (const std::uint32_t time : {2000u, 0x80000010u, 0xFFFFFF00u}) {
    SCOPED_TRACE(time);
    Key(time, true);
    platform.system_input_time = 0;
    watch.Tick(kGame);
    EXPECT_EQ(platform.installs, 1);
    EXPECT_EQ(SystemHook::HookHandle, HookId{0x5000});
  }
}

TEST_F(LostHookTest, OnlyWhileTheGameIsInFront) {
  Key(2000, true);
  ShowWindow(8, u"Notepad");
  watch.Tick(kGame);
  Key(5000, false);
  watch.Tick(kGame);
  EXPECT_EQ(platform.installs, 1);
  EXPECT_EQ(SystemHook::HookHandle, HookId{0});
}

// A source that sees presses too (X's) reports a release only after its
// press, seen since it started: a key pressed while a desktop's own window
// had the keyboard (its question over the game) reaches it as a release
// alone, and the game never got it. The Windows hook reports every release
// (ReleasesGoToKeyUpAndEveryEventIsPassedOn).
class PressesSeenSource final : public KeySource {
 public:
  PressesSeenSource() : KeySource(Releases::kAfterTheirPress) {}
  void Start() override { JustStarted(); }
  void Stop() override {}
  bool Started() const override { return true; }
  void Abandon() override {}
};

TEST(KeySource, WhereItSeesPressesAReleaseIsReportedOnlyAfterItsPress) {
  // 'P' a press, 'R' a release of `key`, 'S' the source started again.
  struct Event {
    char what;
    std::int32_t key;
  };
  const struct {
    const char* what;
    std::vector<Event> events;
    std::vector<std::int32_t> reported;
  } cases[] = {
      {"a release alone", {{'R', 13}}, {}},
      {"pressed and released", {{'P', 13}, {'R', 13}}, {13}},
      {"held with repeats", {{'P', 13}, {'P', 13}, {'P', 13}, {'R', 13}}, {13}},
      {"released twice", {{'P', 13}, {'R', 13}, {'R', 13}}, {13}},
      {"another key pressed", {{'P', 65}, {'R', 13}}, {}},
      {"pressed before the start", {{'P', 13}, {'S', 0}, {'R', 13}}, {}},
      {"two keys overlapping", {{'P', 13}, {'P', 65}, {'R', 65}, {'R', 13}}, {65, 13}},
      {"keys out of range", {{'P', -13}, {'R', -13}, {'P', 13 + 256}, {'R', 13 + 256}}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    RecordingTarget target;
    PressesSeenSource source;
    source.ReportTo(&target);
    source.Start();
    for (const Event& event : c.events) {
      if (event.what == 'P') source.KeyPressed(event.key);
      if (event.what == 'R') source.KeyReleased(event.key);
      if (event.what == 'S') source.Start();
    }
    EXPECT_EQ(target.keys, c.reported);
  }
}

}  // namespace
}  // namespace velmora
