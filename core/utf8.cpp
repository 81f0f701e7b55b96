#include "utf8.h"

namespace velmora {

std::size_t DecodeUtf8(std::string_view s, std::size_t pos, char32_t& out) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  const unsigned char lead = byte(pos);
  std::size_t length;
  char32_t min_value;
  if (lead < 0x80) {
    out = lead;
    return 1;
  } else if ((lead & 0xE0) == 0xC0) {
    length = 2; min_value = 0x80; out = lead & 0x1F;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3; min_value = 0x800; out = lead & 0x0F;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4; min_value = 0x10000; out = lead & 0x07;
  } else {
    return 0;
  }
  if (pos + length > s.size()) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(pos + i) & 0xC0) != 0x80) return 0;
    out = (out << 6) | (byte(pos + i) & 0x3F);
  }
  // Overlong forms, surrogates and values past U+10FFFF are not characters.
  if (out < min_value || out > 0x10FFFF || (out >= 0xD800 && out <= 0xDFFF)) return 0;
  return length;
}

void AppendUtf16(std::u16string& to, char32_t c) {
  if (c < 0x10000) {
    to.push_back(static_cast<char16_t>(c));
  } else {
    c -= 0x10000;
    to.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
    to.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
  }
}

}  // namespace velmora
