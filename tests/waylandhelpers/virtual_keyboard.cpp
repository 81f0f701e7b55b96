// A keyboard for the Wayland end-to-end tests: a zwp_virtual_keyboard_v1 of
// the compositor's seat whose keymap is compiled once from a real layout and
// kept, as a physical keyboard's is (the compositor and XWayland then hold
// that layout, dead keys and all). It reads commands on stdin, one a line
// (layout_keys.h), sends their keys through the compositor and answers "ok"
// once the compositor has them (or "error ..."):
//
//   virtual_keyboard LAYOUT [VARIANT]        e.g. us, fr, de
//
// Prints "ready" once the keymap is uploaded.
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "layout_keys.h"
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

// The virtual keyboard carries its own keymap and tells the compositor its
// modifiers itself, from an XKB state kept beside the keys it sends.
class VirtualKeyboard : public layout_keys::LayoutKeyboard {
 public:
  VirtualKeyboard(wl_display* display, zwp_virtual_keyboard_v1* keyboard, xkb_keymap* keymap)
      : LayoutKeyboard(keymap), display_(display), keyboard_(keyboard),
        state_(xkb_state_new(keymap)) {}
  ~VirtualKeyboard() override { xkb_state_unref(state_); }

  bool UploadKeymap() {
    char* text = xkb_keymap_get_as_string(keymap(), XKB_KEYMAP_FORMAT_TEXT_V1);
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

  bool Sync() override { return wl_display_roundtrip(display_) >= 0; }

 protected:
  void Press(xkb_keycode_t code, bool down) override {
    // evdev key codes are XKB's less 8.
    zwp_virtual_keyboard_v1_key(keyboard_, Now(), code - 8,
                                down ? WL_KEYBOARD_KEY_STATE_PRESSED
                                     : WL_KEYBOARD_KEY_STATE_RELEASED);
    xkb_state_update_key(state_, code, down ? XKB_KEY_DOWN : XKB_KEY_UP);
    SendModifiers();
    wl_display_flush(display_);
  }

 private:
  void SendModifiers() {
    zwp_virtual_keyboard_v1_modifiers(
        keyboard_, xkb_state_serialize_mods(state_, XKB_STATE_MODS_DEPRESSED),
        xkb_state_serialize_mods(state_, XKB_STATE_MODS_LATCHED),
        xkb_state_serialize_mods(state_, XKB_STATE_MODS_LOCKED),
        xkb_state_serialize_layout(state_, XKB_STATE_LAYOUT_EFFECTIVE));
  }

  wl_display* display_;
  zwp_virtual_keyboard_v1* keyboard_;
  xkb_state* state_;
};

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
  xkb_keymap* keymap = layout_keys::CompileLayout(context, argv[1], argc == 3 ? argv[2] : "");
  if (keymap == nullptr) {
    std::fprintf(stderr, "virtual_keyboard: no keymap for layout %s\n", argv[1]);
    return 1;
  }
  zwp_virtual_keyboard_v1* virtual_keyboard =
      zwp_virtual_keyboard_manager_v1_create_virtual_keyboard(globals.manager, globals.seat);
  {
    VirtualKeyboard keyboard(display, virtual_keyboard, keymap);
    if (!keyboard.UploadKeymap()) {
      std::fprintf(stderr, "virtual_keyboard: the keymap could not be uploaded\n");
      return 1;
    }
    layout_keys::RunCommands(keyboard);
  }
  zwp_virtual_keyboard_v1_destroy(virtual_keyboard);
  wl_display_roundtrip(display);
  xkb_keymap_unref(keymap);
  xkb_context_unref(context);
  wl_display_disconnect(display);
  return 0;
}
