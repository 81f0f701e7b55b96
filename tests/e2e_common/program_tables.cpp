// Prints the program's own tables that the end-to-end tests compare the live
// windows with, as one JSON object, so that no test keeps a copy of them:
//   {"palette": [{"markup": "red", "rgb": [255, 0, 0]}, ...],
//    "help_text": "...", "keys_held_back_text": "..."}
#include <cstdio>
#include <string>

#include <nlohmann/json.hpp>

#include "help_text.h"
#include "keystroke_sender.h"
#include "palette.h"

namespace {

std::string Utf8(const std::wstring& text) {
  std::string out;
  for (const wchar_t wide : text) {
    const auto c = static_cast<char32_t>(wide);
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {  // the tables hold nothing beyond the Basic Multilingual Plane
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

}  // namespace

int main() {
  nlohmann::json palette = nlohmann::json::array();
  for (const velmora::ColourEntry& colour : velmora::kPalette) {
    const velmora::Rgb rgb = colour.display_colour;
    palette.push_back({{"markup", colour.markup}, {"rgb", {rgb.red, rgb.green, rgb.blue}}});
  }
  const nlohmann::json out = {
      {"palette", palette},
      {"help_text", Utf8(velmora::HelpMessageText())},
      {"keys_held_back_text", Utf8(velmora::kKeysHeldBackText)},
  };
  std::printf("%s\n", out.dump().c_str());
  return 0;
}
