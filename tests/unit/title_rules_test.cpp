#include <gtest/gtest.h>

#include <array>
#include <map>
#include <string>
#include <vector>

#include "game_watch.h"
#include "title_rules.h"
#include "window_fakes.h"

namespace velmora {
namespace {

TEST(ForegroundWindowRules, PublishedActiveWindowWinsOverTheFocus) {
  FakeWindows x;
  x.windows[0x200] = {};
  x.windows[0x300] = {};
  x.focus = 0x300;
  x.active = 0x200;
  EXPECT_EQ(ForegroundWindow(x), 0x200u);
  // A window manager that says nothing is active means no foreground window,
  // whatever holds the focus.
  x.active = 0;
  EXPECT_EQ(ForegroundWindow(x), 0u);
}

TEST(ForegroundWindowRules, WithoutAWindowManagerTheFocusedTopLevelCounts) {
  FakeWindows x;
  // An xterm: its text area, a child window, holds the focus; the title is on
  // the top-level, the root's child.
  x.windows[0x200] = {kRoot, false, std::nullopt, Latin1("Starbound")};
  x.windows[0x201] = {0x200, false, std::nullopt, std::nullopt};
  x.windows[0x202] = {0x201, false, std::nullopt, std::nullopt};
  x.focus = 0x202;
  EXPECT_EQ(ForegroundWindow(x), 0x200u);
  x.focus = 0x200;
  EXPECT_EQ(ForegroundWindow(x), 0x200u);
}

TEST(ForegroundWindowRules, UnderAReparentingManagerTheManagedClientCounts) {
  FakeWindows x;
  x.windows[0x200] = {kRoot, false, std::nullopt, std::nullopt};  // the frame
  x.windows[0x300] = {0x200, true, "Starbound", std::nullopt};    // the client
  x.windows[0x301] = {0x300, false, std::nullopt, std::nullopt};
  x.focus = 0x301;
  EXPECT_EQ(ForegroundWindow(x), 0x300u);
}

TEST(ForegroundWindowRules, NoWindowForFocusSentinelsOrVanishedWindows) {
  struct Case {
    const char* what;
    WindowId focus;
  };
  const Case cases[] = {
      {"focus None", kFocusNone},
      {"focus PointerRoot", kFocusPointerRoot},
      {"focus on the root", kRoot},
      {"focus on a window gone meanwhile", 0x999},
  };
  for (const Case& c : cases) {
    FakeWindows x;
    x.windows[0x200] = {kRoot, false, std::nullopt, Latin1("Starbound")};
    x.focus = c.focus;
    EXPECT_EQ(ForegroundWindow(x), 0u) << c.what;
    EXPECT_EQ(x.sentinel_queries, 0) << c.what << ": a sentinel was taken for a window";
  }
}

TEST(ForegroundWindowRules, AWindowWhoseParentVanishesMidWalkIsNone) {
  FakeWindows x;
  x.windows[0x201] = {0x200, false, std::nullopt, std::nullopt};  // 0x200 is gone
  x.focus = 0x201;
  EXPECT_EQ(ForegroundWindow(x), 0u);
}

std::u16string TitleOf(FakeWindows& x, WindowId w) {
  std::array<char16_t, kTitleBufferLength> buffer{};
  const int n = CopyWindowTitle(x, w, buffer.data(), kTitleBufferLength);
  return std::u16string(buffer.data(), static_cast<std::size_t>(n));
}

TEST(WindowTitleRules, NetWmNameFirstThenWmNameInItsEncoding) {
  struct Case {
    const char* what;
    std::optional<std::string> net_wm_name;
    std::optional<WindowText> wm_name;
    std::u16string title;
  };
  const Case cases[] = {
      {"both: the UTF-8 name wins", "Starbound \xe2\x98\x85", Latin1("old"), u"Starbound \u2605"},
      {"WM_NAME as Latin-1 STRING", std::nullopt, Latin1("Caf\xe9 Starbound"),
       u"Caf\u00e9 Starbound"},
      {"WM_NAME converted to UTF-8", std::nullopt, Utf8("\xe6\x98\x9f Starbound"),
       u"\u661f Starbound"},
      {"no name at all", std::nullopt, std::nullopt, u""},
      {"an empty UTF-8 name is still the name", "", Latin1("Starbound"), u""},
  };
  for (const Case& c : cases) {
    FakeWindows x;
    x.windows[0x200] = {kRoot, false, c.net_wm_name, c.wm_name};
    EXPECT_EQ(TitleOf(x, 0x200), c.title) << c.what;
  }
}

TEST(WindowTitleRules, FillsLikeGetWindowTextW) {
  FakeWindows x;
  x.windows[0x200] = {kRoot, false, "Starbound", std::nullopt};
  std::array<char16_t, 8> buffer;
  buffer.fill(u'#');
  EXPECT_EQ(CopyWindowTitle(x, 0x200, buffer.data(), 6), 5);
  EXPECT_EQ(std::u16string(buffer.data(), 8), std::u16string(u"Starb\0##", 8));

  buffer.fill(u'#');
  EXPECT_EQ(CopyWindowTitle(x, 0x200, buffer.data(), 1), 0);
  EXPECT_EQ(buffer[0], u'\0');
  EXPECT_EQ(buffer[1], u'#');

  buffer.fill(u'#');
  EXPECT_EQ(CopyWindowTitle(x, 0x200, buffer.data(), 0), 0);
  EXPECT_EQ(buffer[0], u'#');

  buffer.fill(u'#');
  EXPECT_EQ(CopyWindowTitle(x, 0, buffer.data(), 8), 0);
  EXPECT_EQ(buffer[0], u'\0');
  EXPECT_EQ(buffer[1], u'#');
}

// The title is cut in UTF-16 units, as on Windows: characters outside the
// Basic Multilingual Plane count twice, so both builds see the same cut.
TEST(WindowTitleRules, LongTitlesAreCutAt254Utf16Units) {
  const std::string emoji = "\xf0\x9f\x8e\xae";  // U+1F3AE, two UTF-16 units
  struct Case {
    const char* what;
    std::string title;
    bool matches;
  };
  auto repeat = [](const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
  };
  const Case cases[] = {
      {"fragment ends at unit 254", std::string(245, 'x') + "Starbound", true},
      {"fragment crosses the cut", std::string(246, 'x') + "Starbound", false},
      {"fragment wholly beyond", std::string(300, 'x') + "Starbound", false},
      // 122 emoji = 244 units, +1 'x' = 245, then 9 letters end at 254.
      {"two-unit characters before it, ends at 254", repeat(emoji, 122) + "x" + "Starbound",
       true},
      // One more unit than above: counted as code points it would still fit.
      {"two-unit characters before it, crosses", repeat(emoji, 123) + "Starbound", false},
      {"Latin-1 width is one unit", repeat("\xc3\xa9", 245) + "Starbound", true},
  };
  for (const Case& c : cases) {
    FakeWindows x;
    x.windows[0x200] = {kRoot, false, c.title, std::nullopt};
    std::array<char16_t, kTitleBufferLength> buffer{};
    const int n = CopyWindowTitle(x, 0x200, buffer.data(), kTitleBufferLength);
    EXPECT_LE(n, kTitleBufferLength - 1) << c.what;
    EXPECT_EQ(TitleContains(buffer, u"Starbound"), c.matches) << c.what;

    // The kept title is cut at the same place.
    x.focus = 0x200;
    NoListening listening;
    KeptForeground kept(x, listening);
    std::array<char16_t, kTitleBufferLength> kept_buffer{};
    ASSERT_EQ(kept.Foreground(), 0x200u) << c.what;
    EXPECT_EQ(kept.CopyTitle(0x200, kept_buffer.data(), kTitleBufferLength), n) << c.what;
    EXPECT_EQ(kept_buffer, buffer) << c.what;
  }
}

TEST(WindowTitleRules, MalformedUtf8BecomesReplacementCharacters) {
  struct Case {
    const char* what;
    std::string utf8;
    std::u16string utf16;
  };
  const Case cases[] = {
      {"stray continuation byte", "a\x80" "b", u"a\ufffdb"},
      {"truncated sequence at the end", "a\xe6\x98", u"a\ufffd\ufffd"},
      {"overlong slash", "\xc0\xaf", u"\ufffd\ufffd"},
      {"encoded surrogate", "\xed\xa0\x80", u"\ufffd\ufffd\ufffd"},
      {"beyond U+10FFFF", "\xf4\x90\x80\x80", u"\ufffd\ufffd\ufffd\ufffd"},
      {"valid four-byte", "\xf0\x9f\x8e\xae", u"\U0001F3AE"},
  };
  for (const Case& c : cases) EXPECT_EQ(Utf8ToUtf16(c.utf8), c.utf16) << c.what;
}

// Wine names a program's windows after its file, Proton after the game's
// Steam app; native programs (an SDL2 game, a terminal) are neither.
TEST(WindowClassRules, WindowsOfProgramsRunByWineOrProtonAreKnownByTheirClass) {
  struct Case {
    const char* instance;
    const char* wm_class;
    bool wine;
  };
  const Case cases[] = {
      {"starbound.exe", "starbound.exe", true},
      {"notepad.exe", "notepad.exe", true},
      {"Starbound.EXE", "", true},
      {"steam_app_211820", "steam_app_211820", true},
      {"", "steam_app_211820", true},
      {"starbound", "Starbound", false},
      {"sdl_game", "sdl_game", false},
      {"xterm", "XTerm", false},
      {".exe", ".exe", false},
      {"steam", "Steam", false},
      {"", "", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RunsUnderWine(c.instance, c.wm_class), c.wine) << c.instance << " / " << c.wm_class;
  }
}

}  // namespace
}  // namespace velmora
