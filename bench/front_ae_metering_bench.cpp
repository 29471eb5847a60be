// Per-frame cost of the front AE library with its metering on full
// statistics: QvAeState_Main and QvAeResource_GetValue(0) through dlopen,
// over a rendered centre-bright scene with a face, one case per metering
// path (the five modes, the face-unlock diagram, the real-time-HDR frame).
// The library is loaded from $QV_LIB_DIR (default: the build's lib folder).
#include <benchmark/benchmark.h>

#include "ae_front/front_dl_host.h"
#include "host/ae_scene.h"

namespace {

using namespace frontae;

#define FN(name) FRONT_FN(lib, name)

// Path: 0..4 the metering modes, 5 the face-unlock diagram (52), 6 real-time
// HDR.
void BM_FrontAeMeteringFrame(benchmark::State& state) {
  const int path = static_cast<int>(state.range(0));
  Library lib;
  if (!lib.Loaded()) {
    state.SkipWithError("B58ZE_libQvAeFront.so not found (set QV_LIB_DIR)");
    return;
  }
  GuardedBuffer work{kBlockSize};
  FN(QvAeResource_Init)(work.Address(), kBlockSize);
  FN(QvAeState_Init)();
  SAeProperty* property = FN(QvAeResource_GetAeProperty)();
  SAeEntry* entry = FN(QvAeResource_GetAeEntry)();
  property->metering.meteringMode = path < 5 ? path : 0;
  property->metering.rtHdrMode = path == 6 ? 1 : 0;
  FN(QvAE_ExpDiagram_set)(static_cast<EExpDiagram>(path == 5 ? 52 : 0), 0);
  fakehost::AeScene scene(fakehost::AeScene::kCentreBright, 2304, 2271, 3);
  scene.SetFace(0, 12, 20, 30, 40, 128);
  scene.Render(entry);
  for (auto _ : state) {
    benchmark::DoNotOptimize(FN(QvAeState_Main)());
    benchmark::DoNotOptimize(FN(QvAeResource_GetValue)(kValueLiveview));
  }
  FN(QvAeResource_Destory)();
}

}  // namespace

BENCHMARK(BM_FrontAeMeteringFrame)->DenseRange(0, 6);
BENCHMARK_MAIN();
