// What Velmora needs of the desktop session before its window appears, and
// what it tells the player when the session cannot give it.
#pragma once

#include "x11_requirements.h"

class QWidget;

namespace velmora {

// Velmora's window is an X window in every session, a Wayland one too
// (through XWayland); see the definition for why. Call before QApplication.
void PutTheWindowOnTheXServer();

// Whether $DISPLAY names an X server that lets us in.
bool HasXDisplay();

// With no X display Velmora cannot work: says so on standard error and, when
// the session is a Wayland one without XWayland, in a message box shown
// through the compositor. Returns the program's exit code.
int ReportNoXDisplay(int argc, char** argv);

// The requirement the X server lacks (kNone when it has them all), asked on
// a connection of its own; kNone without a display.
X11Requirement MissingX11Requirement();

// Says what is missing on standard error and in a modal box over `owner`.
void ReportMissingRequirement(X11Requirement missing, QWidget* owner);

}  // namespace velmora
