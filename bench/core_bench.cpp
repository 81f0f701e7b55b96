#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "fakes.h"
#include "injector.h"
#include "palette.h"
#include "picker.h"
#include "text_control_fakes.h"

namespace velmora {
namespace {

void BM_PickerTickAllChecked(benchmark::State& state) {
  testing::FakeChecks checks;
  checks.values.fill(kChecked);
  testing::FakeStorage storage;
  FixedSeedRandom random;
  Picker picker(checks, storage, random);
  for (auto _ : state) {
    picker.Tick();
    benchmark::DoNotOptimize(storage.pick.data());
  }
}
BENCHMARK(BM_PickerTickAllChecked);

// One tick as the window runs it: through TextControlStorage into two text
// controls that count their writes, all 19 checked and left so.
void BM_PickerTickThroughTextControls(benchmark::State& state) {
  testing::PickerOverTextControls wired;
  auto& [checks, text1, label5, storage, random, picker] = wired;
  checks.values.fill(kChecked);
  picker.Tick();
  const int writes_before = text1.writes + label5.writes;
  for (auto _ : state) {
    picker.Tick();
    benchmark::DoNotOptimize(label5.text.data());
  }
  state.counters["Text1_writes_per_tick"] = benchmark::Counter(
      text1.writes - 1, benchmark::Counter::kAvgIterations);
  state.counters["control_writes_per_tick"] = benchmark::Counter(
      text1.writes + label5.writes - writes_before, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_PickerTickThroughTextControls);

// The tick as the window used to run it, as the baseline the in-memory tick
// is measured against: every step writes the control it changes, with a
// fresh split on every tick.
void StepByStepTick(const CheckStates& checks, RandomSource& random, TextControl& text1,
                    TextControl& label5) {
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

// The same tick with every step writing its control, as the window used to.
void BM_PickerTickStepByStep(benchmark::State& state) {
  testing::PickerOverTextControls wired;  // only its checks and controls
  wired.checks.values.fill(kChecked);
  for (auto _ : state) {
    StepByStepTick(wired.checks, wired.random, wired.text1, wired.label5);
    benchmark::DoNotOptimize(wired.label5.text.data());
  }
  state.counters["control_writes_per_tick"] = benchmark::Counter(
      wired.text1.writes + wired.label5.writes, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_PickerTickStepByStep);

void BM_KeyUpNotEnter(benchmark::State& state) {
  testing::FakeStorage storage;
  storage.pick = "cornflowerblue";
  testing::RecordingSender sender;
  std::int32_t key = 65;
  for (auto _ : state) {
    benchmark::DoNotOptimize(key);
    key_up(key, storage, sender);
  }
  if (!sender.scripts.empty()) state.SkipWithError("a key other than Enter typed something");
}
BENCHMARK(BM_KeyUpNotEnter);

void BM_KeyUpEnter(benchmark::State& state) {
  testing::FakeStorage storage;
  storage.pick = "cornflowerblue";
  testing::RecordingSender sender;
  for (auto _ : state) {
    key_up(kVkReturn, storage, sender);
    sender.scripts.clear();
    sender.waits.clear();
  }
}
BENCHMARK(BM_KeyUpEnter);

}  // namespace
}  // namespace velmora
