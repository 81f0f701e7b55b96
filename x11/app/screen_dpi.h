// The X screen's dots per inch, which the window scales its layout to.
#pragma once

typedef struct _XDisplay Display;

namespace velmora {

inline constexpr int kDefaultDpi = 96;

// The desktop's Xft.dpi setting where it has one (desktops set it from
// their scaling option), else the X screen's own resolution; kDefaultDpi
// without a display (null).
int XScreenDpi(Display* display);

// The window scales its layout from twips to the screen's DPI itself, as the
// Windows build does, so both put every control on the same pixel; Qt's own
// scaling on top would scale it twice. Call before the QApplication exists.
void LeaveScalingToTheWindow();

// The choice itself: xft_dpi as the resource holds it (null if unset), and
// the screen's width in pixels and millimetres.
int ChooseDpi(const char* xft_dpi, int width_pixels, int width_mm);

}  // namespace velmora
