/*
 * Probes the X server for XInput 2, XTEST and an XTEST slave keyboard; FindMissingRequirement runs
 * these checks in that order and stops at the first that fails. Each probe is a separate query on
 * the given display and shares no state with the others.
 */
#include "x11_requirements.h"

#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>
#include <X11/extensions/XTest.h>

#include <cstring>

namespace velmora {

bool HasXInput2(Display* display, int* opcode) {
  int event_base = 0;
  int error_base = 0;
  if (!XQueryExtension(display, "XInputExtension", opcode, &event_base, &error_base)) {
    return false;
  }
  // These are the version this client supports on input, and XIQueryVersion overwrites them with
  // the server's version.
  int major = 2;
  int minor = 0;
  return XIQueryVersion(display, &major, &minor) == Success && major >= 2;
}

bool HasXTest(Display* display) {
  int event_base = 0;
  int error_base = 0;
  int major = 0;
  int minor = 0;
  return XTestQueryExtension(display, &event_base, &error_base, &major, &minor) != False;
}

int FindXTestKeyboard(Display* display) {
  int count = 0;
  XIDeviceInfo* devices = XIQueryDevice(display, XIAllDevices, &count);
  if (devices == nullptr) return -1;
  int found = -1;
  // The loop stops at the first matching slave keyboard, so any later matches are ignored.
  for (int i = 0; i < count && found < 0; ++i) {
    if (devices[i].use == XISlaveKeyboard && devices[i].name != nullptr &&
        std::strstr(devices[i].name, "XTEST") != nullptr) {
      found = devices[i].deviceid;
    }
  }
  XIFreeDeviceInfo(devices);
  return found;
}

X11Requirement FindMissingRequirement(Display* display) {
  int opcode = 0;
  // Only the success of this check matters here, so the opcode it returns is discarded.
  if (!HasXInput2(display, &opcode)) return X11Requirement::kXInput2;
  if (!HasXTest(display)) return X11Requirement::kXTest;
  if (FindXTestKeyboard(display) < 0) return X11Requirement::kXTestKeyboard;
  return X11Requirement::kNone;
}

}  // namespace velmora
