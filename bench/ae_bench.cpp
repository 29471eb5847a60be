// Per-frame cost of the rear AE entries: the state machine's frame, metering
// a backlit host frame with every statistic the entry carries (the
// pixel-histogram, backlit, histogram, face and touch terms on, with a face
// and a touch point), and the factors of its EV.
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
  metering.switches[0] = 1;  // histogram term
  QvAE_FaceDetectionMode_set(1);
  QvAE_TouchAeMode_set(1);
  SAeEntry* entry = QvAeResource_GetAeEntry();
  fakehost::AeScene scene(fakehost::AeScene::kBacklit, 2304 + 256);
  scene.Hold(2304);
  scene.Render(entry);
  entry->face1 = SSubjectInfo{200, 120, 360, 300, 640, 480, 1};
  entry->face2 = SSubjectInfo{400, 140, 520, 280, 640, 480, 1};
  entry->touch = SSubjectInfo{300, 200, 340, 240, 640, 480, 1};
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
