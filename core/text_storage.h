// The picker's two hidden storage controls (Text1 and Label5) as text
// controls of whichever window toolkit hosts them.
#pragma once

#include <string>
#include <string_view>

#include "picker.h"

namespace velmora {

// One control whose text the program sets. Each platform's window implements
// it over its own control (SetWindowTextW on Windows).
class TextControl {
 public:
  virtual ~TextControl() = default;
  // The new text, UTF-8. Writing a control is costly (a multi-line edit lays
  // out every line again), so it is called only when the text changes.
  virtual void SetText(std::string_view text) = 0;
};

// PickerStorage over two text controls that start out empty. Keeps what each
// control holds, so a control is written only when its text changes and the
// pick is read back without asking the control.
class TextControlStorage final : public PickerStorage {
 public:
  TextControlStorage(TextControl& text1, TextControl& label5);

  void SetJoinedList(const std::string& list) override;
  void SetPick(const std::string& pick) override;
  std::string Pick() const override { return pick_; }

 private:
  TextControl& text1_;
  TextControl& label5_;
  std::string joined_list_;
  std::string pick_;
};

}  // namespace velmora
