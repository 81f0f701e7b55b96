#include <gtest/gtest.h>

#include <cstdint>

#include "key_mapping.h"

namespace velmora {
namespace {

struct KeysymCase {
  const char* name;
  std::uint32_t keysym;
  std::int32_t vk;
};

// Keysym values as X defines them; virtual keys as Windows does.
constexpr KeysymCase kCases[] = {
    {"Return", 0xff0d, 13},
    {"KP_Enter", 0xff8d, 13},
    // xdotool types "\n" as Linefeed: not Enter, or every typed line would
    // colour the next.
    {"Linefeed", 0xff0a, 0},
    {"ISO_Enter", 0xfe34, 0},
    {"a", 0x61, 0x41},
    {"z", 0x7a, 0x5a},
    {"A", 0x41, 0x41},
    {"0", 0x30, 0x30},
    {"9", 0x39, 0x39},
    {"space", 0x20, 0x20},
    {"semicolon", 0x3b, 0xba},
    {"asciicircum", 0x5e, 0},
    {"dead_circumflex", 0xfe52, 0},
    {"BackSpace", 0xff08, 0x08},
    {"Tab", 0xff09, 0x09},
    {"Escape", 0xff1b, 0x1b},
    {"Left", 0xff51, 0x25},
    {"Down", 0xff54, 0x28},
    {"Delete", 0xffff, 0x2e},
    {"F1", 0xffbe, 0x70},
    {"F12", 0xffc9, 0x7b},
    {"F24", 0xffd5, 0x87},
    {"KP_0", 0xffb0, 0x60},
    {"KP_9", 0xffb9, 0x69},
    {"KP_Add", 0xffab, 0x6b},
    {"Shift_L", 0xffe1, 0xa0},
    {"Control_R", 0xffe4, 0xa3},
    {"Alt_L", 0xffe9, 0xa4},
    {"Super_L", 0xffeb, 0x5b},
    {"NoSymbol", 0x0, 0},
    {"unicode e-acute", 0x010000e9, 0},
};

TEST(KeyMapping, KeysymsGiveTheirWindowsVirtualKeys) {
  for (const KeysymCase& c : kCases) {
    EXPECT_EQ(VirtualKeyForKeysym(c.keysym), c.vk) << c.name;
  }
}

TEST(KeyMapping, OnlyReturnAndKeypadEnterAreEnter) {
  // Every keysym below the keypad/function block and all of it: nothing but
  // the two Enter keys may ever come out as 13, or a typed character would
  // type the markup again.
  for (std::uint32_t keysym = 0; keysym <= 0xffff; ++keysym) {
    if (keysym == 0xff0d || keysym == 0xff8d) continue;
    ASSERT_NE(VirtualKeyForKeysym(keysym), 13) << std::hex << keysym;
  }
}

}  // namespace
}  // namespace velmora
