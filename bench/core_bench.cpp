#include <benchmark/benchmark.h>

#include "fakes.h"
#include "injector.h"
#include "picker.h"
#include "text_control_fakes.h"
#include "text_storage.h"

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
  testing::FakeChecks checks;
  checks.values.fill(kChecked);
  testing::CountingTextControl text1;
  testing::CountingTextControl label5;
  TextControlStorage storage(text1, label5);
  FixedSeedRandom random;
  Picker picker(checks, storage, random);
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
  testing::FakeChecks checks;
  checks.values.fill(kChecked);
  testing::CountingTextControl text1;
  testing::CountingTextControl label5;
  FixedSeedRandom random;
  for (auto _ : state) {
    testing::StepByStepTick(checks, random, text1, label5);
    benchmark::DoNotOptimize(label5.text.data());
  }
  state.counters["control_writes_per_tick"] = benchmark::Counter(
      text1.writes + label5.writes, benchmark::Counter::kAvgIterations);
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
