#include "requirements.h"

namespace velmora {

X11Requirement FirstMissing(const ServerHas& has) {
  if (!has.xinput2) return X11Requirement::kXInput2;
  if (!has.xtest) return X11Requirement::kXTest;
  if (!has.xkb) return X11Requirement::kXkb;
  if (!has.xtest_keyboard) return X11Requirement::kXTestKeyboard;
  return X11Requirement::kNone;
}

}  // namespace velmora
