// A window tree with the properties the foreground rules read, and what a
// connection listens to on it, for the foreground tests.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <utility>

#include "kept_foreground.h"
#include "title_rules.h"

namespace velmora {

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

inline WindowText Latin1(std::string s) { return {std::move(s), WindowText::Encoding::kLatin1}; }
inline WindowText Utf8(std::string s) { return {std::move(s), WindowText::Encoding::kUtf8}; }

}  // namespace velmora
