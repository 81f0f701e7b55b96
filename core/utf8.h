// UTF-8 to UTF-16, one character at a time: the keystroke scripts and the
// window titles of the X11 build both arrive as UTF-8 and are used as
// UTF-16 units, as on Windows.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace velmora {

// Decodes one UTF-8 sequence at `pos`; returns its length, 0 when invalid
// (overlong, a surrogate, past U+10FFFF, cut short or a stray byte).
std::size_t DecodeUtf8(std::string_view s, std::size_t pos, char32_t& out);

// Appends c as one UTF-16 unit, or two (a surrogate pair) beyond U+FFFF.
void AppendUtf16(std::u16string& to, char32_t c);

}  // namespace velmora
