#include "palette.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <set>
#include <string>

namespace velmora {
namespace {

TEST(Palette, IndexesRunZeroToEighteenInOrder) {
  for (int i = 0; i < kColourCount; ++i) EXPECT_EQ(kPalette[i].index, i);
}

// The display colours as #RRGGBB.
TEST(Palette, DisplayColoursAgreeWithTheirRgbValues) {
  struct Case { const char* markup; const char* rgb; };
  const Case cases[kColourCount] = {
      {"red", "#FF0000"},         {"orange", "#FF5A00"},      {"yellow", "#FFFF00"},
      {"green", "#008000"},       {"blue", "#0000FF"},        {"indigo", "#4B0082"},
      {"violet", "#EE82EE"},      {"black", "#000000"},       {"white", "#FFFFFF"},
      {"magenta", "#FF00FF"},     {"darkmagenta", "#8B008B"}, {"cyan", "#00FFFF"},
      {"darkcyan", "#008B8B"},    {"cornflowerblue", "#6495ED"}, {"gray", "#808080"},
      {"lightgray", "#D3D3D3"},   {"darkgray", "#A9A9A9"},    {"darkgreen", "#006400"},
      {"pink", "#FFC0CB"},
  };
  for (int i = 0; i < kColourCount; ++i) {
    SCOPED_TRACE(cases[i].markup);
    ASSERT_STREQ(kPalette[i].markup, cases[i].markup);
    unsigned r = 0, g = 0, b = 0;
    ASSERT_EQ(std::sscanf(cases[i].rgb, "#%2x%2x%2x", &r, &g, &b), 3);
    const Rgb c = kPalette[i].display_colour;
    EXPECT_EQ(c.red, r);
    EXPECT_EQ(c.green, g);
    EXPECT_EQ(c.blue, b);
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
