#include <gtest/gtest.h>

#include <array>
#include <ostream>
#include <string>

#include "game_watch.h"
#include "kept_foreground.h"
#include "window_fakes.h"

namespace velmora {
namespace {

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
