// What Velmora needs of the desktop session before its window appears, and
// what it tells the player when the session cannot give it.
#pragma once

#include <string>

#include "x11_connection.h"

namespace velmora {

// Velmora's window is an X window in every session, a Wayland one too
// (through XWayland); see the definition for why. Call before QApplication.
void SetQtPlatformToXcb();

// With no X display Velmora cannot work: says so on standard error and, when
// the session is a Wayland one without XWayland, in a message box shown
// through the compositor. Returns the program's exit code.
int ReportNoXDisplay(int argc, char** argv);

// Makes one XTEST input that changes nothing (the pointer moved by 0, 0).
// Where XWayland hands XTEST input to the compositor through libei, the
// first XTEST input of a program may ask the player (GNOME's "Remote
// Desktop" window, KWin's "Remote Control" one) and is held until answered:
// this makes that question come as Velmora starts, beside its window, not on
// the first Enter in the game, where the markup would wait behind it.
// Elsewhere it is a no-op.
void AskForInputConsentNow(Display* display);

// Says what is missing on standard error; returns what the player is told
// (Form1Behaviour::Tell).
std::wstring ReportMissingRequirement(X11Requirement missing);

}  // namespace velmora
