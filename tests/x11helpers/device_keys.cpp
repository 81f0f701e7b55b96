// Keys on a keyboard device other than the one xdotool types on: a second
// master keyboard's XTEST slave, say, made with `xinput create-master`.
//
//   device_keys focus MASTER WINDOW   gives the master keyboard's focus to
//                                     the window
//   device_keys key SLAVE KEYSYM      presses and releases the key on the
//                                     slave keyboard, at the keycode its own
//                                     map gives the keysym
//
// Devices are named as `xinput list` names them. Exits 0 once the server
// has taken the request, 1 when it refused it or a name is unknown.
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XInput.h>
#include <X11/extensions/XInput2.h>
#include <X11/extensions/XTest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

namespace {

bool refused = false;

int NoteError(Display* /*display*/, XErrorEvent* /*error*/) {
  refused = true;
  return 0;
}

int DeviceNamed(Display* display, const char* name) {
  int count = 0;
  XIDeviceInfo* devices = XIQueryDevice(display, XIAllDevices, &count);
  int id = -1;
  for (int i = 0; i < count; ++i) {
    if (std::strcmp(devices[i].name, name) == 0) id = devices[i].deviceid;
  }
  XIFreeDeviceInfo(devices);
  return id;
}

// The first keycode the device's own map gives the keysym at level 1.
int KeycodeOn(Display* display, int device, KeySym keysym) {
  XkbDescPtr xkb = XkbGetMap(display, XkbKeySymsMask, static_cast<unsigned>(device));
  if (xkb == nullptr) return 0;
  int found = 0;
  for (int keycode = xkb->min_key_code; keycode <= xkb->max_key_code && found == 0; ++keycode) {
    if (XkbKeyNumSyms(xkb, keycode) > 0 && XkbKeySymEntry(xkb, keycode, 0, 0) == keysym) {
      found = keycode;
    }
  }
  XkbFreeKeyboard(xkb, 0, True);
  return found;
}

bool PressAndRelease(Display* display, int device, const char* keysym_name) {
  const KeySym keysym = XStringToKeysym(keysym_name);
  const int keycode = keysym == NoSymbol ? 0 : KeycodeOn(display, device, keysym);
  if (keycode == 0) {
    std::fprintf(stderr, "device_keys: no key gives %s\n", keysym_name);
    return false;
  }
  XDevice* opened = XOpenDevice(display, static_cast<XID>(device));
  XSync(display, False);
  if (opened == nullptr || refused) return false;
  for (const bool press : {true, false}) {
    XTestFakeDeviceKeyEvent(display, opened, static_cast<unsigned>(keycode), press ? True : False, nullptr, 0,
                            CurrentTime);
  }
  XCloseDevice(display, opened);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4 || (std::strcmp(argv[1], "focus") != 0 && std::strcmp(argv[1], "key") != 0)) {
    std::fprintf(stderr, "usage: device_keys focus MASTER WINDOW | key SLAVE KEYSYM\n");
    return 2;
  }
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "device_keys: cannot open the display\n");
    return 1;
  }
  XSetErrorHandler(NoteError);
  const int device = DeviceNamed(display, argv[2]);
  if (device < 0) {
    std::fprintf(stderr, "device_keys: no device named %s\n", argv[2]);
    return 1;
  }
  bool sent = true;
  if (std::strcmp(argv[1], "focus") == 0) {
    XISetFocus(display, device, static_cast<Window>(std::strtoul(argv[3], nullptr, 0)),
               CurrentTime);
  } else {
    sent = PressAndRelease(display, device, argv[3]);
  }
  XSync(display, False);
  const bool ok = sent && !refused;
  XCloseDisplay(display);
  return ok ? 0 : 1;
}
