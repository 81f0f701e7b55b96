// Giving a top-level window the keyboard focus where no window manager does.
#pragma once

#include <cstdint>

namespace velmora {

// With a window manager, asking it (Qt's activateWindow) is the right way,
// and this does nothing. Without one, Qt sets the focus with the last
// server time it saw, which the server ignores when someone else took the
// focus since; this sets it outright.
void FocusWindowWithoutWindowManager(std::uintptr_t window);

}  // namespace velmora
