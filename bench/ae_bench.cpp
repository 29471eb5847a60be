// Per-frame cost of the rear AE entries: the state machine's frame and the
// factors of its EV.
#include <benchmark/benchmark.h>

#include <vector>

#include "qvae_api.h"

namespace {

void BM_AeFrame(benchmark::State& state) {
  std::vector<uint64_t> work(3 * sizeof(SAeSensorBlock) / 8 + 1);
  QvAeResource_Init(reinterpret_cast<uint64_t>(work.data()), 3 * sizeof(SAeSensorBlock));
  QvAeState_Init();
  QvAE_FlickerCompensationMode_set(static_cast<int32_t>(state.range(0)));
  SAeEntry* entry = QvAeResource_GetAeEntry();
  int frame = 0;
  for (auto _ : state) {
    entry->motionIndicator = frame++ & 1;
    benchmark::DoNotOptimize(QvAeState_Main());
    benchmark::DoNotOptimize(QvAeResource_GetValue(0, 0));
  }
  QvAeResource_Destory();
}
BENCHMARK(BM_AeFrame)->Arg(0)->Arg(1)->ArgName("flicker");

}  // namespace

BENCHMARK_MAIN();
