#include "keystroke_script.h"

namespace velmora {
namespace {

// Decodes one UTF-8 sequence at `pos`; returns its length, 0 when invalid.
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

KeystrokeChars Failure(ScriptError error, std::size_t offset) {
  KeystrokeChars result;
  result.error = error;
  result.error_offset = offset;
  return result;
}

}  // namespace

KeystrokeChars ReadKeystrokeScript(std::string_view script) {
  KeystrokeChars result;
  std::size_t pos = 0;
  while (pos < script.size()) {
    char32_t c;
    if (script[pos] != '{') {
      const std::size_t length = DecodeUtf8(script, pos, c);
      if (length == 0) return Failure(ScriptError::kInvalidUtf8, pos);
      AppendUtf16(result.chars, c);
      pos += length;
      continue;
    }
    const std::size_t open = pos++;
    if (pos == script.size()) return Failure(ScriptError::kUnclosedBrace, open);
    const std::size_t length = DecodeUtf8(script, pos, c);
    if (length == 0) return Failure(ScriptError::kInvalidUtf8, pos);
    pos += length;
    // "{}}" is a literal closing brace; "{}" alone holds nothing.
    if (c == U'}' && (pos == script.size() || script[pos] != '}')) {
      return Failure(ScriptError::kEmptyBraces, open);
    }
    if (pos == script.size()) return Failure(ScriptError::kUnclosedBrace, open);
    if (script[pos] != '}') return Failure(ScriptError::kMoreThanOneCharacter, open);
    ++pos;
    AppendUtf16(result.chars, c);
  }
  return result;
}

const char* DescribeScriptError(ScriptError error) {
  switch (error) {
    case ScriptError::kNone: return "no error";
    case ScriptError::kUnclosedBrace: return "brace not closed";
    case ScriptError::kEmptyBraces: return "braces hold no character";
    case ScriptError::kMoreThanOneCharacter: return "braces hold more than one character";
    case ScriptError::kInvalidUtf8: return "text is not valid UTF-8";
  }
  return "unknown error";
}

}  // namespace velmora
