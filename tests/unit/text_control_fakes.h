// A fake text control and the picker's tick written out step by step, as the
// yardstick for the in-memory tick.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "fakes.h"
#include "palette.h"
#include "picker.h"
#include "random_source.h"
#include "text_storage.h"

namespace velmora::testing {

// Holds its text and counts the writes, as a window's control would see them.
class CountingTextControl : public TextControl {
 public:
  CountingTextControl() { text.reserve(256); }
  void SetText(std::string_view t) override {
    text.assign(t.data(), t.size());
    ++writes;
  }
  std::string text;
  int writes = 0;
};

// A picker wired as the window wires it, over two counting controls.
struct PickerOverTextControls {
  FakeChecks checks;
  CountingTextControl text1;
  CountingTextControl label5;
  TextControlStorage storage{text1, label5};
  FixedSeedRandom random;
  Picker picker{checks, storage, random};
};

// The tick as a sequence of writes to the two controls, every step writing
// the control it changes, with a fresh split on every tick.
inline void StepByStepTick(const CheckStates& checks, RandomSource& random,
                           TextControl& text1, TextControl& label5) {
  label5.SetText("");
  std::string joined;
  text1.SetText(joined);
  for (const ColourEntry& entry : kPalette) {
    if (checks.CheckValue(entry.index) == kChecked) {
      joined = joined + entry.markup + "\r\n";
      text1.SetText(joined);
    }
  }
  if (joined.size() >= 2 && joined.substr(joined.size() - 2) == "\r\n") {
    joined = joined.substr(0, joined.size() - 2);
    text1.SetText(joined);
  }
  if (joined.empty()) return;
  std::vector<std::string> parts;
  for (std::size_t start = 0;;) {
    const std::size_t at = joined.find("\r\n", start);
    parts.push_back(joined.substr(start, at == std::string::npos ? at : at - start));
    if (at == std::string::npos) break;
    start = at + 2;
  }
  const double scaled = static_cast<double>(random.Next()) * static_cast<double>(parts.size());
  const int k = static_cast<int>(scaled);
  if (k >= 0 && static_cast<std::size_t>(k) < parts.size()) {
    label5.SetText(parts[static_cast<std::size_t>(k)]);
  }
}

}  // namespace velmora::testing
