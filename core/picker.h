// Keeps one randomly drawn checked colour ready as the pick.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "palette.h"
#include "random_source.h"

namespace velmora {

// The check boxes Check1(0-18), as the picker sees them.
class CheckStates {
 public:
  virtual ~CheckStates() = default;
  virtual int CheckValue(int index) const = 0;
};

// The two hidden controls that hold the joined list (Text1) and the pick
// (Label5).
class PickerStorage {
 public:
  virtual ~PickerStorage() = default;
  virtual void SetJoinedList(const std::string& list) = 0;
  virtual void SetPick(const std::string& pick) = 0;
  virtual std::string Pick() const = 0;
};

inline constexpr std::string_view kLineSeparator = "\r\n";

class Picker {
 public:
  Picker(const CheckStates& checks, PickerStorage& storage, RandomSource& random);

  // One tick of Timer2 (the timer's own off/on is the window's business).
  // The steps run on copies in memory; the storage gets the joined list and
  // the pick once, as the steps leave them. Nothing can look at the controls
  // in between (one thread), so they end up as if every step wrote them.
  // The list is joined and split again only when a check box changed since
  // the last tick: from the same boxes it would come out the same.
  void Tick();

  const std::vector<std::string>& PickList() const { return pick_list_; }

 private:
  // Whether the check boxes differ from what the list was last made from;
  // what they hold now becomes that.
  bool ChecksChanged();

  const CheckStates& checks_;
  PickerStorage& storage_;
  RandomSource& random_;
  std::string joined_list_;
  std::string pick_;
  std::vector<std::string> pick_list_;
  std::array<int, kColourCount> list_made_from_{};
  bool list_made_ = false;
};

// Splits at every exact CR LF into `parts`, reusing its strings and their
// room; an empty text gives one empty part.
void SplitAtLineSeparator(std::string_view text, std::vector<std::string>& parts);

// k = floor(r * count) in double precision, or -1 when that is not a valid
// index (r outside [0, 1)), so a faulty source can never index past the end.
int PickIndex(float r, std::size_t count);

// The longest joined list (every name checked) and the longest markup name,
// for reserving room once.
std::size_t LongestJoinedListLength();
std::size_t LongestMarkupLength();

}  // namespace velmora
