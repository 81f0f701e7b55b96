#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "input_method_keys.h"
#include "typing_plan.h"

namespace velmora {
namespace {

constexpr Keysym kHangulRomaja = 0xff36, kHangulHanja = 0xff34;

// (what the input method needs, the markup, the keysyms typed)
struct Case {
  const char* name;
  InputMethodTyping typing;
  std::u16string chars;
  std::vector<Keysym> keysyms;
};

TEST(InputMethodKeys, TheMarkupGoesPastEachInputMethodAsItNeeds) {
  const std::vector<Case> cases = {
      // No input method, or one in direct mode: the characters' own keysyms.
      {"none", {}, u"^red;", {'^', 'r', 'e', 'd', ';'}},
      // fcitx5 on: its own off key first, its on key last, taken in turn
      // with the markup's keys.
      {"fcitx5 on", FcitxActiveTyping(), u"^red;",
       {kHangulRomaja, '^', 'r', 'e', 'd', ';', kHangulHanja}},
      // IBus: each character as its Unicode keysym, never the Latin-1 one
      // that Pinyin reads.
      {"ibus", IBusTyping(), u"^violet;",
       {0x100005e, 0x1000076, 0x1000069, 0x100006f, 0x100006c, 0x1000065, 0x1000074,
        0x100003b}},
      // A character with no keysym stays so whatever the input method: the
      // plan then types nothing at all.
      {"ibus, no keysym", IBusTyping(), u"^\n;", {0x100005e, kNoSymbol, 0x100003b}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(KeysymsToType(c.chars, c.typing), c.keysyms) << c.name;
  }
}

}  // namespace
}  // namespace velmora
