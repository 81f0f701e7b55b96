#include <benchmark/benchmark.h>

#include "fakes.h"
#include "injector.h"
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

// The same tick with every step writing its control, as the window used to.
void BM_PickerTickStepByStep(benchmark::State& state) {
  testing::PickerOverTextControls wired;  // only its checks and controls
  wired.checks.values.fill(kChecked);
  for (auto _ : state) {
    testing::StepByStepTick(wired.checks, wired.random, wired.text1, wired.label5);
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
