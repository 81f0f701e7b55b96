#include "keyboard_device.h"

#include <X11/XKBlib.h>
#include <X11/keysym.h>
#include <X11/extensions/XInput.h>
#include <X11/extensions/XTest.h>

#include <algorithm>

#include "typed_keys_return.h"
#include "x11_error_trap.h"

namespace velmora {
namespace {

static_assert(kOneLevelType == XkbOneLevelIndex);
static_assert(kTwoLevelType == XkbTwoLevelIndex);

XDevice* AsDevice(void* device) { return static_cast<XDevice*>(device); }

std::vector<int> KeysDown(const char bits[32]) {
  std::vector<int> keys;
  for (int keycode = 0; keycode < 256; ++keycode) {
    if (bits[keycode / 8] & (1 << (keycode % 8))) keys.push_back(keycode);
  }
  return keys;
}

std::vector<int> KeysDownOnDevice(Display* display, XDevice* device) {
  XDeviceState* state = XQueryDeviceState(display, device);
  if (state == nullptr) return {};
  std::vector<int> keys;
  const XInputClass* cls = state->data;
  for (int i = 0; i < state->num_classes; ++i) {
    if (cls->c_class == KeyClass) {
      keys = KeysDown(reinterpret_cast<const XKeyState*>(cls)->keys);
    }
    cls = reinterpret_cast<const XInputClass*>(reinterpret_cast<const char*>(cls) + cls->length);
  }
  XFreeDeviceState(state);
  return keys;
}

bool KeyIsDown(Display* display, XDevice* device, int keycode) {
  const std::vector<int> down = KeysDownOnDevice(display, device);
  return std::find(down.begin(), down.end(), keycode) != down.end();
}

// Sends key and lock steps as keys of `device`, or of the XTEST keyboard
// when it is null.
void SendSteps(Display* display, XDevice* device, std::vector<TypingStep>::const_iterator first,
               std::vector<TypingStep>::const_iterator last) {
  for (auto step = first; step != last; ++step) {
    switch (step->kind) {
      case TypingStep::Kind::kBind:
        break;  // binds went before, announced
      case TypingStep::Kind::kPress:
      case TypingStep::Kind::kRelease: {
        const auto keycode = static_cast<unsigned>(step->keycode);
        const bool press = step->kind == TypingStep::Kind::kPress;
        if (device != nullptr) {
          XTestFakeDeviceKeyEvent(display, device, keycode, press, nullptr, 0, CurrentTime);
        } else {
          XTestFakeKeyEvent(display, keycode, press, CurrentTime);
        }
        break;
      }
      case TypingStep::Kind::kLockModifiers:
        XkbLockModifiers(display, XkbUseCoreKbd, step->mask, step->locked ? step->mask : 0);
        break;
    }
  }
}

// The level Shift alone selects in a key type; 0 when Shift changes nothing.
int ShiftLevel(const XkbKeyTypeRec& type) {
  for (int i = 0; i < type.map_count; ++i) {
    const XkbKTMapEntryRec& entry = type.map[i];
    if (entry.active && entry.mods.mask == ShiftMask) return entry.level;
  }
  return 0;
}

Key ReadKey(XkbDescPtr xkb, int keycode) {
  Key key;
  const XkbSymMapRec& sym_map = xkb->map->key_sym_map[keycode];
  key.out_of_range = XkbOutOfRangeGroupInfo(sym_map.group_info);
  for (int g = 0; g < XkbKeyNumGroups(xkb, keycode); ++g) {
    KeyGroup group;
    group.type = sym_map.kt_index[g];
    const XkbKeyTypeRec& type = xkb->map->types[group.type];
    group.shift_level = ShiftLevel(type);
    for (int level = 0; level < type.num_levels; ++level) {
      group.levels.push_back(static_cast<Keysym>(XkbKeySymEntry(xkb, keycode, level, g)));
    }
    key.groups.push_back(group);
  }
  return key;
}

// The map's third-level key (ISO_Level3_Shift on a modifier) and a key
// type with four levels: Shift the second, that key's modifier the third,
// both the fourth.
void FindThirdLevel(XkbDescPtr xkb, KeyboardMap& map) {
  unsigned level3_mask = 0;
  for (int keycode = xkb->min_key_code; keycode <= xkb->max_key_code; ++keycode) {
    if (xkb->map->modmap[keycode] != 0 && XkbKeyNumGroups(xkb, keycode) > 0 &&
        XkbKeySymEntry(xkb, keycode, 0, 0) == XK_ISO_Level3_Shift) {
      map.level3_key = keycode;
      level3_mask = xkb->map->modmap[keycode];
      break;
    }
  }
  if (map.level3_key == 0) return;
  for (int t = 0; t < xkb->map->num_types; ++t) {
    const XkbKeyTypeRec& type = xkb->map->types[t];
    if (type.num_levels != 4) continue;
    int found = 0;
    for (int i = 0; i < type.map_count; ++i) {
      const XkbKTMapEntryRec& entry = type.map[i];
      if (!entry.active) continue;
      if ((entry.mods.mask == ShiftMask && entry.level == 1) ||
          (entry.mods.mask == level3_mask && entry.level == 2) ||
          (entry.mods.mask == (ShiftMask | level3_mask) && entry.level == 3)) {
        ++found;
      }
    }
    if (found == 3) {
      map.four_level_type = t;
      return;
    }
  }
}

KeyboardMap ReadMap(XkbDescPtr xkb) {
  KeyboardMap map;
  map.min_keycode = xkb->min_key_code;
  for (int keycode = xkb->min_key_code; keycode <= xkb->max_key_code; ++keycode) {
    map.keys.push_back(ReadKey(xkb, keycode));
    for (int m = 0; m < 8; ++m) {
      if (xkb->map->modmap[keycode] & (1u << m)) {
        map.modifiers[static_cast<std::size_t>(m)].push_back(keycode);
      }
    }
  }
  FindThirdLevel(xkb, map);
  return map;
}

KeyboardState ReadState(Display* display, XDevice* device) {
  KeyboardState state;
  char core_keys[32] = {};
  XQueryKeymap(display, core_keys);
  state.keys_down = KeysDown(core_keys);
  state.keys_down_on_typing_device = KeysDownOnDevice(display, device);
  XkbStateRec xkb_state;
  if (XkbGetState(display, XkbUseCoreKbd, &xkb_state) == Success) {
    state.locked_modifiers = xkb_state.locked_mods;
    state.group = xkb_state.group;
  }
  return state;
}

// Writes one key of the map last read, on the keyboard that map is of: a
// bind and a put-back are the same write. False when it could not be sent;
// a refusal comes from the server.
bool WriteKey(Display* display, XkbDescPtr xkb, int keycode, const Key& key) {
  const int groups = std::min(static_cast<int>(key.groups.size()), XkbNumKbdGroups);
  int types[XkbNumKbdGroups] = {};
  for (int g = 0; g < groups; ++g) types[g] = key.groups[static_cast<std::size_t>(g)].type;
  XkbMapChangesRec changes{};
  if (XkbChangeTypesOfKey(xkb, keycode, groups, XkbAllGroupsMask, types, &changes) != Success) {
    return false;
  }
  const int width = XkbKeyGroupsWidth(xkb, keycode);
  if (groups > 0) {
    KeySym* syms = XkbResizeKeySyms(xkb, keycode, groups * width);
    if (syms == nullptr) return false;
    for (int g = 0; g < groups; ++g) {
      const std::vector<Keysym>& levels = key.groups[static_cast<std::size_t>(g)].levels;
      for (int level = 0; level < width; ++level) {
        const auto l = static_cast<std::size_t>(level);
        syms[g * width + level] = l < levels.size() ? levels[l] : NoSymbol;
      }
    }
  }
  xkb->map->key_sym_map[keycode].group_info =
      static_cast<unsigned char>(XkbSetNumGroups(key.out_of_range, groups));
  changes.changed |= XkbKeySymsMask | XkbKeyTypesMask;
  changes.first_key_sym = static_cast<KeyCode>(keycode);
  changes.num_key_syms = 1;
  // The key types go along, unchanged: XWayland checks each key's width
  // against the types in the same request and takes a type that is not in
  // it as zero levels wide, so without them it refuses every bind with
  // BadValue and the key stays as it was (Xvfb accepts either request).
  changes.first_type = 0;
  changes.num_types = xkb->map->num_types;
  return XkbChangeMap(display, xkb, &changes) != False;
}

}  // namespace

void XkbDescFree::operator()(_XkbDesc* desc) const { XkbFreeKeyboard(desc, 0, True); }

KeyboardDevice::KeyboardDevice(Display* display, int xtest_keyboard, int xkb_event_type)
    : display_(display), xtest_keyboard_(xtest_keyboard), xkb_event_type_(xkb_event_type) {}

KeyboardDevice::~KeyboardDevice() { Close(); }

bool KeyboardDevice::Open(int device) {
  if (device == device_id_ && device_ != nullptr) return true;
  XErrorTrap trap(display_);
  XDevice* opened = XOpenDevice(display_, static_cast<XID>(device));
  if (trap.Failed() || opened == nullptr) return false;
  Close();
  XkbSelectEvents(display_, static_cast<unsigned>(device), XkbMapNotifyMask, XkbMapNotifyMask);
  device_ = opened;
  device_id_ = device;
  return true;
}

void KeyboardDevice::Close() {
  if (device_ == nullptr) return;
  xkb_.reset();
  XErrorTrap trap(display_);
  XkbSelectEvents(display_, static_cast<unsigned>(device_id_), XkbMapNotifyMask, 0);
  XCloseDevice(display_, AsDevice(device_));
  device_ = nullptr;
  device_id_ = -1;
}

bool KeyboardDevice::Read(KeyboardMap& map, KeyboardState& state) {
  XErrorTrap trap(display_);
  // The keys' actions come too, though never changed: Xlib looks at them
  // when a key gets wider (a second level), and without them it crashes.
  xkb_.reset(XkbGetMap(display_,
                       XkbKeyTypesMask | XkbKeySymsMask | XkbKeyActionsMask | XkbModifierMapMask,
                       static_cast<unsigned>(device_id_)));
  if (xkb_ == nullptr) return false;
  map = ReadMap(xkb_.get());
  state = ReadState(display_, AsDevice(device_));
  held_at_read_ = state.keys_down_on_typing_device;
  return !trap.Failed();
}

bool KeyboardDevice::Bind(const std::vector<TypingStep>& binds) {
  if (xkb_ == nullptr) return false;
  // The trap's round trip brings the server's notices of the binds, sent
  // before its answer, into Xlib's queue.
  XErrorTrap trap(display_);
  for (const TypingStep& step : binds) WriteKey(display_, xkb_.get(), step.keycode, step.key);
  return !trap.Failed();
}

KeyboardDevice::Road KeyboardDevice::Type(const std::vector<TypingStep>& steps) {
  XErrorTrap trap(display_);
  XDevice* device = AsDevice(device_);
  auto unsent = steps.begin();
  if (device_id_ != takes_xtest_keyboard_) {
    // Whether this server takes XTEST input on this keyboard shows at the
    // first key the markup presses: the keyboard has it down, or the server
    // did not take it. Xwayland built with libei drops XTEST input aimed at
    // any keyboard but XTEST's own and hands that keyboard's keys to the
    // compositor, which reads them with the seat's map and sends them back
    // as keys of the seat keyboard: the map planned with and bound on here.
    // On the player's keyboard nothing of the markup has happened then, so
    // all of it goes again on the XTEST keyboard; on the XTEST keyboard the
    // key is on its way through the compositor, and the rest follows it.
    // Asked at each markup until the keyboard takes one: Xwayland goes back
    // to the ordinary road when the compositor cannot take the keys at all,
    // and never leaves it again.
    const auto probe = FirstFreshPress(steps, held_at_read_);
    if (probe != steps.end()) {
      SendSteps(display_, device, steps.begin(), probe + 1);
      unsent = probe + 1;
      if (KeyIsDown(display_, device, probe->keycode)) {
        takes_xtest_keyboard_ = device_id_;
      } else if (!trap.Failed()) {
        const std::vector<TypingStep> through = StepsThroughCompositor(steps, held_at_read_);
        const auto from = device_id_ == xtest_keyboard_
                              ? through.begin() + (unsent - steps.begin())
                              : through.begin();
        SendSteps(display_, nullptr, from, through.end());
        return Road::kCompositor;
      }
    }
  }
  SendSteps(display_, device, unsent, steps.end());
  // A keyboard gone since it was read takes none of the keys; the lock
  // steps, on the core keyboard, still leave the locks as they were.
  return trap.Failed() ? Road::kNone : Road::kKeyboard;
}

bool KeyboardDevice::PutBack(const HeldBinding& binding) {
  if (xkb_ == nullptr) return false;
  XErrorTrap trap(display_);
  const bool sent = WriteKey(display_, xkb_.get(), binding.keycode, binding.original);
  return sent && !trap.Failed();  // else kept, to try again
}

bool KeyboardDevice::PutBackOn(int device, const std::vector<HeldBinding>& bindings) {
  XErrorTrap trap(display_);
  std::unique_ptr<_XkbDesc, XkbDescFree> xkb(
      XkbGetMap(display_, XkbKeyTypesMask | XkbKeySymsMask | XkbKeyActionsMask | XkbModifierMapMask,
                static_cast<unsigned>(device)));
  // A keyboard whose map cannot be read is gone, and its map with it.
  if (xkb == nullptr || trap.Failed()) return true;
  for (const TypingStep& step : PlanRestore(ReadMap(xkb.get()), bindings)) {
    WriteKey(display_, xkb.get(), step.keycode, step.key);
  }
  return !trap.Failed();
}

std::vector<MapNotice> KeyboardDevice::TakeMapNotices() {
  std::vector<MapNotice> notices;
  XEvent event;
  while (XCheckTypedEvent(display_, xkb_event_type_, &event)) {
    const auto& xkb = reinterpret_cast<const XkbEvent&>(event);
    // Only the typing keyboard's map notices are asked for.
    if (xkb.any.xkb_type != XkbMapNotify || static_cast<int>(xkb.any.device) != device_id_) continue;
    notices.push_back({xkb.map.first_key_sym, xkb.map.num_key_syms});
  }
  return notices;
}

}  // namespace velmora
