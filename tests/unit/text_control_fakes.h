// A fake text control and a picker wired over two of them, as the window
// wires it.
#pragma once

#include <string>
#include <string_view>

#include "fakes.h"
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

}  // namespace velmora::testing
