// A keyboard for the KDE Plasma end-to-end tests: keys of KWin's own seat
// keyboard, sent through KWin's org_kde_kwin_fake_input (which KWin offers
// to any client when started with KWIN_WAYLAND_NO_PERMISSION_CHECKS=1).
// Such a key carries only an evdev code; KWin reads it with the keymap of
// the layout it was given (kxkbrc), so the code for each keysym is looked up
// in that same layout, as a physical keyboard with it would type. It reads
// the commands of layout_keys.h on stdin and answers "ok" once KWin has
// handled their keys (or "error ..."):
//
//   fake_input_keyboard LAYOUT [VARIANT]     e.g. us, fr, de
//
// Prints "ready" once KWin has taken the client's authentication.
#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "fake-input-client-protocol.h"
#include "layout_keys.h"

namespace {

// keyboard_key came with version 4 of the interface.
constexpr std::uint32_t kKeyboardKeyVersion = 4;

struct Globals {
  org_kde_kwin_fake_input* fake_input = nullptr;
  std::uint32_t version = 0;
};

void OnGlobal(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
              std::uint32_t version) {
  auto* globals = static_cast<Globals*>(data);
  if (std::strcmp(interface, org_kde_kwin_fake_input_interface.name) == 0) {
    globals->version = std::min(version, kKeyboardKeyVersion);
    globals->fake_input = static_cast<org_kde_kwin_fake_input*>(
        wl_registry_bind(registry, name, &org_kde_kwin_fake_input_interface, globals->version));
  }
}

void OnGlobalRemove(void*, wl_registry*, std::uint32_t) {}

const wl_registry_listener kRegistryListener = {OnGlobal, OnGlobalRemove};

// KWin keeps the modifiers of all its keyboards in one state, fed by the
// keys themselves: a Shift pressed here shifts the next key.
class FakeInputKeyboard : public layout_keys::LayoutKeyboard {
 public:
  FakeInputKeyboard(wl_display* display, org_kde_kwin_fake_input* fake_input, xkb_keymap* keymap)
      : LayoutKeyboard(keymap), display_(display), fake_input_(fake_input) {}

  bool Sync() override { return wl_display_roundtrip(display_) >= 0; }

 protected:
  void Press(xkb_keycode_t code, bool down) override {
    // evdev key codes are XKB's less 8.
    org_kde_kwin_fake_input_keyboard_key(fake_input_, code - 8,
                                         down ? WL_KEYBOARD_KEY_STATE_PRESSED
                                              : WL_KEYBOARD_KEY_STATE_RELEASED);
    wl_display_flush(display_);
  }

 private:
  wl_display* display_;
  org_kde_kwin_fake_input* fake_input_;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: fake_input_keyboard LAYOUT [VARIANT]\n");
    return 2;
  }
  wl_display* display = wl_display_connect(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "fake_input_keyboard: no Wayland display\n");
    return 1;
  }
  Globals globals;
  wl_registry* registry = wl_display_get_registry(display);
  wl_registry_add_listener(registry, &kRegistryListener, &globals);
  wl_display_roundtrip(display);
  if (globals.fake_input == nullptr) {
    std::fprintf(stderr, "fake_input_keyboard: the compositor offers no org_kde_kwin_fake_input "
                         "(KWin without KWIN_WAYLAND_NO_PERMISSION_CHECKS=1?)\n");
    return 1;
  }
  if (globals.version < kKeyboardKeyVersion) {
    std::fprintf(stderr, "fake_input_keyboard: org_kde_kwin_fake_input version %u has no keys\n",
                 globals.version);
    return 1;
  }

  xkb_context* context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
  xkb_keymap* keymap = layout_keys::CompileLayout(context, argv[1], argc == 3 ? argv[2] : "");
  if (keymap == nullptr) {
    std::fprintf(stderr, "fake_input_keyboard: no keymap for layout %s\n", argv[1]);
    return 1;
  }
  org_kde_kwin_fake_input_authenticate(globals.fake_input, "Velmora tests",
                                       "keys of the seat keyboard for end-to-end tests");
  if (wl_display_roundtrip(display) < 0) {
    std::fprintf(stderr, "fake_input_keyboard: KWin refused the authentication\n");
    return 1;
  }
  {
    FakeInputKeyboard keyboard(display, globals.fake_input, keymap);
    layout_keys::RunCommands(keyboard);
  }
  org_kde_kwin_fake_input_destroy(globals.fake_input);
  wl_display_roundtrip(display);
  xkb_keymap_unref(keymap);
  xkb_context_unref(context);
  wl_display_disconnect(display);
  return 0;
}
