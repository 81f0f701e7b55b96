#include "text_storage.h"

namespace velmora {
namespace {

void WriteIfChanged(TextControl& control, std::string& held, const std::string& text) {
  if (held == text) return;
  control.SetText(text);
  // Assigned after the write: a write that throws leaves the old text held,
  // so the next tick tries again.
  held.assign(text);
}

}  // namespace

TextControlStorage::TextControlStorage(TextControl& text1, TextControl& label5)
    : text1_(text1), label5_(label5) {
  // Room for the longest texts from the start, so later ticks never allocate.
  joined_list_.reserve(LongestJoinedListLength());
  pick_.reserve(LongestMarkupLength());
}

void TextControlStorage::SetJoinedList(const std::string& list) {
  WriteIfChanged(text1_, joined_list_, list);
}

void TextControlStorage::SetPick(const std::string& pick) { WriteIfChanged(label5_, pick_, pick); }

}  // namespace velmora
