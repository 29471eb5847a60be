// Per-frame cost of the rear AE entries: the state machine's frame, metering
// a backlit host frame with every statistic the entry carries (the
// pixel-histogram and backlit corrections on), and the factors of its EV.
#include <benchmark/benchmark.h>

#include <vector>

#include "host/ae_scene.h"
#include "qvae_api.h"

namespace {

void BM_AeFrame(benchmark::State& state) {
  std::vector<uint64_t> work(3 * sizeof(SAeSensorBlock) / 8 + 1);
  QvAeResource_Init(reinterpret_cast<uint64_t>(work.data()), 3 * sizeof(SAeSensorBlock));
  QvAeState_Init();
  QvAE_FlickerCompensationMode_set(static_cast<int32_t>(state.range(0)));
  QvAE_MeteringMode_set(static_cast<int32_t>(state.range(1)), 0);
  SMeteringProperty& metering = QvAeResource_GetAeProperty()->metering;
  metering.switches[3] = 1;  // pixel-histogram corrections
  metering.switches[4] = 1;  // backlit term
  SAeEntry* entry = QvAeResource_GetAeEntry();
  fakehost::AeScene scene(fakehost::AeScene::kBacklit, 2304 + 256);
  scene.Hold(2304);
  scene.Render(entry);
  int frame = 0;
  for (auto _ : state) {
    entry->motionIndicator = frame++ & 1;
    benchmark::DoNotOptimize(QvAeState_Main());
    benchmark::DoNotOptimize(QvAeResource_GetValue(0, 0));
  }
  QvAeResource_Destory();
}
BENCHMARK(BM_AeFrame)->ArgsProduct({{0, 1}, {0, 1, 2, 4, 5}})->ArgNames({"flicker", "mode"});

}  // namespace

BENCHMARK_MAIN();
