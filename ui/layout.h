// Every control of the main window, in creation order (which is also the
// keyboard focus order), with places and sizes in twips.
#pragma once

#include <vector>

#include "palette.h"

namespace velmora {

enum class ControlKind { kFrame, kButton, kCheckBox, kPicture, kLinkLabel, kTextBox, kLabel };

// Control ids; the check box of palette index i is kIdCheck1 + i.
enum ControlId : int {
  kIdForm1 = 0,
  kIdFrame1 = 100,
  kIdCommand1 = 101,
  kIdCommand2 = 102,
  kIdCommand3 = 103,
  kIdImage1 = 104,
  kIdLabel1 = 111,
  kIdLabel2 = 112,
  kIdLabel3 = 113,
  kIdLabel4 = 114,
  kIdLabel5 = 115,
  kIdText1 = 116,
  kIdCheck1 = 200,
};

struct ControlRow {
  int id;
  const char* name;   // "Check1" for every box of the array
  ControlKind kind;
  int container;      // kIdForm1 or kIdFrame1
  int left, top;      // twips, relative to the container
  int width, height;  // twips
  const wchar_t* caption;
  bool visible;
  int palette_index;  // -1 unless a colour check box
  bool tab_stop;
};

// Form1's client area and back colour.
inline constexpr int kFormClientWidthTwips = 5640;
inline constexpr int kFormClientHeightTwips = 4920;
inline constexpr int kSysColorActiveBorder = 10;
inline constexpr wchar_t kFormCaption[] = L"Velmora";

// The link labels' text colour (blue) and font size; their face is 宋体.
inline constexpr Rgb kLinkColour{0x00, 0x00, 0xFF};
inline constexpr int kLinkFontPoints = 9;

// The table with the colour check boxes expanded from the palette.
const std::vector<ControlRow>& FormControls();
const ControlRow* FindControl(int id);

struct TwipsRect {
  int left, top, width, height;
};

// The control's place in Form1's client area (container offset added).
TwipsRect ClientRectTwips(const ControlRow& row);

// twips x dpi / 1440, rounded to the nearest pixel as MulDiv rounds.
int TwipsToPixels(int twips, int dpi);

struct PixelRect {
  int left, top, width, height;
};

// The control's place in Form1's client area in pixels at a DPI. A link
// label is sized to its caption (text_width x text_height, in the label's
// font): where a substitute font is wider than the one the layout was made
// for, the label grows rather than clip. Other controls keep their size.
PixelRect PlaceInPixels(const ControlRow& row, int dpi, int text_width, int text_height);

}  // namespace velmora
