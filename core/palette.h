// The 19 chat colours the game understands, with the place of each colour's
// check box in the main window.
#pragma once

#include <array>
#include <cstdint>

namespace velmora {

struct ColourEntry {
  int index;                    // also the index of the check box in Check1
  const char* markup;           // typed between ^ and ; in the chat
  const wchar_t* caption;       // English name, " - ", Chinese name
  std::uint32_t display_colour; // 0x00BBGGRR, as COLORREF stores it
  int left_twips;
  int top_twips;
  int width_twips;
  int height_twips;
};

inline constexpr int kColourCount = 19;

extern const std::array<ColourEntry, kColourCount> kPalette;

// Check box values; only exactly kChecked counts as chosen.
inline constexpr int kUnchecked = 0;
inline constexpr int kChecked = 1;

}  // namespace velmora
