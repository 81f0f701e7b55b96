#include <benchmark/benchmark.h>

#include "fakes.h"
#include "injector.h"
#include "picker.h"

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
