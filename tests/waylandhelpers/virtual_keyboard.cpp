// A keyboard for the Wayland end-to-end tests: a zwp_virtual_keyboard_v1 of
// the compositor's seat whose keymap is compiled once from a real layout and
// kept, as a physical keyboard's is (the compositor and XWayland then hold
// that layout, dead keys and all). It reads commands on stdin, one a line,
// sends their keys through the compositor and answers "ok" once the
// compositor has them (or "error ..."):
//
//   virtual_keyboard LAYOUT [VARIANT]        e.g. us, fr, de
//
//   type TEXT       each character by the key (and Shift / AltGr) that gives
//                   it in the layout; "\n" in TEXT is Return
//   key KEYSYM...   taps of keys by keysym name (Return, KP_Enter, dead_circumflex)
//   down KEYSYM     holds a key (a modifier, say) until
//   up KEYSYM       lets it go
//   pace MS         the time between one key event and the next (default 8)
//
// Prints "ready" once the keymap is uploaded.
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "virtual-keyboard-unstable-v1-client-protocol.h"

namespace {

struct Globals {
  wl_seat* seat = nullptr;
  zwp_virtual_keyboard_manager_v1* manager = nullptr;
};

void OnGlobal(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
              std::uint32_t /*version*/) {
  auto* globals = static_cast<Globals*>(data);
  if (std::strcmp(interface, wl_seat_interface.name) == 0 && globals->seat == nullptr) {
    globals->seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
  } else if (std::strcmp(interface, zwp_virtual_keyboard_manager_v1_interface.name) == 0) {
    globals->manager = static_cast<zwp_virtual_keyboard_manager_v1*>(
        wl_registry_bind(registry, name, &zwp_virtual_keyboard_manager_v1_interface, 1));
  }
}

void OnGlobalRemove(void*, wl_registry*, std::uint32_t) {}

const wl_registry_listener kRegistryListener = {OnGlobal, OnGlobalRemove};

// A key of the keymap and the modifiers that select the level giving a keysym.
struct KeyChoice {
  xkb_keycode_t keycode = 0;
  xkb_mod_mask_t mods = 0;
};

class Keyboard {
 public:
  Keyboard(wl_display* display, zwp_virtual_keyboard_v1* keyboard, xkb_keymap* keymap)
      : display_(display), keyboard_(keyboard), keymap_(keymap), state_(xkb_state_new(keymap)) {}
  ~Keyboard() { xkb_state_unref(state_); }

  bool UploadKeymap() {
    char* text = xkb_keymap_get_as_string(keymap_, XKB_KEYMAP_FORMAT_TEXT_V1);
    if (text == nullptr) return false;
    const std::size_t size = std::strlen(text) + 1;
    const int fd = memfd_create("velmora-test-keymap", MFD_CLOEXEC);
    const bool written = fd >= 0 && write(fd, text, size) == static_cast<ssize_t>(size);
    std::free(text);
    if (!written) return false;
    zwp_virtual_keyboard_v1_keymap(keyboard_, WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1, fd,
                                   static_cast<std::uint32_t>(size));
    close(fd);
    SendModifiers();
    return wl_display_roundtrip(display_) >= 0;
  }

  void set_pace(int ms) { pace_ms_ = ms; }

  bool Type(const std::string& utf8) {
    for (std::size_t i = 0; i < utf8.size();) {
      std::uint32_t ch = 0;
      const std::size_t length = DecodeUtf8(utf8, i, &ch);
      if (length == 0) return false;
      i += length;
      const xkb_keysym_t sym = ch == '\n' ? XKB_KEY_Return : xkb_utf32_to_keysym(ch);
      if (!Tap(sym)) return false;
    }
    return true;
  }

  // Presses the modifiers the keysym's level needs, taps its key, lets go.
  bool Tap(xkb_keysym_t sym) {
    const std::optional<KeyChoice> choice = Find(sym);
    if (!choice) return false;
    std::vector<xkb_keycode_t> held;
    for (xkb_keysym_t modifier : {XKB_KEY_Shift_L, XKB_KEY_ISO_Level3_Shift}) {
      const std::optional<KeyChoice> key = Find(modifier);
      if (!key) continue;
      const xkb_mod_mask_t gives = ModsOf(key->keycode);
      if ((choice->mods & gives) != 0 && gives != 0) {
        Send(key->keycode, true);
        held.push_back(key->keycode);
      }
    }
    Send(choice->keycode, true);
    Send(choice->keycode, false);
    for (auto it = held.rbegin(); it != held.rend(); ++it) Send(*it, false);
    return true;
  }

  bool Hold(xkb_keysym_t sym, bool down) {
    const std::optional<KeyChoice> key = Find(sym);
    if (!key) return false;
    Send(key->keycode, down);
    return true;
  }

  bool Sync() { return wl_display_roundtrip(display_) >= 0; }

 private:
  // The first key and lowest level of the first layout that give the keysym.
  std::optional<KeyChoice> Find(xkb_keysym_t sym) const {
    const xkb_keycode_t last = xkb_keymap_max_keycode(keymap_);
    for (xkb_level_index_t level = 0; level < 4; ++level) {
      for (xkb_keycode_t code = xkb_keymap_min_keycode(keymap_); code <= last; ++code) {
        if (level >= xkb_keymap_num_levels_for_key(keymap_, code, 0)) continue;
        const xkb_keysym_t* syms = nullptr;
        if (xkb_keymap_key_get_syms_by_level(keymap_, code, 0, level, &syms) != 1 ||
            syms[0] != sym) {
          continue;
        }
        xkb_mod_mask_t masks[8];
        const std::size_t count = xkb_keymap_key_get_mods_for_level(keymap_, code, 0, level,
                                                                    masks, 8);
        if (count == 0) continue;
        return KeyChoice{code, masks[0]};
      }
    }
    return std::nullopt;
  }

  // The modifiers a modifier key sets while it is held.
  xkb_mod_mask_t ModsOf(xkb_keycode_t code) const {
    xkb_state* probe = xkb_state_new(keymap_);
    xkb_state_update_key(probe, code, XKB_KEY_DOWN);
    const xkb_mod_mask_t mods = xkb_state_serialize_mods(probe, XKB_STATE_MODS_DEPRESSED);
    xkb_state_unref(probe);
    return mods;
  }

  void Send(xkb_keycode_t code, bool down) {
    // evdev key codes are XKB's less 8.
    zwp_virtual_keyboard_v1_key(keyboard_, Now(), code - 8,
                                down ? WL_KEYBOARD_KEY_STATE_PRESSED
                                     : WL_KEYBOARD_KEY_STATE_RELEASED);
    xkb_state_update_key(state_, code, down ? XKB_KEY_DOWN : XKB_KEY_UP);
    SendModifiers();
    wl_display_flush(display_);
    std::this_thread::sleep_for(std::chrono::milliseconds(pace_ms_));
  }

  void SendModifiers() {
    zwp_virtual_keyboard_v1_modifiers(
        keyboard_, xkb_state_serialize_mods(state_, XKB_STATE_MODS_DEPRESSED),
        xkb_state_serialize_mods(state_, XKB_STATE_MODS_LATCHED),
        xkb_state_serialize_mods(state_, XKB_STATE_MODS_LOCKED),
        xkb_state_serialize_layout(state_, XKB_STATE_LAYOUT_EFFECTIVE));
  }

  static std::uint32_t Now() {
    return static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now().time_since_epoch()).count());
  }

  static std::size_t DecodeUtf8(const std::string& s, std::size_t i, std::uint32_t* ch) {
    const auto lead = static_cast<unsigned char>(s[i]);
    const std::size_t length = lead < 0x80 ? 1 : lead >> 5 == 6 ? 2 : lead >> 4 == 14 ? 3
                             : lead >> 3 == 30 ? 4 : 0;
    if (length == 0 || i + length > s.size()) return 0;
    *ch = length == 1 ? lead : lead & (0x7F >> length);
    for (std::size_t k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(s[i + k]);
      if (next >> 6 != 2) return 0;
      *ch = (*ch << 6) | (next & 0x3F);
    }
    return length;
  }

  wl_display* display_;
  zwp_virtual_keyboard_v1* keyboard_;
  xkb_keymap* keymap_;
  xkb_state* state_;
  int pace_ms_ = 8;
};

xkb_keysym_t KeysymNamed(const std::string& name) {
  return xkb_keysym_from_name(name.c_str(), XKB_KEYSYM_NO_FLAGS);
}

// One command line; false when it could not be carried out.
bool Run(Keyboard& keyboard, const std::string& line) {
  const std::size_t space = line.find(' ');
  const std::string verb = line.substr(0, space);
  const std::string rest = space == std::string::npos ? "" : line.substr(space + 1);
  bool ok = true;
  if (verb == "type") {
    std::string text;
    for (std::size_t i = 0; i < rest.size(); ++i) {
      if (rest[i] == '\\' && i + 1 < rest.size()) {
        ++i;
        text += rest[i] == 'n' ? '\n' : rest[i];
      } else {
        text += rest[i];
      }
    }
    ok = keyboard.Type(text);
  } else if (verb == "key") {
    std::istringstream names(rest);
    std::string name;
    while (ok && names >> name) ok = keyboard.Tap(KeysymNamed(name));
  } else if (verb == "down" || verb == "up") {
    ok = keyboard.Hold(KeysymNamed(rest), verb == "down");
  } else if (verb == "pace") {
    keyboard.set_pace(std::stoi(rest));
  } else {
    ok = false;
  }
  return keyboard.Sync() && ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: virtual_keyboard LAYOUT [VARIANT]\n");
    return 2;
  }
  wl_display* display = wl_display_connect(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "virtual_keyboard: no Wayland display\n");
    return 1;
  }
  Globals globals;
  wl_registry* registry = wl_display_get_registry(display);
  wl_registry_add_listener(registry, &kRegistryListener, &globals);
  wl_display_roundtrip(display);
  if (globals.seat == nullptr || globals.manager == nullptr) {
    std::fprintf(stderr, "virtual_keyboard: the compositor offers no seat or virtual keyboard\n");
    return 1;
  }

  xkb_context* context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
  const xkb_rule_names names{"evdev", "pc105", argv[1], argc == 3 ? argv[2] : "", ""};
  xkb_keymap* keymap = xkb_keymap_new_from_names(context, &names, XKB_KEYMAP_COMPILE_NO_FLAGS);
  if (keymap == nullptr) {
    std::fprintf(stderr, "virtual_keyboard: no keymap for layout %s\n", argv[1]);
    return 1;
  }
  zwp_virtual_keyboard_v1* virtual_keyboard =
      zwp_virtual_keyboard_manager_v1_create_virtual_keyboard(globals.manager, globals.seat);
  Keyboard keyboard(display, virtual_keyboard, keymap);
  if (!keyboard.UploadKeymap()) {
    std::fprintf(stderr, "virtual_keyboard: the keymap could not be uploaded\n");
    return 1;
  }
  std::printf("ready\n");
  std::fflush(stdout);

  std::string line;
  while (std::getline(std::cin, line)) {
    std::printf(Run(keyboard, line) ? "ok\n" : "error %s\n", line.c_str());
    std::fflush(stdout);
  }
  zwp_virtual_keyboard_v1_destroy(virtual_keyboard);
  wl_display_roundtrip(display);
  xkb_keymap_unref(keymap);
  xkb_context_unref(context);
  wl_display_disconnect(display);
  return 0;
}
