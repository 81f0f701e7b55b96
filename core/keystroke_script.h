// Keystroke scripts: "{c}" types the character c literally (so "{^}" is a
// caret rather than the Ctrl modifier), every other character types itself.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace velmora {

enum class ScriptError {
  kNone,
  kUnclosedBrace,         // "{" or "{x" at the end of the script
  kEmptyBraces,           // "{}" not followed by a second "}"
  kMoreThanOneCharacter,  // "{ab}"
  kInvalidUtf8,
};

struct KeystrokeChars {
  std::u16string chars;  // UTF-16 code units, in typing order
  ScriptError error = ScriptError::kNone;
  std::size_t error_offset = 0;  // byte offset into the script

  bool ok() const { return error == ScriptError::kNone; }
};

// Reads a UTF-8 script. On error the characters are empty: a script that is
// only partly understood must not be half typed.
KeystrokeChars ReadKeystrokeScript(std::string_view script);

const char* DescribeScriptError(ScriptError error);

}  // namespace velmora
