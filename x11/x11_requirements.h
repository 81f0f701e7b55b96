// What the X backends need of the X server and cannot do without: XInput 2
// to see the keys, XTEST and its keyboard to type. None of it can appear or
// go away while the server runs, so it is asked once, at start.
#pragma once

typedef struct _XDisplay Display;

namespace velmora {

enum class X11Requirement { kNone, kXInput2, kXTest, kXTestKeyboard };

bool HasXInput2(Display* display, int* opcode);
bool HasXTest(Display* display);
// The XInput id of the slave keyboard XTEST types through, -1 if none: its
// map, not the core map, translates what XTEST sends (the core map follows
// whichever keyboard was used last).
int FindXTestKeyboard(Display* display);

// The first requirement the server lacks, in the order above; kNone when it
// has them all.
X11Requirement FindMissingRequirement(Display* display);

}  // namespace velmora
