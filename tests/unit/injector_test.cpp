/*
 * Tests two functions. `key_up` types the markup `{^}name{;}` only when Enter (13) is released and
 * a pick is stored, and never asks to wait. `ReadKeystrokeScript` turns a script into the UTF-16
 * characters to type, or gives an error and the byte offset where it starts. `FakeStorage` holds
 * the pick and counts how often it is read. `RecordingSender` keeps each script sent and its wait
 * flag.
 */
#include "injector.h"

#include <gtest/gtest.h>

#include "fakes.h"
#include "keystroke_script.h"
#include "palette.h"

namespace velmora {
namespace {

using testing::FakeStorage;
using testing::RecordingSender;

// The cases include an empty pick, line feed, zero, negative keys and 13+256=269, which must not
// be cut down to 13.
TEST(KeyUp, OnlyEnterWithAPickTypesTheMarkupWithoutWaiting) {
  struct Case { std::int32_t key; std::string pick; std::vector<std::string> typed; };
  const Case cases[] = {
      {13, "red", {"{^}red{;}"}},
      {13, "cornflowerblue", {"{^}cornflowerblue{;}"}},
      {13, "", {}},
      {10, "red", {}},   // line feed is not Enter
      {65, "red", {}},
      {0, "red", {}},
      {-13, "red", {}},
      {13 + 256, "red", {}},
      {231, "red", {}},  // VK_PACKET: the sender's own Unicode keystrokes
  };
  for (const Case& c : cases) {
    // Each case gets new fakes so that scripts and reads from earlier cases do not carry over.
    FakeStorage storage;
    storage.pick = c.pick;
    RecordingSender sender;
    key_up(c.key, storage, sender);
    EXPECT_EQ(sender.scripts, c.typed) << "key " << c.key << " pick '" << c.pick << "'";
    // When nothing was sent, `waits` is empty and this checks nothing.
    for (bool wait : sender.waits) EXPECT_FALSE(wait);
  }
}

TEST(KeyUp, OtherKeysDoNotEvenReadThePick) {
  FakeStorage storage;
  RecordingSender sender;
  key_up(65, storage, sender);
  // `key_up` must test the key before it reads storage, so `pick_reads` stays 0 for a key that is
  // not Enter.
  EXPECT_EQ(storage.pick_reads, 0);
}

TEST(KeyUp, TypedCharactersAreCaretNameSemicolon) {
  FakeStorage storage;
  storage.pick = "darkgreen";
  RecordingSender sender;
  key_up(kVkReturn, storage, sender);
  ASSERT_EQ(sender.scripts.size(), 1u);
  // Reading the sent script back shows that each brace pair quotes one character:
  // `{^}darkgreen{;}` gives `^darkgreen;`.
  const KeystrokeChars chars = ReadKeystrokeScript(sender.scripts[0]);
  ASSERT_TRUE(chars.ok());
  EXPECT_EQ(chars.chars, u"^darkgreen;");
}

// The Linux build binds ahead a key for every character of this script that
// the layout lacks: a character of some markup missing here would be bound
// only at the Enter, and one listed twice would waste a spare keycode.
TEST(KeyUp, EveryMarkupCharacterScriptHoldsEachCharacterOfEveryMarkupOnce) {
  const KeystrokeChars all = ReadKeystrokeScript(EveryMarkupCharacterScript());
  ASSERT_TRUE(all.ok());
  for (const ColourEntry& colour : kPalette) {
    const KeystrokeChars markup = ReadKeystrokeScript(MarkupScript(colour.markup));
    ASSERT_TRUE(markup.ok());
    for (char16_t c : markup.chars) {
      EXPECT_NE(all.chars.find(c), std::u16string::npos) << colour.markup;
    }
  }
  // `find` returns the first match, so it equals i only when no earlier copy of the character
  // exists.
  for (std::size_t i = 0; i < all.chars.size(); ++i) {
    EXPECT_EQ(all.chars.find(all.chars[i]), i) << "listed twice";
  }
}

TEST(KeystrokeScript, ReadsGoodScripts) {
  struct Case { std::string script; std::u16string chars; };
  const Case cases[] = {
      {"{^}red{;}", u"^red;"},
      {"", u""},
      {"abc", u"abc"},
      {"^;", u"^;"},
      {"{{}{}}", u"{}"},
      {"{}}x", u"}x"},
      {"a}b", u"a}b"},
      {"{\xE7\xBA\xA2}", u"\u7EA2"},                 // 红 inside braces
      {"\xE7\xBA\xAF\xE7\xBA\xA2", u"\u7EAF\u7EA2"},  // 纯红
      {"\xF0\x9F\x98\x80", u"\U0001F600"},            // a surrogate pair
  };
  // A brace pair can quote a brace (`{{}{}}` gives `{}`), and a `}` outside braces is typed as it
  // is. Four-byte UTF-8 becomes two UTF-16 units.
  for (const Case& c : cases) {
    const KeystrokeChars got = ReadKeystrokeScript(c.script);
    EXPECT_TRUE(got.ok()) << c.script << ": " << DescribeScriptError(got.error);
    EXPECT_EQ(got.chars, c.chars) << c.script;
  }
}

TEST(KeystrokeScript, RejectsMalformedScriptsWithNothingToType) {
  struct Case { std::string script; ScriptError error; std::size_t offset; };
  const Case cases[] = {
      {"{", ScriptError::kUnclosedBrace, 0},
      {"red{^", ScriptError::kUnclosedBrace, 3},
      {"{}", ScriptError::kEmptyBraces, 0},
      {"ab{}c", ScriptError::kEmptyBraces, 2},
      {"{^;}", ScriptError::kMoreThanOneCharacter, 0},
      {"{ENTER}", ScriptError::kMoreThanOneCharacter, 0},
      {"\xFF", ScriptError::kInvalidUtf8, 0},
      {"a\xE7\xBA", ScriptError::kInvalidUtf8, 1},      // cut short
      {"\xC0\xAF", ScriptError::kInvalidUtf8, 0},       // overlong '/'
      {"\xED\xA0\x80", ScriptError::kInvalidUtf8, 0},   // a lone surrogate
      {"{\xFF}", ScriptError::kInvalidUtf8, 1},
  };
  // The offset is the byte where the fault starts: in `red{^` the open brace is at 3, and in
  // `a\xE7\xBA` the cut sequence starts at 1.
  for (const Case& c : cases) {
    const KeystrokeChars got = ReadKeystrokeScript(c.script);
    EXPECT_EQ(got.error, c.error) << c.script;
    EXPECT_EQ(got.error_offset, c.offset) << c.script;
    // A failed read gives no characters, so part of a script is never typed.
    EXPECT_TRUE(got.chars.empty()) << c.script;
    EXPECT_FALSE(got.ok());
  }
}

}  // namespace
}  // namespace velmora
