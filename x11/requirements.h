// What the X backends need of the server, and which of it is missing: asked
// once, when the program's connection opens, as an extension cannot come or
// go while the server runs.
#pragma once

namespace velmora {

// In the order it is asked; kNone when nothing is missing. kXDisplay, no X
// server to connect to, is found before any of the rest can be asked.
enum class X11Requirement { kNone, kXDisplay, kXInput2, kXTest, kXkb, kXTestKeyboard };

// What the server has, as the connection found it.
struct ServerHas {
  bool xinput2 = false;
  bool xtest = false;
  bool xkb = false;
  bool xtest_keyboard = false;
};

// The first requirement the server lacks.
X11Requirement FirstMissing(const ServerHas& has);

}  // namespace velmora
