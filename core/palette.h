// The 19 chat colours the game understands: the name typed into the chat,
// the caption and the colour it is shown in. Where each box sits is the
// window's business (ui/layout), and each platform turns the neutral colour
// into its own format.
#pragma once

#include <array>
#include <cstdint>

namespace velmora {

// A colour as red, green and blue, each 0-255.
struct Rgb {
  std::uint8_t red;
  std::uint8_t green;
  std::uint8_t blue;
};

struct ColourEntry {
  int index;                // also the index of the check box in Check1
  const char* markup;       // typed between ^ and ; in the chat
  const wchar_t* caption;   // English name, " - ", Chinese name
  Rgb display_colour;       // the caption's text colour
};

inline constexpr int kColourCount = 19;

extern const std::array<ColourEntry, kColourCount> kPalette;

// Check box values; only exactly kChecked counts as chosen.
inline constexpr int kUnchecked = 0;
inline constexpr int kChecked = 1;

}  // namespace velmora
