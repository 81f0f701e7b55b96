#include "picker.h"

#include <cmath>

#include "palette.h"

namespace velmora {

std::string JoinCheckedNames(const CheckStates& checks) {
  std::string joined;
  for (const ColourEntry& entry : kPalette) {
    if (checks.CheckValue(entry.index) == kChecked) {
      joined += entry.markup;
      joined += kLineSeparator;
    }
  }
  if (joined.size() >= kLineSeparator.size() &&
      joined.compare(joined.size() - kLineSeparator.size(), kLineSeparator.size(),
                     kLineSeparator) == 0) {
    joined.resize(joined.size() - kLineSeparator.size());
  }
  return joined;
}

std::vector<std::string> SplitAtLineSeparator(const std::string& text) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (;;) {
    const std::size_t at = text.find(kLineSeparator, start);
    if (at == std::string::npos) {
      parts.push_back(text.substr(start));
      return parts;
    }
    parts.push_back(text.substr(start, at - start));
    start = at + kLineSeparator.size();
  }
}

int PickIndex(float r, std::size_t count) {
  const double scaled = std::floor(static_cast<double>(r) * static_cast<double>(count));
  if (!(scaled >= 0.0) || scaled >= static_cast<double>(count)) return -1;
  return static_cast<int>(scaled);
}

void Picker::Tick() {
  storage_.SetPick("");
  storage_.SetJoinedList("");
  const std::string joined = JoinCheckedNames(checks_);
  storage_.SetJoinedList(joined);
  if (joined.empty()) return;

  pick_list_ = SplitAtLineSeparator(joined);
  const int k = PickIndex(random_.Next(), pick_list_.size());
  if (k >= 0) storage_.SetPick(pick_list_[static_cast<std::size_t>(k)]);
}

}  // namespace velmora
