#include "layout.h"

#include <cstdint>

#include "palette.h"

namespace velmora {
namespace {

constexpr int kNoPalette = -1;
constexpr int kFromPalette = -2;

// One row per control, in creation order: the buttons and the boxes first so
// that Tab walks Command1, Command2, Check1(0-18), Command3; the frame last so
// that it lies beneath everything it frames.
const ControlRow kFormLayout[] = {
    {kIdCommand1, "Command1", ControlKind::kButton, kIdFrame1, 240, 4080, 975, 375, L"全选", true, kNoPalette, true},
    {kIdCommand2, "Command2", ControlKind::kButton, kIdFrame1, 1440, 4080, 975, 375, L"全不选", true, kNoPalette, true},
    {kIdCheck1, "Check1", ControlKind::kCheckBox, kIdFrame1, 0, 0, 0, 0, nullptr, true, kFromPalette, true},
    {kIdCommand3, "Command3", ControlKind::kButton, kIdFrame1, 5400, 120, 255, 300, L"?", true, kNoPalette, true},
    {kIdImage1, "Image1", ControlKind::kPicture, kIdFrame1, 3000, 3720, 2625, 900, L"", true, kNoPalette, false},
    {kIdLabel1, "Label1", ControlKind::kLinkLabel, kIdForm1, 100, 4680, 1170, 180, L"Starbound贴吧", true, kNoPalette, false},
    {kIdLabel2, "Label2", ControlKind::kLinkLabel, kIdForm1, 1540, 4680, 1440, 180, L"星界边境中文论坛", true, kNoPalette, false},
    {kIdLabel3, "Label3", ControlKind::kLinkLabel, kIdForm1, 3220, 4680, 990, 180, L"3DMGAME论坛", true, kNoPalette, false},
    {kIdLabel4, "Label4", ControlKind::kLinkLabel, kIdForm1, 4420, 4680, 1170, 180, L"Starbound部落", true, kNoPalette, false},
    {kIdText1, "Text1", ControlKind::kTextBox, kIdForm1, 0, 0, 0, 0, L"", false, kNoPalette, false},
    {kIdLabel5, "Label5", ControlKind::kLabel, kIdForm1, 0, 0, 0, 0, L"", false, kNoPalette, false},
    {kIdFrame1, "Frame1", ControlKind::kFrame, kIdForm1, 0, 0, 5655, 4575, L"By Quorrin", true, kNoPalette, false},
};

// Where each colour's check box sits in Frame1, by palette index: left
// column 0-9 at 240 twips, right column 10-18 at 2880, rows every 360 twips
// from 360. Widths fit each caption in the 9-point Chinese UI font.
const TwipsRect kCheckBoxPlaces[kColourCount] = {
    {240, 360, 1335, 255},  {240, 720, 1575, 255},  {240, 1080, 1575, 255},
    {240, 1440, 1455, 255}, {240, 1800, 1335, 255}, {240, 2160, 2295, 255},
    {240, 2520, 1815, 255}, {240, 2880, 1455, 255}, {240, 3240, 1455, 255},
    {240, 3600, 2895, 255}, {2880, 360, 2175, 255}, {2880, 720, 1455, 255},
    {2880, 1080, 1935, 255}, {2880, 1440, 2655, 255}, {2880, 1800, 1455, 255},
    {2880, 2160, 2055, 255}, {2880, 2520, 1935, 255}, {2880, 2880, 2055, 255},
    {2880, 3240, 1335, 255},
};

std::vector<ControlRow> ExpandLayout() {
  std::vector<ControlRow> controls;
  for (const ControlRow& row : kFormLayout) {
    if (row.palette_index != kFromPalette) {
      controls.push_back(row);
      continue;
    }
    for (const ColourEntry& colour : kPalette) {
      ControlRow box = row;
      box.id = kIdCheck1 + colour.index;
      const TwipsRect& place = kCheckBoxPlaces[colour.index];
      box.left = place.left;
      box.top = place.top;
      box.width = place.width;
      box.height = place.height;
      box.caption = colour.caption;
      box.palette_index = colour.index;
      controls.push_back(box);
    }
  }
  return controls;
}

}  // namespace

const std::vector<ControlRow>& FormControls() {
  static const std::vector<ControlRow> controls = ExpandLayout();
  return controls;
}

const ControlRow* FindControl(int id) {
  for (const ControlRow& row : FormControls()) {
    if (row.id == id) return &row;
  }
  return nullptr;
}

TwipsRect ClientRectTwips(const ControlRow& row) {
  TwipsRect rect{row.left, row.top, row.width, row.height};
  if (row.container != kIdForm1) {
    if (const ControlRow* container = FindControl(row.container)) {
      const TwipsRect outer = ClientRectTwips(*container);
      rect.left += outer.left;
      rect.top += outer.top;
    }
  }
  return rect;
}

int TwipsToPixels(int twips, int dpi) {
  const std::int64_t product = static_cast<std::int64_t>(twips) * dpi;
  const std::int64_t half = product >= 0 ? 720 : -720;
  return static_cast<int>((product + half) / 1440);
}

PixelRect PlaceInPixels(const ControlRow& row, int dpi, int text_width, int text_height) {
  const TwipsRect twips = ClientRectTwips(row);
  PixelRect place{TwipsToPixels(twips.left, dpi), TwipsToPixels(twips.top, dpi),
                  TwipsToPixels(twips.width, dpi), TwipsToPixels(twips.height, dpi)};
  if (row.kind == ControlKind::kLinkLabel) {
    if (text_width > place.width) place.width = text_width;
    if (text_height > place.height) place.height = text_height;
  }
  return place;
}

}  // namespace velmora
