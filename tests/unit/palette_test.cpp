#include "palette.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <tuple>

namespace velmora {
namespace {

TEST(Palette, IndexesRunZeroToEighteenInOrder) {
  for (int i = 0; i < kColourCount; ++i) EXPECT_EQ(kPalette[i].index, i);
}

// A player tells the boxes apart by their captions' colours: no two alike.
TEST(Palette, DisplayColoursAreAllDifferent) {
  std::set<std::tuple<int, int, int>> seen;
  for (const ColourEntry& e : kPalette) {
    const Rgb c = e.display_colour;
    EXPECT_TRUE(seen.emplace(c.red, c.green, c.blue).second) << e.markup;
  }
}

// Markup names are typed into the game: lower-case ASCII, all different, and
// each caption starts with the name's English spelling.
TEST(Palette, MarkupNamesAreDistinctLowerCaseWordsMatchingTheCaptions) {
  std::set<std::string> seen;
  for (const ColourEntry& e : kPalette) {
    SCOPED_TRACE(e.markup);
    const std::string name = e.markup;
    ASSERT_FALSE(name.empty());
    for (char ch : name) EXPECT_TRUE(ch >= 'a' && ch <= 'z');
    EXPECT_TRUE(seen.insert(name).second);

    const std::wstring caption = e.caption;
    const std::size_t dash = caption.find(L" - ");
    ASSERT_NE(dash, std::wstring::npos);
    ASSERT_EQ(dash, name.size());
    for (std::size_t i = 0; i < dash; ++i) {
      const wchar_t lower = caption[i] >= L'A' && caption[i] <= L'Z' ? caption[i] + 32 : caption[i];
      EXPECT_EQ(lower, static_cast<wchar_t>(name[i]));
    }
    EXPECT_GT(caption.size(), dash + 3) << "no Chinese name";
  }
}

}  // namespace
}  // namespace velmora
