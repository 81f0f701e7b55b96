#include <gtest/gtest.h>

#include <array>
#include <map>
#include <string>
#include <vector>

#include "game_watch.h"
#include "title_rules.h"

namespace velmora {
namespace {

constexpr WindowId kRoot = 0x100;

// A window tree with the properties the rules read. Asking about the focus
// sentinels (None, PointerRoot) or a window that does not exist fails the
// test: on a real server the first is a BadWindow, the second a vanished
// window the rules must survive.
class FakeWindows : public WindowPropertySource {
 public:
  struct Window {
    WindowId parent = kRoot;
    bool wm_state = false;
    std::optional<std::string> net_wm_name;
    std::optional<WindowText> wm_name;
  };

  WindowId Root() override { return kRoot; }
  std::optional<WindowId> ActiveWindow() override {
    ++queries;
    return active;
  }
  WindowId FocusedWindow() override {
    ++queries;
    // A focus that moves on while it is looked up: the next answer each time.
    if (!focus_moves.empty()) {
      focus = focus_moves.front();
      focus_moves.erase(focus_moves.begin());
    }
    return focus;
  }
  std::optional<WindowId> Parent(WindowId w) override {
    const Window* window = Find(w);
    return window ? std::optional<WindowId>(window->parent) : std::nullopt;
  }
  bool HasWmState(WindowId w) override {
    const Window* window = Find(w);
    return window && window->wm_state;
  }
  std::optional<std::string> NetWmName(WindowId w) override {
    const Window* window = Find(w);
    return window ? window->net_wm_name : std::nullopt;
  }
  std::optional<WindowText> WmName(WindowId w) override {
    const Window* window = Find(w);
    return window ? window->wm_name : std::nullopt;
  }

  std::optional<WindowId> active;
  WindowId focus = kFocusNone;
  std::vector<WindowId> focus_moves;
  std::map<WindowId, Window> windows;
  int sentinel_queries = 0;
  int queries = 0;  // every question that would be a request to the server

 private:
  const Window* Find(WindowId w) {
    ++queries;
    if (w == kFocusNone || w == kFocusPointerRoot) ++sentinel_queries;
    const auto it = windows.find(w);
    return it == windows.end() ? nullptr : &it->second;
  }
};

// What the kept answer listens to, window by window, as the server would
// hold it for the connection.
class FakeListening : public KeptForeground::Listening {
 public:
  void Listen(WindowId window, unsigned interests) override {
    if (interests == KeptForeground::kNothing) {
      heard.erase(window);
    } else {
      heard[window] = interests;
    }
    ++calls;
  }
  std::map<WindowId, unsigned> heard;
  int calls = 0;
};
using NoListening = FakeListening;

WindowText Latin1(std::string s) { return {std::move(s), WindowText::Encoding::kLatin1}; }
WindowText Utf8(std::string s) { return {std::move(s), WindowText::Encoding::kUtf8}; }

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

// The foreground and its title as a tick reads them through the kept answer.
struct Answer {
  WindowId window;
  std::u16string title;
  bool operator==(const Answer& o) const { return window == o.window && title == o.title; }
};

std::ostream& operator<<(std::ostream& out, const Answer& a) {
  out << std::hex << a.window << std::dec << " \"";
  for (char16_t c : a.title) out << (c < 0x80 ? static_cast<char>(c) : '?');
  return out << '"';
}

Answer Tick(KeptForeground& kept) {
  const WindowId window = kept.Foreground();
  std::array<char16_t, kTitleBufferLength> buffer{};
  const int n = window == 0 ? 0 : kept.CopyTitle(window, buffer.data(), kTitleBufferLength);
  return {window, std::u16string(buffer.data(), static_cast<std::size_t>(n))};
}

// Two desktops: an EWMH window manager that publishes the active window, and
// none at all, where an xterm's inner window holds the focus.
struct Desktop {
  const char* what;
  bool window_manager;
};
const Desktop kDesktops[] = {{"active window published", true}, {"focus only", false}};

void GameAndNotes(FakeWindows& x, const Desktop& d) {
  x.windows[0x200] = {kRoot, false, std::nullopt, Latin1("Starbound")};
  x.windows[0x201] = {0x200, false, std::nullopt, std::nullopt};
  x.windows[0x300] = {kRoot, false, "Notes", std::nullopt};
  if (d.window_manager) {
    x.active = 0x200;
  } else {
    x.focus = 0x201;
  }
}

void BringToFront(FakeWindows& x, KeptForeground& kept, const Desktop& d, WindowId window) {
  if (d.window_manager) {
    x.active = window;
    kept.ActiveWindowChanged();
  } else {
    x.focus = window;
    kept.FocusChanged();
  }
}

// A desktop with the game and Notes, and a KeptForeground over it.
struct KeptDesktop {
  explicit KeptDesktop(const Desktop& d) { GameAndNotes(x, d); }
  FakeWindows x;
  FakeListening listening;
  KeptForeground kept{x, listening};
};

TEST(KeptForeground, AnIdleTickAsksNothingAndAnswersAsBefore) {
  for (const Desktop& d : kDesktops) {
    KeptDesktop desktop(d);
    auto& [x, listening, kept] = desktop;
    const Answer first = Tick(kept);
    EXPECT_EQ(first, (Answer{0x200, u"Starbound"})) << d.what;
    EXPECT_EQ(first.window, ForegroundWindow(x)) << d.what;
    x.queries = 0;
    listening.calls = 0;
    for (int i = 0; i < 20; ++i) EXPECT_EQ(Tick(kept), first) << d.what;
    EXPECT_EQ(x.queries, 0) << d.what;
    EXPECT_EQ(listening.calls, 0) << d.what;
    EXPECT_FALSE(kept.Stale()) << d.what;
  }
}

TEST(KeptForeground, EachEventBringsTheNewAnswerOnTheNextTick) {
  for (const Desktop& d : kDesktops) {
    KeptDesktop desktop(d);
    auto& [x, listening, kept] = desktop;
    Tick(kept);

    // Another window in front, then the game again.
    BringToFront(x, kept, d, 0x300);
    EXPECT_EQ(Tick(kept), (Answer{0x300, u"Notes"})) << d.what;
    BringToFront(x, kept, d, d.window_manager ? 0x200 : 0x201);
    EXPECT_EQ(Tick(kept), (Answer{0x200, u"Starbound"})) << d.what;

    // The game renames itself: only its title is read again.
    x.windows[0x200].net_wm_name = "Starbound - Chucklefish";
    kept.TitleChanged(0x200);
    x.queries = 0;
    EXPECT_EQ(Tick(kept), (Answer{0x200, u"Starbound - Chucklefish"})) << d.what;
    EXPECT_EQ(x.queries, 1) << d.what;  // _NET_WM_NAME

    // A title changing on some other window asks nothing.
    kept.TitleChanged(0x300);
    x.queries = 0;
    Tick(kept);
    EXPECT_EQ(x.queries, 0) << d.what;

    // Without the event, a change goes unseen: the answer is the kept one.
    x.windows[0x200].net_wm_name = "unseen";
    EXPECT_EQ(Tick(kept).title, u"Starbound - Chucklefish") << d.what;
  }
}

TEST(KeptForeground, ListensToTheForegroundAndTheFocusOnly) {
  KeptDesktop desktop(kDesktops[1]);
  auto& [x, listening, kept] = desktop;
  Tick(kept);
  using K = KeptForeground;
  EXPECT_EQ(listening.heard, (std::map<WindowId, unsigned>{{0x200, K::kTitle | K::kStructure},
                                                           {0x201, K::kFocus | K::kStructure}}));
  // The focus on the top-level itself: one window, both interests.
  x.focus = 0x300;
  kept.FocusChanged();
  Tick(kept);
  EXPECT_EQ(listening.heard,
            (std::map<WindowId, unsigned>{{0x300, K::kTitle | K::kFocus | K::kStructure}}));
  // The focus on the root or a sentinel: nothing but the root is heard.
  for (WindowId focus : {kRoot, kFocusPointerRoot, kFocusNone}) {
    x.focus = focus;
    kept.FocusChanged();
    EXPECT_EQ(Tick(kept), (Answer{0, u""}));
    EXPECT_TRUE(listening.heard.empty()) << focus;
  }
  // A published active window: its title and life, no focus.
  x.active = 0x300;
  kept.ActiveWindowChanged();
  Tick(kept);
  EXPECT_EQ(listening.heard,
            (std::map<WindowId, unsigned>{{0x300, K::kTitle | K::kStructure}}));
}

TEST(KeptForeground, AWindowThatGoesAwayIsForgottenAndLookedUpAgain) {
  for (const Desktop& d : kDesktops) {
    KeptDesktop desktop(d);
    auto& [x, listening, kept] = desktop;
    Tick(kept);
    // The game ends: the server forgets the window and what was selected
    // on it; the focus (or the manager's answer) has gone elsewhere.
    x.windows.erase(0x200);
    x.windows.erase(0x201);
    listening.heard.erase(0x200);
    listening.heard.erase(0x201);
    if (d.window_manager) {
      x.active = 0;
    } else {
      x.focus = kFocusPointerRoot;
    }
    listening.calls = 0;
    kept.WindowGone(0x200);
    EXPECT_EQ(Tick(kept), (Answer{0, u""})) << d.what;
    EXPECT_EQ(x.sentinel_queries, 0) << d.what;
    // A window gone cannot be deselected: asking would only be an error.
    EXPECT_EQ(listening.calls, d.window_manager ? 0 : 1) << d.what;  // 0x201 dropped
    EXPECT_TRUE(listening.heard.empty()) << d.what;
  }
  // A foreground named by the manager that is already gone has no title,
  // and is not asked about again on later ticks.
  FakeWindows x;
  x.active = 0x999;
  FakeListening listening;
  KeptForeground kept(x, listening);
  EXPECT_EQ(Tick(kept), (Answer{0x999, u""}));
  x.queries = 0;
  Tick(kept);
  EXPECT_EQ(x.queries, 0);
}

TEST(KeptForeground, AFocusThatMovesDuringTheLookupIsFollowed) {
  KeptDesktop desktop(kDesktops[1]);
  auto& [x, listening, kept] = desktop;
  // The first look says the xterm, the check after listening says Notes:
  // Notes is looked up and listened to before the answer is given.
  x.focus_moves = {0x201, 0x300, 0x300, 0x300};
  EXPECT_EQ(Tick(kept), (Answer{0x300, u"Notes"}));
  EXPECT_EQ(listening.heard.count(0x300), 1u);
  EXPECT_EQ(listening.heard.count(0x201), 0u);
  EXPECT_FALSE(kept.Stale());
}

TEST(KeptForeground, UnmappedOrReparentedFocusIsLookedUpAgain) {
  KeptDesktop desktop(kDesktops[1]);
  auto& [x, listening, kept] = desktop;
  Tick(kept);
  kept.WindowMoved(0x999);  // not one of ours
  EXPECT_FALSE(kept.Stale());
  // A window manager takes the xterm into a frame that holds WM_STATE's
  // client: the same focus, another top-level.
  x.windows[0x400] = {kRoot, false, std::nullopt, std::nullopt};
  x.windows[0x200].parent = 0x400;
  x.windows[0x200].wm_state = true;
  kept.WindowMoved(0x201);
  EXPECT_TRUE(kept.Stale());
  EXPECT_EQ(Tick(kept).window, 0x200u);
  x.windows[0x200].wm_state = false;
  kept.WindowMoved(0x200);  // the top-level itself moved
  EXPECT_EQ(Tick(kept).window, 0x400u);
}

}  // namespace
}  // namespace velmora
