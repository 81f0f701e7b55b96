#include "picker.h"

#include <cmath>
#include <cstring>

#include "palette.h"

namespace velmora {
namespace {

void AppendCheckedNames(const CheckStates& checks, std::string& joined) {
  for (const ColourEntry& entry : kPalette) {
    if (checks.CheckValue(entry.index) == kChecked) {
      joined += entry.markup;
      joined += kLineSeparator;
    }
  }
}

void DropTrailingSeparator(std::string& joined) {
  if (joined.size() >= kLineSeparator.size() &&
      joined.compare(joined.size() - kLineSeparator.size(), kLineSeparator.size(),
                     kLineSeparator) == 0) {
    joined.resize(joined.size() - kLineSeparator.size());
  }
}

}  // namespace

void SplitAtLineSeparator(std::string_view text, std::vector<std::string>& parts) {
  std::size_t count = 0;
  auto next_part = [&parts, &count](std::string_view part) {
    if (count == parts.size()) parts.emplace_back();
    parts[count++].assign(part.data(), part.size());
  };
  std::size_t start = 0;
  for (;;) {
    const std::size_t at = text.find(kLineSeparator, start);
    if (at == std::string_view::npos) {
      next_part(text.substr(start));
      break;
    }
    next_part(text.substr(start, at - start));
    start = at + kLineSeparator.size();
  }
  // Shrinking keeps the vector's room; the dropped names are short enough to
  // live inside their strings, so nothing is freed and later allocated again.
  parts.resize(count);
}

int PickIndex(float r, std::size_t count) {
  const double scaled = std::floor(static_cast<double>(r) * static_cast<double>(count));
  if (!(scaled >= 0.0) || scaled >= static_cast<double>(count)) return -1;
  return static_cast<int>(scaled);
}

std::size_t LongestJoinedListLength() {
  std::size_t length = 0;
  for (const ColourEntry& entry : kPalette) length += std::strlen(entry.markup);
  return length + (kPalette.size() - 1) * kLineSeparator.size();
}

std::size_t LongestMarkupLength() {
  std::size_t longest = 0;
  for (const ColourEntry& entry : kPalette) {
    const std::size_t length = std::strlen(entry.markup);
    if (length > longest) longest = length;
  }
  return longest;
}

Picker::Picker(const CheckStates& checks, PickerStorage& storage, RandomSource& random)
    : checks_(checks), storage_(storage), random_(random) {
  // Every name with its separator: the last one is dropped only afterwards.
  joined_list_.reserve(LongestJoinedListLength() + kLineSeparator.size());
  pick_.reserve(LongestMarkupLength());
  pick_list_.reserve(kPalette.size());
}

bool Picker::ChecksChanged() {
  bool changed = !list_made_;
  for (const ColourEntry& entry : kPalette) {
    const int value = checks_.CheckValue(entry.index);
    int& made_from = list_made_from_[static_cast<std::size_t>(entry.index)];
    if (value != made_from) changed = true;
    made_from = value;
  }
  return changed;
}

void Picker::Tick() {
  pick_.clear();
  if (ChecksChanged()) {
    // Marked made only once it is: a step that throws leaves the next tick
    // to make it again.
    list_made_ = false;
    joined_list_.clear();
    AppendCheckedNames(checks_, joined_list_);
    DropTrailingSeparator(joined_list_);
    if (!joined_list_.empty()) SplitAtLineSeparator(joined_list_, pick_list_);
    list_made_ = true;
  }
  if (!joined_list_.empty()) {
    const int k = PickIndex(random_.Next(), pick_list_.size());
    if (k >= 0) pick_.assign(pick_list_[static_cast<std::size_t>(k)]);
  }
  // In the order the steps last set them: the list, then the pick.
  storage_.SetJoinedList(joined_list_);
  storage_.SetPick(pick_);
}

}  // namespace velmora
