#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "community_links.h"
#include "help_text.h"
#include "layout.h"
#include "palette.h"

namespace velmora {
namespace {

TEST(TwipsToPixels, ScalesByDpiOverFourteenFortyRounded) {
  struct Case { int twips, dpi, pixels; };
  const Case cases[] = {
      {15, 96, 1},     {5640, 96, 376}, {4920, 96, 328}, {255, 96, 17},
      {5640, 144, 564}, {255, 144, 26}, {100, 144, 10}, {5640, 192, 752},
      {255, 120, 21},  {0, 144, 0},     {7, 96, 0},     {8, 96, 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TwipsToPixels(c.twips, c.dpi), c.pixels) << c.twips << " twips at " << c.dpi;
  }
}

// Creation order is the focus order: Command1, Command2, the boxes in index
// order, then Command3, and nothing else takes the focus.
TEST(FormLayout, TabStopsRunInTheFocusOrder) {
  std::vector<int> tab_order;
  for (const ControlRow& row : FormControls()) {
    if (row.tab_stop) tab_order.push_back(row.id);
  }
  std::vector<int> expected = {kIdCommand1, kIdCommand2};
  for (int i = 0; i < kColourCount; ++i) expected.push_back(kIdCheck1 + i);
  expected.push_back(kIdCommand3);
  EXPECT_EQ(tab_order, expected);
}

TEST(FormLayout, CheckBoxesTakeCaptionAndPlaceFromThePaletteInsideTheFrame) {
  int boxes = 0;
  for (const ControlRow& row : FormControls()) {
    if (row.kind != ControlKind::kCheckBox) continue;
    const ColourEntry& colour = kPalette[static_cast<std::size_t>(boxes)];
    EXPECT_EQ(row.id, kIdCheck1 + boxes);
    EXPECT_EQ(row.palette_index, boxes);
    EXPECT_EQ(std::wstring(row.caption), colour.caption);
    EXPECT_EQ(row.container, kIdFrame1);
    ++boxes;
  }
  EXPECT_EQ(boxes, kColourCount);
}

// Two columns inside Frame1: boxes 0-9 at 240 twips, 10-18 at 2880; each
// column's rows start at 360 and step by 360; every box is 255 twips high.
TEST(FormLayout, CheckBoxesFollowTheTwoColumnLayout) {
  for (int i = 0; i < kColourCount; ++i) {
    SCOPED_TRACE(i);
    const ControlRow* row = FindControl(kIdCheck1 + i);
    ASSERT_NE(row, nullptr);
    const TwipsRect r = ClientRectTwips(*row);
    const bool left_column = i <= 9;
    const int line = left_column ? i : i - 10;
    EXPECT_EQ(r.left, left_column ? 240 : 2880);
    EXPECT_EQ(r.top, 360 + 360 * line);
    EXPECT_EQ(r.height, 255);
    EXPECT_EQ(r.width % 15, 0) << "not a whole pixel at 96 DPI";
  }
}

TEST(FormLayout, NoTwoCheckBoxesOverlap) {
  for (int i = 0; i < kColourCount; ++i) {
    for (int j = i + 1; j < kColourCount; ++j) {
      const TwipsRect a = ClientRectTwips(*FindControl(kIdCheck1 + i));
      const TwipsRect b = ClientRectTwips(*FindControl(kIdCheck1 + j));
      const bool apart = a.left + a.width <= b.left || b.left + b.width <= a.left ||
                         a.top + a.height <= b.top || b.top + b.height <= a.top;
      EXPECT_TRUE(apart) << i << " overlaps " << j;
    }
  }
}

TEST(FormLayout, IdsAreUniqueAndOnlyTheStorageIsHidden) {
  std::set<int> ids;
  for (const ControlRow& row : FormControls()) {
    EXPECT_TRUE(ids.insert(row.id).second) << row.name;
    const bool storage = row.id == kIdText1 || row.id == kIdLabel5;
    EXPECT_EQ(row.visible, !storage) << row.name;
    EXPECT_NE(row.id, 1) << "IDOK would be clicked by Enter";
    EXPECT_NE(row.id, 2) << "IDCANCEL would be clicked by Escape";
  }
  EXPECT_EQ(ids.size(), 11u + kColourCount);
  // The frame is created last so that it lies beneath what it frames.
  EXPECT_EQ(FormControls().back().id, kIdFrame1);
}

// What a player relies on in the help box rather than its wording: lines
// broken as both message boxes break them (CR LF, none after the last
// line), its three parts apart (how to use, the chat groups, the game's
// setting to change), and that setting's edit spelled as the game's config
// file writes it, so that Ctrl+F finds it and the change can be typed as it
// stands.
TEST(HelpMessage, BreaksItsPartsAndSpellsTheSettingAsTheConfigFileDoes) {
  const std::wstring text = HelpMessageText();
  ASSERT_FALSE(text.empty());
  std::wstring without_breaks;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text.compare(i, 2, L"\r\n") == 0) {
      ++i;
    } else {
      without_breaks += text[i];
    }
  }
  EXPECT_EQ(without_breaks.find_first_of(L"\r\n"), std::wstring::npos) << "a CR or LF alone";
  EXPECT_NE(text.back(), L'\n') << "a break after the last line";

  std::vector<std::wstring> parts;
  std::size_t start = 0;
  for (std::size_t at; (at = text.find(L"\r\n\r\n", start)) != std::wstring::npos; start = at + 4) {
    parts.push_back(text.substr(start, at - start));
  }
  parts.push_back(text.substr(start));
  ASSERT_EQ(parts.size(), 3u);
  for (const std::wstring& part : parts) EXPECT_FALSE(part.empty());
  EXPECT_EQ(parts[1].find(L"\r\n"), std::wstring::npos) << "the chat groups on one line";

  const std::wstring& setup = parts[2];
  EXPECT_NE(setup.find(L"starbound.config"), std::wstring::npos);
  EXPECT_NE(setup.find(L"\"ChatStop\""), std::wstring::npos);
  const std::size_t from = setup.find(L"\"value\" : \"Esc\"");
  const std::size_t to = setup.find(L"\"value\" : \"\"");
  ASSERT_NE(from, std::wstring::npos);
  ASSERT_NE(to, std::wstring::npos);
  EXPECT_LT(from, to) << "the edit goes from Esc to nothing";
}

// A link label grows to its caption where the font draws it wider or taller
// than the layout; it never shrinks, and no other control is fitted.
TEST(FormLayout, OnlyLinkLabelsAreFittedToTheirCaption) {
  struct Case { int id, dpi, text_width, text_height; PixelRect place; };
  const Case cases[] = {
      // Label1: 100, 4680, 1170 x 180 twips.
      {kIdLabel1, 96, 60, 10, {7, 312, 78, 12}},
      {kIdLabel1, 96, 95, 14, {7, 312, 95, 14}},
      {kIdLabel1, 144, 95, 14, {10, 468, 117, 18}},
      {kIdLabel4, 96, 100, 12, {295, 312, 100, 12}},
      // Command1 in Frame1: 240, 4080, 975 x 375 twips.
      {kIdCommand1, 96, 500, 50, {16, 272, 65, 25}},
      {kIdCheck1 + 5, 96, 400, 40, {16, 144, 153, 17}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    const PixelRect place = PlaceInPixels(*FindControl(c.id), c.dpi, c.text_width, c.text_height);
    EXPECT_EQ(place.left, c.place.left);
    EXPECT_EQ(place.top, c.place.top);
    EXPECT_EQ(place.width, c.place.width);
    EXPECT_EQ(place.height, c.place.height);
  }
}

// The address is quoted as it is, so a quote or white space in it would
// split the command line.
TEST(CommunityLinks, AddressesCannotBreakOutOfTheirQuotes) {
  for (const CommunityLink& link : kCommunityLinks) {
    for (const wchar_t* p = link.url; *p; ++p) {
      EXPECT_TRUE(*p > L' ' && *p < 0x7F && *p != L'"') << "character " << static_cast<int>(*p);
    }
  }
}

}  // namespace
}  // namespace velmora
