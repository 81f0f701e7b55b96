// Small fakes of the core's narrow interfaces.
#pragma once

#include <array>
#include <deque>
#include <utility>
#include <string>
#include <vector>

#include "keystroke_sender.h"
#include "palette.h"
#include "picker.h"
#include "random_source.h"

namespace velmora::testing {

// Values start all unchecked; CheckOnly clears every box before checking the given indexes, and
// at() throws on an index outside kColourCount.
class FakeChecks : public CheckStates {
 public:
  FakeChecks() { values.fill(kUnchecked); }
  int CheckValue(int index) const override { return values.at(static_cast<std::size_t>(index)); }
  void CheckOnly(std::initializer_list<int> indexes) {
    values.fill(kUnchecked);
    for (int i : indexes) values.at(static_cast<std::size_t>(i)) = kChecked;
  }
  std::array<int, kColourCount> values;
};

class FakeStorage : public PickerStorage {
 public:
  void SetJoinedList(const std::string& list) override { joined = list; }
  void SetPick(const std::string& p) override { pick = p; }
  // Counts each read through the mutable pick_reads, so a test can check how often the code under
  // test asked for the pick.
  std::string Pick() const override { ++pick_reads; return pick; }
  // Both strings start as "stale" so a test can tell whether the code under test wrote them.
  std::string joined = "stale";
  std::string pick = "stale";
  mutable int pick_reads = 0;
};

// Returns queued values, then repeats the last one.
class ScriptedRandom : public RandomSource {
 public:
  explicit ScriptedRandom(std::deque<float> v) : values(std::move(v)) {}
  // draws counts every call, repeats included: with {0.2, 0.7}, three calls return 0.2, 0.7, 0.7
  // and leave draws at 3.
  float Next() override {
    ++draws;
    const float r = values.front();
    if (values.size() > 1) values.pop_front();
    return r;
  }
  std::deque<float> values;
  int draws = 0;
};

class RecordingSender : public KeystrokeSender {
 public:
  void SendKeys(const std::string& script, bool wait) override {
    scripts.push_back(script);
    waits.push_back(wait);
  }
  // Returns the flag and clears it, so later calls answer false until a test sets held_back again.
  bool TakeHeldBack() override { return std::exchange(held_back, false); }
  void HeldBackTold() override { ++held_back_told; }
  std::vector<std::string> scripts;
  std::vector<bool> waits;
  bool held_back = false;
  int held_back_told = 0;
};

}  // namespace velmora::testing
