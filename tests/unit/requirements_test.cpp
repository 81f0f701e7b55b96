#include <gtest/gtest.h>

#include "requirements.h"

namespace velmora {
namespace {

// Each thing the server lacks is named as itself, the first in the order
// asked when several are missing.
TEST(Requirements, TheFirstThingTheServerLacksIsNamed) {
  struct Case {
    const char* what;
    ServerHas has;
    X11Requirement missing;
  };
  const Case cases[] = {
      {"everything", {true, true, true, true}, X11Requirement::kNone},
      {"no XInput 2", {false, true, true, true}, X11Requirement::kXInput2},
      {"no XTEST", {true, false, true, true}, X11Requirement::kXTest},
      {"no XKB", {true, true, false, true}, X11Requirement::kXkb},
      {"no XTEST keyboard", {true, true, true, false}, X11Requirement::kXTestKeyboard},
      {"no XTEST and no XKB", {true, false, false, true}, X11Requirement::kXTest},
      {"nothing", {false, false, false, false}, X11Requirement::kXInput2},
  };
  for (const Case& c : cases) EXPECT_EQ(FirstMissing(c.has), c.missing) << c.what;
}

}  // namespace
}  // namespace velmora
