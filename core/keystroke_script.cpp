#include "keystroke_script.h"

#include "utf8.h"

namespace velmora {
namespace {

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
