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
      {"fcitx5 on", FcitxActiveTyping(kHangulRomaja, kHangulHanja), u"^red;",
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

// fcitx5's own off and on keys as the player set them in its settings.
TEST(InputMethodKeys, FcitxSwitchKeysAreThePlayersOwn) {
  const char* const kMuhenkanHenkan =
      "[Hotkey]\nEnumerateWithTriggerKeys=True\n\n[Hotkey/TriggerKeys]\n0=Control+space\n\n"
      "[Hotkey/ActivateKeys]\n0=Control+Henkan_Mode\n1=Henkan_Mode\n\n"
      "[Hotkey/DeactivateKeys]\n0=Muhenkan\n\n[Behavior]\nActiveByDefault=False\n";
  struct Case {
    const char* what;
    std::string config;
    std::string off, on;
  } cases[] = {
      {"no settings file: fcitx5's defaults", "", "Hangul_Romaja", "Hangul_Hanja"},
      {"lists not in the file: fcitx5's defaults", "[Behavior]\nShareInputState=No\n",
       "Hangul_Romaja", "Hangul_Hanja"},
      {"the player's keys, the first alone", kMuhenkanHenkan, "Muhenkan", "Henkan_Mode"},
      {"lists emptied: a trigger key alone toggles",
       "[Hotkey/TriggerKeys]\n0=Control+space\n1=Zenkaku_Hankaku\n[Hotkey/ActivateKeys]\n"
       "[Hotkey/DeactivateKeys]\n",
       "Zenkaku_Hankaku", "Zenkaku_Hankaku"},
      {"only keys with modifiers", "[Hotkey/TriggerKeys]\n0=Control+space\n[Hotkey/ActivateKeys]\n"
       "0=Super+F1\n[Hotkey/DeactivateKeys]\n0=Super+F2\n", "", ""},
      {"comments and spaces", "# keys\r\n[Hotkey/DeactivateKeys]\r\n 0 = F11 \r\n", "F11",
       "Hangul_Hanja"},
  };
  for (const Case& c : cases) {
    const FcitxSwitchKeys keys = ReadFcitxSwitchKeys(c.config);
    EXPECT_EQ(keys.off, c.off) << c.what;
    EXPECT_EQ(keys.on, c.on) << c.what;
  }
}

}  // namespace
}  // namespace velmora
