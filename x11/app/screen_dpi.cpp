#include "screen_dpi.h"

#include <QByteArray>
#include <QtGlobal>
#include <X11/Xlib.h>

#include <cmath>
#include <cstdlib>

namespace velmora {
namespace {

constexpr double kMillimetresPerInch = 25.4;

// Outside these the figure is a misreport, not a screen.
bool Plausible(double dpi) { return dpi >= 48 && dpi <= 480; }

}  // namespace

int ChooseDpi(const char* xft_dpi, int width_pixels, int width_mm) {
  if (xft_dpi != nullptr) {
    char* end = nullptr;
    const double dpi = std::strtod(xft_dpi, &end);
    if (end != xft_dpi && Plausible(dpi)) return static_cast<int>(std::lround(dpi));
  }
  if (width_mm > 0) {
    const double dpi = width_pixels * kMillimetresPerInch / width_mm;
    if (Plausible(dpi)) return static_cast<int>(std::lround(dpi));
  }
  return kDefaultDpi;
}

void LeaveScalingToTheWindow() {
  if (qEnvironmentVariableIsEmpty("QT_ENABLE_HIGHDPI_SCALING")) {
    qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
  }
}

int XScreenDpi(Display* display) {
  if (!display) return kDefaultDpi;
  const int screen = DefaultScreen(display);
  return ChooseDpi(XGetDefault(display, "Xft", "dpi"), DisplayWidth(display, screen),
                   DisplayWidthMM(display, screen));
}

}  // namespace velmora
