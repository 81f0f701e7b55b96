// Types the chat colour markup for the current pick when Enter is released.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "keystroke_sender.h"
#include "picker.h"

namespace velmora {

inline constexpr std::int32_t kVkReturn = 13;

// "{^}" + pick + "{;}": the braces keep ^ from being read as Ctrl.
std::string MarkupScript(std::string_view pick);

// A keystroke script holding, once each, every character that some markup
// of the palette can hold: the caret, the semicolon and the names' letters.
std::string EveryMarkupCharacterScript();

// Runs for every key release the hook sees. Keys other than Enter return
// before anything is read or allocated.
void key_up(std::int32_t key, const PickerStorage& storage, KeystrokeSender& sender);

}  // namespace velmora
